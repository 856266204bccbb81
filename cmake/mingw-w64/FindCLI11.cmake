# CLI11 for a MinGW-w64 build. CLI11 is header-only and platform-neutral,
# but Debian installs it under /usr/include, which a cross build must not
# put on its include path (the host's C library headers live there too).
# This module copies the CLI/ headers of the host package (libcli11-dev)
# into the build tree and offers them as CLI11::CLI11. The toolchain files
# put this folder on CMAKE_MODULE_PATH, so find_package(CLI11) lands here.
find_path(CLI11_HOST_INCLUDE_DIR CLI/CLI.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
if(CLI11_HOST_INCLUDE_DIR)
  set(CLI11_INCLUDE_DIR ${CMAKE_BINARY_DIR}/cross-headers)
  file(COPY ${CLI11_HOST_INCLUDE_DIR}/CLI DESTINATION ${CLI11_INCLUDE_DIR})
  if(NOT TARGET CLI11::CLI11)
    add_library(CLI11::CLI11 INTERFACE IMPORTED)
    set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${CLI11_INCLUDE_DIR})
  endif()
endif()
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(CLI11 REQUIRED_VARS CLI11_HOST_INCLUDE_DIR)

# Install rules: the library with its public headers <tolvi/pinyin.h> and
# <tolvi/dictionary_error.h>, the tolvipinyin command, and a CMake package,
# so that a consumer writes
#   find_package(TolviPinyin 0.1 REQUIRED)
#   target_link_libraries(app PRIVATE tolvi::pinyin)
# The shipped dictionary is installed to TOLVI_INSTALL_DICTDIR by data/, and
# tolvi-dict by tools/dict. Included by the top-level CMakeLists.txt when
# TOLVI_INSTALL is on.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TOLVI_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/TolviPinyin)

# Installed under the namespace as tolvi::pinyin, the same name as the alias
# in the build tree.
set_target_properties(tolvipinyin PROPERTIES EXPORT_NAME pinyin)
install(TARGETS tolvipinyin
  EXPORT TolviPinyinTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${TOLVI_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tolvi)

if(TARGET tolvipinyin_command)
  install(TARGETS tolvipinyin_command RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(EXPORT TolviPinyinTargets
  NAMESPACE tolvi::
  DESTINATION ${TOLVI_INSTALL_CMAKEDIR})

configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/TolviPinyinConfig.cmake.in
  ${PROJECT_BINARY_DIR}/cmake/TolviPinyinConfig.cmake
  INSTALL_DESTINATION ${TOLVI_INSTALL_CMAKEDIR}
  PATH_VARS CMAKE_INSTALL_DATADIR)
# 0.x releases may change the interface between minor versions.
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/cmake/TolviPinyinConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMinorVersion)
# A pkg-config file beside the CMake package (cmake/tolvipinyin.pc.in). Its
# folders are written relative to the prefix, which the file finds from its
# own place, unless they were configured as absolute paths.
set(tolvi_pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH tolvi_pc_to_prefix ${CMAKE_INSTALL_PREFIX}/${tolvi_pc_dir} ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" tolvi_pc_to_prefix "${tolvi_pc_to_prefix}")
foreach(kind includedir libdir dictdir)
  set(folder ${CMAKE_INSTALL_INCLUDEDIR})
  if(kind STREQUAL "libdir")
    set(folder ${CMAKE_INSTALL_LIBDIR})
  elseif(kind STREQUAL "dictdir")
    set(folder ${TOLVI_INSTALL_DICTDIR})
  endif()
  if(IS_ABSOLUTE "${folder}")
    set(tolvi_pc_${kind} ${folder})
  else()
    set(tolvi_pc_${kind} "\${prefix}/${folder}")
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/tolvipinyin.pc.in ${PROJECT_BINARY_DIR}/tolvipinyin.pc
               @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tolvipinyin.pc DESTINATION ${tolvi_pc_dir})

install(FILES
  ${PROJECT_BINARY_DIR}/cmake/TolviPinyinConfig.cmake
  ${PROJECT_BINARY_DIR}/cmake/TolviPinyinConfigVersion.cmake
  DESTINATION ${TOLVI_INSTALL_CMAKEDIR})

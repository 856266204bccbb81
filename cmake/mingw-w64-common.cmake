# Shared part of the MinGW-w64 toolchain files: the including file sets
# TOLVI_MINGW_TRIPLE and CMAKE_SYSTEM_PROCESSOR. Debian's posix thread model
# compilers are preferred: the command needs std::thread and std::mutex,
# which the win32 thread model of GCC 12 lacks. Every program and DLL links
# the GCC runtime, the C++ library and the threads library statically, so
# each stands alone beside system DLLs only.
set(CMAKE_SYSTEM_NAME Windows)

find_program(CMAKE_C_COMPILER NAMES ${TOLVI_MINGW_TRIPLE}-gcc-posix ${TOLVI_MINGW_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${TOLVI_MINGW_TRIPLE}-g++-posix ${TOLVI_MINGW_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${TOLVI_MINGW_TRIPLE}-windres REQUIRED)
# The IDL compiler of this target (Debian package mingw-w64-tools).
find_program(TOLVI_WIDL NAMES ${TOLVI_MINGW_TRIPLE}-widl widl)

# Find modules for host packages that a cross build uses as sources
# (header-only libraries): see cmake/mingw-w64/.
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/mingw-w64)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

set(CMAKE_FIND_ROOT_PATH /usr/${TOLVI_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

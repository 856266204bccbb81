# Shared part of the MinGW-w64 toolchain files: the including file sets
# TOLVI_MINGW_TRIPLE and CMAKE_SYSTEM_PROCESSOR. Debian's posix thread model
# compilers are preferred: the command needs std::thread and std::mutex,
# which the win32 thread model of GCC 12 lacks. Every binary links the
# threads library statically (see component/windows/CMakeLists.txt), so
# none needs a threads DLL.
set(CMAKE_SYSTEM_NAME Windows)

find_program(CMAKE_C_COMPILER NAMES ${TOLVI_MINGW_TRIPLE}-gcc-posix ${TOLVI_MINGW_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${TOLVI_MINGW_TRIPLE}-g++-posix ${TOLVI_MINGW_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${TOLVI_MINGW_TRIPLE}-windres REQUIRED)
# The IDL compiler of this target (Debian package mingw-w64-tools).
find_program(TOLVI_WIDL NAMES ${TOLVI_MINGW_TRIPLE}-widl widl)

set(CMAKE_FIND_ROOT_PATH /usr/${TOLVI_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

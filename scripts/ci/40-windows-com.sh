#!/usr/bin/env bash
# The Windows COM component: cross-builds TolviPinyin.dll and its test
# client for 64-bit and 32-bit Windows with MinGW-w64 and runs the Wine
# tests (tests/windows/run_wine_tests.sh) on both DLLs.
set -euo pipefail
cd "$(dirname "$0")/../.."
common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVI_BUILD_TESTS=OFF -DTOLVI_BUILD_TOOLS=OFF
        -DTOLVI_INSTALL=OFF)
cmake -S . -B build-win64 "${common[@]}" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
cmake --build build-win64
cmake -S . -B build-win32 "${common[@]}" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
cmake --build build-win32
bash tests/windows/run_wine_tests.sh build-win64 build-win32

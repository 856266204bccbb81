#!/usr/bin/env bash
# Windows: cross-builds TolviPinyin.dll, its test client, tolvipinyin.exe and
# tolvi-dict.exe for 32-bit and 64-bit Windows with MinGW-w64, assembles the
# folder a user unzips for each, and runs the Wine tests (CTest label
# "wine": tests/windows/run_wine_tests.sh on both DLLs,
# tests/windows/run_cli_tests.sh on both folders against the native
# command).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

# The native command is the oracle, and its tolvi-dict writes the notation
# folders of the cross builds (both are there already after stage 10).
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target tolvipinyin_command tolvi-dict tolvi_notation_dictionaries

common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVI_BUILD_TESTS=OFF -DTOLVI_BUILD_TOOLS=ON
        -DTOLVI_BUILD_COM_TESTS=ON -DTOLVI_INSTALL=OFF
        -DTOLVI_HOST_DICT_TOOL="$root/build/bin/tolvi-dict" -DTOLVI_NATIVE_BUILD="$root/build")
targets=(--target tolvipinyin_com tolvi_com_client tolvipinyin_windows_folder)
cmake -S . -B build-win32 "${common[@]}" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
cmake --build build-win32 "${targets[@]}"
cmake -S . -B build-win64 "${common[@]}" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
      -DTOLVI_WINE_TWIN_BUILD="$root/build-win32"
cmake --build build-win64 "${targets[@]}"
CI=${CI:-true} ctest --test-dir build-win64/tests/windows -L wine --output-on-failure -j 2

#!/usr/bin/env bash
# A second build of the whole project and its test suite with
# AddressSanitizer and UndefinedBehaviorSanitizer, in build-asan/. Every
# finding is fatal: -fno-sanitize-recover=all makes UBSan abort like ASan,
# and the options below turn leaks and odd frees into failures as well.
set -euo pipefail
cd "$(dirname "$0")/../.."
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g -O1"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
cmake --build build-asan
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1:strict_init_order=1:detect_stack_use_after_return=1:check_initialization_order=1:alloc_dealloc_mismatch=1:detect_invalid_pointer_pairs=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:abort_on_error=1"
ctest --test-dir build-asan --output-on-failure -j "$(nproc)"

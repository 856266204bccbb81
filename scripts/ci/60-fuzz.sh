#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz/ with clang and runs each one
# for a bounded time, seeded from tests/fuzz/corpus/<target>/. Any crash,
# broken invariant, leak or timeout fails the stage; the input that caused
# it is kept as build-fuzz/artifacts/<target>-crash-... (or -leak-, -timeout-)
# and replays with: build-fuzz/bin/<target> <that file>.
#
#   TOLVI_FUZZ_SECONDS   seconds per target (default 60, the CI minimum)
#   TOLVI_FUZZ_TARGETS   space-separated subset, e.g. "change_text_fuzz"
#
# The targets run side by side, one process each. Inputs found on the way
# collect in build-fuzz/corpus/<target>/, outside the source tree.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${TOLVI_FUZZ_SECONDS:-60}
out=build-fuzz
cxx=${TOLVI_FUZZ_CXX:-clang++}
sanitizers="address,undefined"
common=(-std=c++20 -g -O1 -fno-omit-frame-pointer -fno-sanitize-recover=all -I. -Iinclude)
mkdir -p "$out/obj" "$out/bin" "$out/logs" "$out/artifacts"

# The engine and the pieces the targets share, built once with coverage
# instrumentation. The engine's sources are taken by folder so that a file
# added there is fuzzed without touching this script.
sources=(component/*.cpp dictionary/*.cpp convert/*.cpp tests/dictionary_fixture.cpp
         tools/cli/utf8.cpp)
objects=()
jobs=()
for src in "${sources[@]}"; do
  obj="$out/obj/$(echo "$src" | tr / _).o"
  objects+=("$obj")
  "$cxx" "${common[@]}" -fsanitize=fuzzer-no-link,$sanitizers -c "$src" -o "$obj" &
  jobs+=($!)
done
for job in "${jobs[@]}"; do wait "$job"; done

all_targets=$(cd tests/fuzz && ls -- *_fuzz.cpp | sed 's/\.cpp$//')
targets=${TOLVI_FUZZ_TARGETS:-$all_targets}
for t in $targets; do
  "$cxx" "${common[@]}" -fsanitize=fuzzer,$sanitizers "tests/fuzz/$t.cpp" "${objects[@]}" \
    -o "$out/bin/$t" &
  jobs+=($!)
done
for job in "${jobs[@]}"; do wait "$job"; done

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1:alloc_dealloc_mismatch=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:abort_on_error=1"
pids=()
for t in $targets; do
  mkdir -p "$out/corpus/$t"
  "$out/bin/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/$t-" "$out/corpus/$t" "tests/fuzz/corpus/$t" \
    >"$out/logs/$t.log" 2>&1 &
  pids+=($!)
done
failed=0
i=0
for t in $targets; do
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/logs/$t.log" | tail -n 1)
    echo "fuzz: $t ran ${seconds} s, $runs executions, no finding"
  else
    echo "fuzz: $t FAILED; its log, $out/logs/$t.log, ends:"
    tail -n 60 "$out/logs/$t.log"
    failed=1
  fi
  i=$((i + 1))
done
exit "$failed"

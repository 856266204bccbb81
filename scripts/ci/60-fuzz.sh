#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz/ (CMake option TOLVI_BUILD_FUZZ,
# clang, nothing else of the project) and runs each one for a bounded time,
# seeded from tests/fuzz/corpus/<target>/. Any crash, broken invariant, leak
# or timeout fails the stage; the input that caused it is kept as
# build-fuzz/artifacts/<target>-crash-... (or -leak-, -timeout-) and replays
# with: build-fuzz/bin/<target> <that file>.
#
#   TOLVI_FUZZ_SECONDS   seconds per target (default 60)
#   TOLVI_FUZZ_TARGETS   space-separated subset, e.g. "change_text_fuzz"
#   TOLVI_FUZZ_JOBS      build jobs (default: all cores)
#   TOLVI_FUZZ_PARALLEL  targets run at once (default: one per core)
#
# Inputs found on the way collect in build-fuzz/corpus/<target>/, outside
# the source tree. Each target's executions, executions per second and
# coverage are printed.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${TOLVI_FUZZ_SECONDS:-60}
out=build-fuzz
all_targets="change_text_fuzz dictionary_loader_fuzz stream_fuzz table_image_fuzz utf8_decode_fuzz"
targets=${TOLVI_FUZZ_TARGETS:-$all_targets}

mkdir -p "$out/logs" "$out/artifacts"
cmake -S . -B "$out" -G Ninja -DCMAKE_CXX_COMPILER="${TOLVI_FUZZ_CXX:-clang++}" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVI_BUILD_FUZZ=ON -DTOLVI_BUILD_TESTS=OFF \
  -DTOLVI_BUILD_TOOLS=OFF -DTOLVI_INSTALL=OFF >"$out/logs/configure.log"
# shellcheck disable=SC2086
cmake --build "$out" -j "${TOLVI_FUZZ_JOBS:-$(nproc)}" --target $targets

# The longest input each target takes: room for a few lines of text, four
# small dictionary files, lines long enough to be cut many times, a few
# dozen patches to a table image, a few kilobytes of UTF-8.
max_len() {
  case "$1" in
    change_text_fuzz) echo 512 ;;
    dictionary_loader_fuzz) echo 2048 ;;
    stream_fuzz) echo 1024 ;;
    table_image_fuzz) echo 256 ;;
    *) echo 4096 ;;
  esac
}

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1:alloc_dealloc_mismatch=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:abort_on_error=1"
# At most one target per core at a time, so that each one's figure is that
# of a core of its own (on two cores: the two engine targets, then the
# command-line ones two at a time).
slots=${TOLVI_FUZZ_PARALLEL:-$(nproc)}
run() {
  local t=$1 dict=()
  mkdir -p "$out/corpus/$t"
  if [ -f "tests/fuzz/$t.dict" ]; then dict=(-dict="tests/fuzz/$t.dict"); fi
  "$out/bin/$t" -max_total_time="$seconds" -max_len="$(max_len "$t")" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 "${dict[@]}" -artifact_prefix="$out/artifacts/$t-" \
    "$out/corpus/$t" "tests/fuzz/corpus/$t" >"$out/logs/$t.log" 2>&1
}
report() {
  local t=$1 log="$out/logs/$1.log"
  if [ "$2" -eq 0 ]; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1)
    echo "fuzz: $t ran ${seconds} s, $runs executions, $rate per second, $cov, no finding"
  else
    echo "fuzz: $t FAILED; its log, $log, ends:"
    tail -n 60 "$log"
  fi
}

failed=0
declare -A running=()  # pid -> target
for t in $targets; do
  while [ "${#running[@]}" -ge "$slots" ]; do
    status=0
    wait -n -p done_pid "${!running[@]}" || status=$?
    report "${running[$done_pid]}" "$status"
    [ "$status" -eq 0 ] || failed=1
    unset "running[$done_pid]"
  done
  run "$t" &
  running[$!]=$t
done
for pid in "${!running[@]}"; do
  status=0
  wait "$pid" || status=$?
  report "${running[$pid]}" "$status"
  [ "$status" -eq 0 ] || failed=1
done
exit "$failed"

#!/usr/bin/env bash
# Start-up of the command: a fresh `tolvipinyin` converting one short string,
# beside `true` and `cat` given the same input in the same run, so that the
# figures show what the machine's process start costs. Each program runs
# RUNS times (default 200), interleaved, timed from the shell with
# $EPOCHREALTIME (no extra process per timing); prints the median and the
# fastest run of each in milliseconds. Usage, from the repository root:
#
#   bash bench/peers/startup.sh [BUILD_DIR] [-- EXTRA tolvipinyin OPTIONS]
#
# BUILD_DIR defaults to build-bench; its share/tolvipinyin is the dictionary
# the command finds by itself.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-bench}
[ $# -gt 0 ] && shift
[ "${1:-}" = "--" ] && shift
runs=${RUNS:-200}
cli=$build/bin/tolvipinyin
[ -x "$cli" ] || { echo "startup.sh: $cli is missing; build it first" >&2; exit 1; }
# The programs, not the shell's builtins.
truebin=$(type -P true)
catbin=$(type -P cat)
input=$(mktemp "${TMPDIR:-/tmp}/tolvi-start.XXXXXX")
trap 'rm -f "$input"' EXIT
printf '我们今天去北京\n' > "$input"

names=(true cat tolvipinyin)
declare -A samples
for ((i = 0; i < runs; i++)); do
  for name in "${names[@]}"; do
    case $name in
      true) cmd=("$truebin") ;;
      cat) cmd=("$catbin") ;;
      tolvipinyin) cmd=("$cli" -q "$@") ;;
    esac
    t0=$EPOCHREALTIME
    "${cmd[@]}" < "$input" > /dev/null
    t1=$EPOCHREALTIME
    samples[$name]+="$(( (${t1/./} - ${t0/./}) )) "
  done
done
printf 'start-up, %d runs each (wall ms)\n%-12s %8s %8s\n' "$runs" program median fastest
for name in "${names[@]}"; do
  read -r median fastest < <(tr ' ' '\n' <<<"${samples[$name]}" | grep . | sort -n |
    awk '{v[NR] = $1} END {printf "%.2f %.2f\n", v[int((NR + 1) / 2)] / 1000, v[1] / 1000}')
  printf '%-12s %8s %8s\n' "$name" "$median" "$fastest"
done

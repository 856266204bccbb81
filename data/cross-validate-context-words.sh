#!/usr/bin/env bash
# Two-fold cross-validation of context words mined from labelled sentences
# (data/mine-context-words.mjs): the words are mined from one half of the
# lines, the dictionary is built with them, and the other half measures it
# against the dictionary without them; then the halves swap. Prints both
# folds and the pooled shares, strict and convention-aware.
#
#   data/cross-validate-context-words.sh DIR [--min-count N]
#
# DIR holds dev.sent and dev.lb (../shared/data/cpp-dev). Needs what
# data/build-dictionary.sh needs, and a built tolvi-accuracy
# (TOLVI_ACCURACY, default build/bin/tolvi-accuracy).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
accuracy=${TOLVI_ACCURACY:-$repo/build/bin/tolvi-accuracy}
dev=$(cd "$1" && pwd)
shift
min_count=2
while [ $# -gt 0 ]; do
  case $1 in
    --min-count) min_count=$2; shift 2 ;;
    *) echo "usage: $0 DIR [--min-count N]" >&2; exit 2 ;;
  esac
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash "$here/build-dictionary.sh" --out "$work/plain" --keep-work "$work/lists" >/dev/null
words=()
for f in "$work"/lists/src/words-*.txt; do words+=(--words "$f"); done

# "right with tones" and "convention-aware" counts of one measurement.
counts() {
  "$accuracy" "$1" "$2" "$3" --worst 0 |
    awk '/^right with tones:/ { strict = $4 } /convention-aware:/ { aware = $5 }
         END { print strict, aware }'
}

total=0 plain_strict=0 plain_aware=0 mined_strict=0 mined_aware=0
for half in 0 1; do
  other=$((1 - half))
  awk -v h="$other" '(NR - 1) % 2 == h' "$dev/dev.sent" > "$work/other.sent"
  awk -v h="$other" '(NR - 1) % 2 == h' "$dev/dev.lb" > "$work/other.lb"
  node "$here/mine-context-words.mjs" --sentences "$dev/dev.sent" --labels "$dev/dev.lb" \
    --half "$half" --min-count "$min_count" --chars "$work/lists/src/chars.txt" "${words[@]}" \
    > "$work/mined.txt"
  bash "$here/build-dictionary.sh" --context-words "$work/mined.txt" --out "$work/mined" >/dev/null
  read -r ps pa < <(counts "$work/plain" "$work/other.sent" "$work/other.lb")
  read -r ms ma < <(counts "$work/mined" "$work/other.sent" "$work/other.lb")
  n=$(wc -l < "$work/other.lb")
  echo "mined from half $half ($(wc -l < "$work/mined.txt") words), measured on half $other" \
    "($n): strict $ps -> $ms, convention-aware $pa -> $ma"
  total=$((total + n))
  plain_strict=$((plain_strict + ps)) plain_aware=$((plain_aware + pa))
  mined_strict=$((mined_strict + ms)) mined_aware=$((mined_aware + ma))
done
awk -v t="$total" -v ps="$plain_strict" -v pa="$plain_aware" -v ms="$mined_strict" \
  -v ma="$mined_aware" 'BEGIN {
    printf "pooled over %d: strict %.2f %% -> %.2f %%, convention-aware %.2f %% -> %.2f %% (%+.2f points)\n",
      t, 100 * ps / t, 100 * ms / t, 100 * pa / t, 100 * ma / t, 100 * (ma - pa) / t }'

#!/usr/bin/env bash
# Converts a generated input of MB mebibytes (default 1024) and checks that
#  - peak memory stays flat: the big run's maximum resident size is at most
#    64 MiB above that of a 64 MiB run with the same four workers (each
#    worker holds a Pinyin instance of its own, so memory depends on -j);
#  - the output equals converting the input in four pieces cut at line
#    breaks, and -j 1 gives the same bytes as the default worker count.
# Usage: scale_test.sh TOLVIPINYIN DICTIONARY_FOLDER [MB]
set -euo pipefail
binary=$1
dict=$2
mb=${3:-1024}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

line='我爱中国。今天天气很好，我们去公园散步吧！  The quick brown fox 跳过了懒狗。'
line_bytes=$(printf '%s\n' "$line" | wc -c)
yes "$line" | head -n $((64 * 1048576 / line_bytes)) > "$work/small.txt" || true
yes "$line" | head -n $((mb * 1048576 / line_bytes)) > "$work/big.txt" || true

peak_kib() {  # peak resident KiB of one run; the output goes to $work/out
  /usr/bin/time -f '%M' -o "$work/time" "$binary" -q -d "$dict" "$@" > "$work/out"
  tail -n 1 "$work/time"
}

small=$(peak_kib -j 4 -l annotated "$work/small.txt")
big=$(peak_kib -j 4 -l annotated "$work/big.txt")
echo "peak resident with -j 4: ${small} KiB for 64 MiB, ${big} KiB for ${mb} MiB"
if [ "$big" -gt $((small + 65536)) ]; then
  echo "FAIL: memory grows with the input" >&2
  exit 1
fi

# Readings and inline results of pieces cut after line breaks concatenate.
whole=$(peak_kib "$work/big.txt" > /dev/null; md5sum < "$work/out")
one_job=$("$binary" -q -d "$dict" -j 1 "$work/big.txt" | md5sum)
(cd "$work" && split -n l/4 big.txt piece.)
pieces=$(for piece in "$work"/piece.*; do "$binary" -q -d "$dict" "$piece"; done | md5sum)
echo "whole ${whole%% *}, -j 1 ${one_job%% *}, pieces ${pieces%% *}"
if [ "$whole" != "$pieces" ] || [ "$whole" != "$one_job" ]; then
  echo "FAIL: outputs differ" >&2
  exit 1
fi
echo "scale test passed"

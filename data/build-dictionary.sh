#!/usr/bin/env bash
# Regenerates data/dict/ from pinned Debian and npm packages.
#
#   data/build-dictionary.sh [--label-counts FILE | --defaults TABLE] [--out DIR]
#                            [--keep-work DIR] [--audit REPORT]
#                            [--context-words FILE]
#
# Needs: apt-get (with current package lists: run apt-get update once),
# dpkg-deb, bzip2, node and npm (scripts/packages/dictionary.apt), and a
# built tolvi-dict (TOLVI_DICT, default build/bin/tolvi-dict).
#
# The packages (pinned in data/fetch-packages.sh) are downloaded and unpacked
# into a temporary folder; nothing is installed. The default readings come
# from data/sources/default-readings.tsv; with --label-counts FILE (the
# training-split counts, ../shared/data/cpp-train/label-counts.tsv) that
# table is first made again from those counts and the other evidence
# (data/sources/default-overrides.tsv replaces a few choices, with reasons);
# --defaults TABLE uses another table (to measure one made without counts).
# --audit REPORT also fetches a second word source and writes the audit of
# the word lists against it (data/audit-words.mjs) to REPORT. The word lists
# are corrected by data/sources/word-corrections.tsv.
# Every step sorts or keeps source order, so two runs give the same bytes.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
tool=${TOLVI_DICT:-$repo/build/bin/tolvi-dict}
out=$here/dict
counts=""
keep=""
audit=""
context=""
defaults=$here/sources/default-readings.tsv
while [ $# -gt 0 ]; do
  case $1 in
    --label-counts) counts=$2; shift 2 ;;
    --defaults) defaults=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2 ;;
    --out) out=$2; shift 2 ;;
    --keep-work) keep=$2; shift 2 ;;
    --audit) audit=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2 ;;
    --context-words) context=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2 ;;
    *) echo "usage: $0 [--label-counts FILE | --defaults TABLE] [--out DIR] [--keep-work DIR] [--audit REPORT] [--context-words FILE]" >&2; exit 2 ;;
  esac
done
[ -x "$tool" ] || { echo "build-dictionary: no tolvi-dict at $tool (set TOLVI_DICT)" >&2; exit 1; }

work=$(mktemp -d)
cleanup() { if [ -n "$keep" ]; then rm -rf "$keep"; mv "$work" "$keep"; else rm -rf "$work"; fi; }
trap cleanup EXIT
mkdir -p "$work/src"

echo "build-dictionary: fetching the pinned packages"
bash "$here/fetch-packages.sh" "$work" ${audit:+--audit}

go_dict=$work/root/usr/share/gocode/src/github.com/mozillazg/go-pinyin/pinyin_dict.go
polyphone=$(echo "$work"/npm/pinyin-pro-3*/package/dist/esm/data)
words_json=$(echo "$work"/npm/pinyin-pro-data-*/package/json/modern.json)
complete_json=$(echo "$work"/npm/pinyin-pro-data-*/package/json/complete.json)
bzip2 -dc "$work/root/usr/share/unicode/Unihan_Readings.txt.bz2" > "$work/src/Unihan_Readings.txt"

if [ -n "$counts" ]; then
  echo "build-dictionary: choosing default readings with the label counts of $counts"
  node "$here/choose-default-readings.mjs" --go-pinyin "$go_dict" \
    --unihan "$work/src/Unihan_Readings.txt" --words-json "$complete_json" \
    --label-counts "$counts" --overrides "$here/sources/default-overrides.tsv" > "$defaults"
fi

echo "build-dictionary: extracting the source lists"
# The general list; then the most frequent words of the complete list that it
# lacks (it leaves out names and numbers with measure words, such as 中国 and
# 一个), which the word layouts should still write as one word. Words of the
# general list that read exactly as their characters only change how the word
# layouts join syllables: beyond its 20,000 most frequent they would cost
# creation time (a 3.1 MB dictionary instead of 1.9 MB, about 20 ms instead of
# 13) for rare words (docs/accuracy.md).
node "$here/extract-sources.mjs" --go-pinyin "$go_dict" --defaults "$defaults" \
  --polyphone-words "$polyphone" --words-json "$words_json" \
  --plain-limit "${plain_limit:-20000}" --corrections "$here/sources/word-corrections.tsv" \
  --frequent-json "$complete_json" --frequent-limit "${frequent_limit:-10000}" \
  --out "$work/src"

if [ -n "$audit" ]; then
  echo "build-dictionary: auditing the word lists into $audit"
  node "$here/audit-words.mjs" --go-pinyin "$go_dict" \
    --phrases "$(echo "$work"/npm/pinyin-4*/package/lib/cjs/pinyin.js)" \
    --words "$work/src/words-polyphone.txt" --words "$work/src/words-common.txt" \
    --words "$work/src/words-frequent.txt" > "$audit"
fi

# Traditional forms of the simplified words, with the same syllables; only
# those that differ from the simplified form are kept.
lib=$(dirname "$(find "$work/root" -name 'libopencc.so.*' | head -n 1)")
for list in polyphone common frequent; do
  cut -f1 "$work/src/words-$list.txt" > "$work/src/simplified-$list.txt"
  LD_LIBRARY_PATH=$lib "$work/root/usr/bin/opencc" -c "$work/root/usr/share/opencc/s2t.json" \
    -i "$work/src/simplified-$list.txt" -o "$work/src/traditional-$list.txt"
  paste "$work/src/traditional-$list.txt" "$work/src/words-$list.txt" |
    awk -F '\t' '$1 != $2 { print $1 "\t" $3 }' > "$work/src/words-traditional-$list.txt"
done

echo "build-dictionary: compiling $out"
mkdir -p "$out"
"$tool" build "$out" --report "$work/skipped.txt" \
  --chars "$work/src/chars.txt" \
  --words "$work/src/words-polyphone.txt" \
  --words "$work/src/words-common.txt" \
  --words "$work/src/words-frequent.txt" \
  --words "$work/src/words-traditional-polyphone.txt" \
  --words "$work/src/words-traditional-common.txt" \
  --words "$work/src/words-traditional-frequent.txt" \
  ${context:+--words "$context"}
sha256sum "$out"/*.lib

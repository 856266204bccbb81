#!/usr/bin/env bash
# Regenerates data/dict/ from pinned Debian and npm packages.
#
#   data/build-dictionary.sh [--evidence-labels DIR | --defaults TABLE] [--out DIR]
#                            [--keep-work DIR]
#
# Needs: apt-get (with current package lists: run apt-get update once),
# dpkg-deb, bzip2, node and npm (scripts/packages/dictionary.apt), and a
# built tolvi-dict (TOLVI_DICT, default build/bin/tolvi-dict).
#
# The packages are downloaded and unpacked into a temporary folder; nothing
# is installed. The default readings come from data/sources/default-readings.tsv;
# with --evidence-labels DIR that table is first made again from the label
# counts of DIR/dev.sent and DIR/dev.lb (counts only) and the other evidence;
# --defaults TABLE uses another table (to measure one made without counts).
# Every step sorts or keeps source order, so two runs give the same bytes.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
tool=${TOLVI_DICT:-$repo/build/bin/tolvi-dict}
out=$here/dict
labels=""
keep=""
defaults=$here/sources/default-readings.tsv
while [ $# -gt 0 ]; do
  case $1 in
    --evidence-labels) labels=$2; shift 2 ;;
    --defaults) defaults=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2 ;;
    --out) out=$2; shift 2 ;;
    --keep-work) keep=$2; shift 2 ;;
    *) echo "usage: $0 [--evidence-labels DIR | --defaults TABLE] [--out DIR] [--keep-work DIR]" >&2; exit 2 ;;
  esac
done
[ -x "$tool" ] || { echo "build-dictionary: no tolvi-dict at $tool (set TOLVI_DICT)" >&2; exit 1; }

# Pinned sources. Changing a version changes the dictionary: update the
# checksums, NOTICE and docs/accuracy.md with it.
debs=(
  golang-github-mozillazg-go-pinyin-dev=0.19.0+ds.1-1+b6  # character readings (MIT)
  unicode-data=15.0.0-1                                    # Unihan kHanyuPinlu (Unicode licence)
  opencc=1.1.6+ds1-1                                       # simplified to traditional (Apache-2.0)
  libopencc1.1=1.1.6+ds1-1
  libopencc-data=1.1.6+ds1-1
  libmarisa0=0.2.6-13+b1                                   # library opencc needs to run
)
npms=(
  pinyin-pro@3.29.5        # polyphone word lists (MIT)
  @pinyin-pro/data@1.3.1   # word list with frequencies (ISC)
)
checksums="
7ed57d35c6cea4461b66717af9ce78b52a4090c5fc403994eb9beae7a34c85e4  golang-github-mozillazg-go-pinyin-dev_0.19.0+ds.1-1+b6_amd64.deb
5efef23bbb1c6a133ecbdd63a2cfa07159ccacf5466a49e2426101c5ecd691fc  unicode-data_15.0.0-1_all.deb
89c50057738e9a1a416305accfcaf81ce693063c22121841c9af0fdfe222a8bd  opencc_1.1.6+ds1-1_amd64.deb
1741b20d236a9f5768aa6093ccf0f5c00b7d473d40d5c2c8a3a6f85e612bd8ec  libopencc1.1_1.1.6+ds1-1_amd64.deb
a030b8ed07df8296089a39b7e409e42bff09bde3bb92fb7f9810ee79aedeae48  libopencc-data_1.1.6+ds1-1_all.deb
ea29e59a4921905c78c884ae29e8c0cf23df6ce0d0a3048342baedc950dd3084  libmarisa0_0.2.6-13+b1_amd64.deb
00e9d2961bb0ba2d247ba5090c242ecbf3793473c9f66f0c69af7248dd4616b4  pinyin-pro-3.29.5.tgz
f9c8d16bcb6882fb94ae60d65068b154d952533a43948e62c4ac0ae0e6bbd36a  pinyin-pro-data-1.3.1.tgz
"

work=$(mktemp -d)
cleanup() { if [ -n "$keep" ]; then rm -rf "$keep"; mv "$work" "$keep"; else rm -rf "$work"; fi; }
trap cleanup EXIT
mkdir -p "$work/get" "$work/root" "$work/src"

echo "build-dictionary: fetching the pinned packages"
# apt-get download writes into the current folder; the temporary folder is
# opened to apt's download user so that it need not fall back to root.
chmod 755 "$work" "$work/get"
(cd "$work/get" && apt-get download -q "${debs[@]}" 2>&1 | grep -v '^W: Download is performed unsandboxed' || true)
(cd "$work/get" && npm pack --silent "${npms[@]}" >/dev/null)
(cd "$work/get" && for f in *; do
  expected=$(printf '%s\n' "$checksums" | awk -v f="$f" '$2 == f { print $1 }')
  if [ -n "$expected" ]; then
    echo "$expected  $f" | sha256sum --check --quiet -
  else
    echo "build-dictionary: no pinned checksum for $f (another architecture?)" >&2
  fi
done)
for deb in "$work"/get/*.deb; do dpkg-deb -x "$deb" "$work/root"; done
for tgz in "$work"/get/*.tgz; do
  name=$(basename "$tgz" .tgz)
  mkdir -p "$work/npm/$name" && tar -xzf "$tgz" -C "$work/npm/$name"
done

go_dict=$work/root/usr/share/gocode/src/github.com/mozillazg/go-pinyin/pinyin_dict.go
polyphone=$(echo "$work"/npm/pinyin-pro-3*/package/dist/esm/data)
words_json=$(echo "$work"/npm/pinyin-pro-data-*/package/json/modern.json)
complete_json=$(echo "$work"/npm/pinyin-pro-data-*/package/json/complete.json)
bzip2 -dc "$work/root/usr/share/unicode/Unihan_Readings.txt.bz2" > "$work/src/Unihan_Readings.txt"

if [ -n "$labels" ]; then
  echo "build-dictionary: choosing default readings with the label counts of $labels"
  node "$here/choose-default-readings.mjs" --go-pinyin "$go_dict" \
    --unihan "$work/src/Unihan_Readings.txt" --words-json "$complete_json" \
    --labels-sentences "$labels/dev.sent" --labels "$labels/dev.lb" > "$defaults"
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
  --plain-limit "${plain_limit:-20000}" \
  --frequent-json "$complete_json" --frequent-limit "${frequent_limit:-10000}" \
  --out "$work/src"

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
  --words "$work/src/words-traditional-frequent.txt"
sha256sum "$out"/*.lib

#!/usr/bin/env bash
# The committed dictionary must pass tolvi-dict check (the build stage makes
# build/bin/tolvi-dict), the copy beside the binaries must equal it, and the
# 20,000 most frequent words of the general word list (fetched at its pinned
# version) must read as that list writes them, at least 99.5 % of them.
set -euo pipefail
cd "$(dirname "$0")/../.."
build/bin/tolvi-dict check data/dict
for f in Char.lib BiChar.lib TriChar.lib QuadrChar.lib; do
  cmp data/dict/$f build/share/tolvipinyin/$f
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash data/fetch-packages.sh "$work" --npm-only
node data/standard-words.mjs --limit 20000 \
  --words-json "$(echo "$work"/npm/pinyin-pro-data-*/package/json/modern.json)" > "$work/standard-words.txt"
build/bin/tolvi-accuracy --standard-words data/dict "$work/standard-words.txt" --min 99.5
echo "dictionary check: 2 passed, 0 failed"

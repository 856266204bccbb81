#!/usr/bin/env bash
# The committed dictionary must pass tolvi-dict check (the build stage makes
# build/bin/tolvi-dict), and the copy beside the binaries must equal it.
set -euo pipefail
cd "$(dirname "$0")/../.."
build/bin/tolvi-dict check data/dict
for f in Char.lib BiChar.lib TriChar.lib QuadrChar.lib; do
  cmp data/dict/$f build/share/tolvipinyin/$f
done
echo "dictionary check: 1 passed, 0 failed"

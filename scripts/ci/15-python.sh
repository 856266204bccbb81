#!/usr/bin/env bash
# The Python module: built with the command it is compared against, its
# pytest suite (two-process Dask cluster included), then installed into a
# scratch prefix and imported from there with the installed dictionary.
set -euo pipefail
cd "$(dirname "$0")/../.."
# Debian's interpreter: the one python3-pybind11 and python3-distributed
# belong to, whatever else is first on PATH.
python=/usr/bin/python3
build=build-python
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVI_BUILD_PYTHON=ON \
  -DTOLVI_BUILD_TESTS=OFF -DPython3_EXECUTABLE="$python"
cmake --build "$build"
TOLVI_BUILD_DIR="$PWD/$build" "$python" -m pytest -q -p no:cacheprovider python/tests

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
site=$(find "$prefix/lib" -type d -name tolvipinyin -path '*-packages/*' -printf '%h\n')
sample='我们明天去北京。'$'\n'
expected=$(printf '%s' "$sample" | "$prefix/bin/tolvipinyin" -q -l inline)
got=$(cd / && env -u TOLVIPINYIN_DICT PYTHONPATH="$site" "$python" -c '
import sys, tolvipinyin
assert tolvipinyin.default_dict_dir() == sys.argv[1], tolvipinyin.default_dict_dir()
sys.stdout.write(tolvipinyin.convert(sys.argv[2], layout="inline"))
' "$prefix/share/tolvipinyin" "$sample")
if [ "$got" != "$expected" ]; then
  echo "installed module: got '$got', the installed command writes '$expected'" >&2
  exit 1
fi
echo "installed module matches the installed command"

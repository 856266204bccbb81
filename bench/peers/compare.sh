#!/usr/bin/env bash
# Peer comparison: installs pinyin-pro and @napi-rs/pinyin into a temporary
# folder, builds a corpus of a few MB from the evaluation sentences, and
# measures the peers and this project side by side in one run, ending with a
# summary table of every target (see compare.js for what is measured; the
# engine's own figures come from tolvi_bench and tolvi_memory of the same
# build). Usage, from the repository root:
#
#   bash bench/peers/compare.sh [BUILD_DIR]
#
# BUILD_DIR (default build-bench) is configured and built with the
# benchmarks if it lacks them. Environment: TOLVI_BENCH_CORPUS (sentence
# file, default ../shared/data/cpp-dev/dev.sent beside the repository),
# TOLVI_BENCH_DICT (dictionary folder, default BUILD_DIR/share/tolvipinyin),
# CORPUS_MB (default 4) and BIG_MB (input of the -j runs, default 60).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-bench}
case $build in /*) ;; *) build=$PWD/$build ;; esac
corpus_source=${TOLVI_BENCH_CORPUS:-$root/../shared/data/cpp-dev/dev.sent}
export TOLVI_BENCH_DICT=${TOLVI_BENCH_DICT:-$build/share/tolvipinyin}

for tool in node npm /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "compare.sh: $tool is missing (scripts/packages/bench.apt)" >&2; exit 1; }
done
if [ ! -x "$build/bin/tolvi_whole_text" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DTOLVI_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" >/dev/null
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tolvi-peers.XXXXXX")
trap 'rm -rf "$work"' EXIT
packages=$(sed 's/#.*//' "$root/scripts/packages/bench.npm" | tr -s ' \n' ' ')
echo "installing$packages into $work" >&2
npm install --prefix "$work" --no-audit --no-fund --no-save --silent $packages >&2

node "$root/bench/peers/compare.js" \
  --modules "$work/node_modules" --work "$work" --sentences "$corpus_source" \
  --bin "$build/bin" --corpus-mb "${CORPUS_MB:-4}" --big-mb "${BIG_MB:-60}"
if [ -x "$build/bin/tolvipinyin" ]; then echo; bash "$root/bench/peers/startup.sh" "$build"; fi

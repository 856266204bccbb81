#!/usr/bin/env bash
# Downloads the pinned source packages, checks their checksums and unpacks
# them: Debian packages into DIR/root, npm packages into DIR/npm/NAME-VERSION.
# Nothing is installed.
#
#   data/fetch-packages.sh DIR [--npm-only] [--audit]
#
# --npm-only  only the npm packages (the standard-words check needs just the
#             word list)
# --audit     also the second word source of data/audit-words.mjs, which is
#             compared with, never built from
#
# Needs apt-get (with current package lists) and dpkg-deb unless --npm-only,
# and npm. Changing a version changes the dictionary: update the checksums,
# NOTICE and docs/accuracy.md with it.
set -euo pipefail

work=$1
shift
npm_only=""
audit=""
while [ $# -gt 0 ]; do
  case $1 in
    --npm-only) npm_only=1; shift ;;
    --audit) audit=1; shift ;;
    *) echo "usage: $0 DIR [--npm-only] [--audit]" >&2; exit 2 ;;
  esac
done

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
audit_npms=(
  pinyin@4.0.0             # phrase list the words are audited against (MIT)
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
a28074ccf2609ae9301f8b5cb9781e5bc16a46f7fe18dc4b12c1dcc4b214f81d  pinyin-4.0.0.tgz
"

mkdir -p "$work/get" "$work/root"
if [ -z "$npm_only" ]; then
  # apt-get download writes into the current folder; the folder is opened to
  # apt's download user so that it need not fall back to root.
  chmod 755 "$work" "$work/get"
  (cd "$work/get" && apt-get download -q "${debs[@]}" 2>&1 | grep -v '^W: Download is performed unsandboxed' || true)
fi
wanted=("${npms[@]}")
if [ -n "$audit" ]; then wanted+=("${audit_npms[@]}"); fi
(cd "$work/get" && npm pack --silent "${wanted[@]}" >/dev/null)
# Every downloaded file must match its pinned checksum: a file without a pin
# (another architecture, a version changed without its checksum) stops the
# run, and so does a package that was not downloaded (apt-get's own failure
# is hidden by the filter above).
(cd "$work/get"
shopt -s nullglob
got=(*)
count=${#wanted[@]}
if [ -z "$npm_only" ]; then count=$((count + ${#debs[@]})); fi
if [ "${#got[@]}" -ne "$count" ]; then
  echo "fetch-packages: expected $count package files in $work/get, found ${#got[@]}: ${got[*]}" >&2
  exit 1
fi
for f in "${got[@]}"; do
  expected=$(printf '%s\n' "$checksums" | awk -v f="$f" '$2 == f { print $1 }')
  if [ -z "$expected" ]; then
    echo "fetch-packages: no pinned checksum for $f: add its sha256 to the checksums in data/fetch-packages.sh (the Debian pins are for amd64)" >&2
    exit 1
  fi
  echo "$expected  $f" | sha256sum --check --quiet - \
    || { echo "fetch-packages: $f does not match its pinned checksum $expected" >&2; exit 1; }
done)
for deb in "$work"/get/*.deb; do
  [ -e "$deb" ] && dpkg-deb -x "$deb" "$work/root"
done
for tgz in "$work"/get/*.tgz; do
  name=$(basename "$tgz" .tgz)
  mkdir -p "$work/npm/$name" && tar -xzf "$tgz" -C "$work/npm/$name"
done

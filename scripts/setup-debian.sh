#!/usr/bin/env bash
# Installs everything the build, the tests and the tools need on a fresh
# Debian 12 machine. Each scripts/packages/*.apt file lists Debian packages,
# one per line (# starts a comment); each scripts/packages/*.npm file lists
# npm packages for the benchmarks and the dictionary builder, which install
# them into temporary folders themselves.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

packages=$(cat "$here"/packages/*.apt | sed 's/#.*//' | tr -s ' \n' '\n' | sed '/^$/d' | sort -u)
missing=""
for p in $packages; do
  # A Node.js installed outside Debian's packages brings its own npm and
  # conflicts with Debian's nodejs and npm packages: keep it.
  case "$p" in
    nodejs) command -v node >/dev/null 2>&1 && continue ;;
    npm) command -v npm >/dev/null 2>&1 && continue ;;
  esac
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "setup: installing$missing"
  # Packages named with an architecture (wine32:i386) need it enabled.
  for arch in $(tr ' ' '\n' <<<"$missing" | sed -n 's/.*:\(.*\)/\1/p' | sort -u); do
    dpkg --print-foreign-architectures | grep -qx "$arch" || $sudo dpkg --add-architecture "$arch"
  done
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
fi

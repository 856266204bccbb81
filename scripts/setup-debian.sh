#!/usr/bin/env bash
# Installs the Debian packages a job needs on a Debian 12 machine. Each
# scripts/packages/GROUP.apt file lists the packages of one group, one per
# line (# starts a comment). The npm packages of the benchmarks and the
# dictionary builder (scripts/packages/*.npm) are installed by those scripts
# into temporary folders themselves.
#
#   bash scripts/setup-debian.sh            build and run: the build group
#   bash scripts/setup-debian.sh --tests    everything scripts/test.sh needs
#   bash scripts/setup-debian.sh GROUP...   the build group and the named ones
#   bash scripts/setup-debian.sh --all      every group
#   bash scripts/setup-debian.sh --list     the groups and what they are for
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

all_groups=$(cd "$here/packages" && ls ./*.apt | sed 's|^\./||; s|\.apt$||')
# The test command's stages use every group but these (the benchmarks are
# not run by the CI). A new group is part of the tests unless listed here.
not_for_tests="bench"

groups="build"
case "${1:-}" in
  --tests) groups=$(tr ' ' '\n' <<<"$not_for_tests" | grep -vxF -f - <(echo "$all_groups")) ;;
  --all) groups="$all_groups" ;;
  --list)
    for file in "$here"/packages/*.apt; do
      printf '%-12s %s\n' "$(basename "$file" .apt)" "$(sed -n '1s/^# *//p' "$file")"
    done
    exit 0 ;;
  --help | -h) sed -n '2,13s/^# \{0,1\}//p' "$0"; exit 0 ;;
  "") ;;
  -*) echo "setup: unknown option $1 (try --help)" >&2; exit 2 ;;
  *) groups="build $*" ;;
esac

lists=""
for group in $groups; do
  file="$here/packages/$group.apt"
  if [ ! -f "$file" ]; then
    echo "setup: no package group '$group' (try --list)" >&2
    exit 2
  fi
  lists="$lists $file"
done

# shellcheck disable=SC2086  # the list of files is meant to split
packages=$(cat $lists | sed 's/#.*//' | tr -s ' \n' '\n' | sed '/^$/d' | sort -u)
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
  # shellcheck disable=SC2086  # the package list is meant to split
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
fi

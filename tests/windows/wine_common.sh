# Shared by the Wine test runners (sourced): the tally of checks, the Wine
# loaders and the prefixes. A runner sources it, then calls require_wine,
# new_prefix and, at the end, finish_tally.

passed=0
failed=0
pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL: $*"; }
check() {  # check NAME COMMAND...: one check, passed when COMMAND succeeds
  local name=$1
  shift
  if "$@"; then pass; else fail "$name"; fi
}
finish_tally() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
}

# Sums a tool's closing "NAME: N passed, M failed" line into the totals; a
# tool that printed none counts as one failure.
tally_output() {
  local name=$1 output=$2 line p f
  line=$(grep -E '^[a-z]+: [0-9]+ passed, [0-9]+ failed' <<<"$output" | tail -1)
  if [ -z "$line" ]; then
    fail "$name printed no closing line"
    return
  fi
  p=$(sed -E 's/^[a-z]+: ([0-9]+) passed.*/\1/' <<<"$line")
  f=$(sed -E 's/.* ([0-9]+) failed.*/\1/' <<<"$line")
  passed=$((passed + p))
  failed=$((failed + f))
}

# The loaders, called directly: once wine32 is installed, /usr/bin/wine
# starts the 32-bit one, through which 64-bit programs fail.
wine64=/usr/lib/wine/wine64
wine32=/usr/lib/wine/wine
loader() { if [ "$1" = 64 ]; then echo "$wine64"; else echo "$wine32"; fi; }

# require_wine [NEED32]: stops the run (a failure in CI, a skip elsewhere)
# when the loaders are missing; NEED32 non-empty asks for the 32-bit one.
require_wine() {
  local missing=""
  [ -x "$wine64" ] || missing="wine64"
  [ -z "${1:-}" ] || [ -x "$wine32" ] || missing="$missing wine32:i386"
  [ -z "$missing" ] && return
  if [ "${CI:-}" = true ]; then
    fail "not installed:$missing (scripts/packages/windows.apt)"
  else
    echo "SKIPPED: the Wine tests need$missing (scripts/packages/windows.apt)"
  fi
  finish_tally
}

work=$(mktemp -d /tmp/tolvi-wine.XXXXXX)
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=C.UTF-8
# Stops the server of the current prefix only.
stop_prefix() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k >/dev/null 2>&1
  unset WINEPREFIX WINEARCH
  return 0
}
trap 'stop_prefix; rm -rf "$work"' EXIT

# Windows paths of the Z: drive, which Wine maps to /.
win() { local p=${1//\//\\}; echo "Z:$p"; }

# run TIMEOUT COMMAND...: a Wine program without standard input.
run() {
  local limit=$1
  shift
  timeout "$limit" "$@" </dev/null
}

# new_prefix NAME win64|win32: a fresh prefix in $work, made current.
new_prefix() {
  stop_prefix
  export WINEPREFIX=$work/prefix-$1
  local boot=$wine64
  if [ "$2" = win32 ]; then
    export WINEARCH=win32
    boot=$wine32
  fi
  echo "creating the Wine prefix $1"
  run 240 "$boot" wineboot -i >/dev/null 2>&1
  check "wineboot $1" test -d "$WINEPREFIX/drive_c/windows"
}

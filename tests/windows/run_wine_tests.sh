#!/usr/bin/env bash
# Tests TolviPinyin.dll through the real COM runtime under Wine.
#   tests/windows/run_wine_tests.sh BUILD64 [BUILD32]
# BUILD64 is a MinGW x86_64 build tree (TolviPinyin.dll and
# tolvi_com_client.exe in its bin/); BUILD32, if given, an i686 one whose DLL
# is checked for its imports and exports only (64-bit Wine alone runs here).
#
# In a fresh Wine prefix: the DLL goes into a folder with the fixture
# dictionary, regsvr32 registers it, then the C++ client, the VBScript and
# the JScript tests run, and regsvr32 /u must leave the registry exactly as
# it was. The last line is "N passed, M failed" over all checks; the exit
# status is 1 on any failure.
set -uo pipefail

build64=${1:?usage: run_wine_tests.sh BUILD64 [BUILD32]}
build32=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
passed=0
failed=0

pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL: $*"; }
check() {  # check NAME COMMAND...: one check, passed when COMMAND succeeds
  local name=$1
  shift
  if "$@"; then pass; else fail "$name"; fi
}

# The DLL imports system DLLs only and exports the four server entry points.
check_dll() {
  local dll=$1 objdump=$2
  local dump imports exports
  dump=$("$objdump" -p "$dll") || { fail "objdump $dll"; return; }
  imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$dump" | tr 'A-Z' 'a-z' | sort | tr '\n' ' ')
  echo "$dll imports: $imports"
  local name ok=1
  for name in $imports; do
    case $name in
      kernel32.dll | msvcrt.dll | ole32.dll | oleaut32.dll | advapi32.dll | user32.dll) ;;
      *) ok=0; echo "  not a system DLL: $name" ;;
    esac
  done
  check "$dll imports only system DLLs" test $ok = 1
  exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^\s*\[ *[0-9]*\] //p' <<<"$dump" |
    sort -u | tr '\n' ' ')
  echo "$dll exports: $exports"
  check "$dll exports the server entry points and DllInstall" \
    test "$exports" = "DllCanUnloadNow DllGetClassObject DllInstall DllRegisterServer DllUnregisterServer "
}

check_dll "$build64/bin/TolviPinyin.dll" x86_64-w64-mingw32-objdump
if [ -n "$build32" ]; then
  check_dll "$build32/bin/TolviPinyin.dll" i686-w64-mingw32-objdump
fi

# The loaders, called directly: once wine32 is installed, /usr/bin/wine
# starts the 32-bit one, through which 64-bit programs fail.
wine64=/usr/lib/wine/wine64
if [ ! -x "$wine64" ]; then
  if [ "${CI:-}" = true ]; then
    fail "wine is not installed (scripts/packages/windows.apt)"
  else
    echo "SKIPPED: the Wine tests need the packages of scripts/packages/windows.apt"
  fi
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
fi

work=$(mktemp -d /tmp/tolvi-wine.XXXXXX)
export WINEPREFIX=$work/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=C.UTF-8
finish() {
  wineserver -k >/dev/null 2>&1 || true  # this prefix's server only
  rm -rf "$work"
}
trap finish EXIT

folder=$work/dll
mkdir -p "$folder"
cp "$build64/bin/TolviPinyin.dll" "$build64/bin/tolvi_com_client.exe" \
  "$here/pinyin_test.vbs" "$here/pinyin_test.js" "$folder/"
# Windows paths of the Z: drive, which Wine maps to /.
win() { local p=${1//\//\\}; echo "Z:$p"; }
wfolder=$(win "$folder")

# run TIMEOUT COMMAND...: a Wine program without standard input.
run() {
  local limit=$1
  shift
  timeout "$limit" "$@" </dev/null
}

# Sums a tool's closing "NAME: N passed, M failed" line into the totals; a
# tool that printed none counts as one failure.
tally_output() {
  local name=$1 output=$2 line
  line=$(grep -E '^[a-z]+: [0-9]+ passed, [0-9]+ failed' <<<"$output" | tail -1)
  if [ -z "$line" ]; then
    fail "$name printed no closing line"
    return
  fi
  local p f
  p=$(sed -E 's/^[a-z]+: ([0-9]+) passed.*/\1/' <<<"$line")
  f=$(sed -E 's/.* ([0-9]+) failed.*/\1/' <<<"$line")
  passed=$((passed + p))
  failed=$((failed + f))
}

echo "creating the Wine prefix"
run 240 "$wine64" wineboot -i >/dev/null 2>&1
check "wineboot" test -d "$WINEPREFIX/drive_c/windows"

out=$(run 120 "$wine64" "$folder/tolvi_com_client.exe" write-fixture "$wfolder" 2>&1)
echo "$out"
check "fixture written" test -s "$folder/expected.txt"

# The script host registers its own type library on first use: let it do
# so before the registry is taken as the state to come back to.
printf 'WScript.Echo "warm"\r\n' >"$folder/warm.vbs"
run 60 "$wine64" cscript //nologo "$wfolder\\warm.vbs" >/dev/null 2>&1
run 60 "$wine64" regedit /E "$(win "$work/before.reg")" HKEY_CLASSES_ROOT >/dev/null 2>&1
check "registry exported before registration" test -s "$work/before.reg"

out=$(run 60 "$wine64" regsvr32 "$wfolder\\TolviPinyin.dll" 2>&1)
status=$?
echo "$out"
check "regsvr32 registers the DLL" test $status -eq 0

out=$(run 60 "$wine64" "$folder/tolvi_com_client.exe" registry present "$wfolder" 2>&1)
echo "$out"
tally_output "registry present" "$out"

out=$(run 180 "$wine64" "$folder/tolvi_com_client.exe" run "$wfolder" 2>&1)
status=$?
echo "$out"
tally_output "client" "$out"
check "client exit status" test $status -eq 0

for script in pinyin_test.vbs pinyin_test.js; do
  out=$(run 120 "$wine64" cscript //nologo "$wfolder\\$script" "$wfolder" 2>&1)
  echo "$out"
  tally_output "$script" "$out"
  for report in "$folder"/vbs_failures.txt "$folder"/js_failures.txt; do
    if [ -s "$report" ] && [ "$(stat -c %s "$report")" -gt 2 ]; then
      echo "--- $(basename "$report") (UTF-16, shown as UTF-8):"
      iconv -f UTF-16LE -t UTF-8 "$report" | sed 's/\x00/<U+0000>/g'
      rm -f "$report"
    fi
  done
done

out=$(run 60 "$wine64" regsvr32 /u "$wfolder\\TolviPinyin.dll" 2>&1)
status=$?
echo "$out"
check "regsvr32 /u unregisters the DLL" test $status -eq 0

out=$(run 60 "$wine64" "$folder/tolvi_com_client.exe" registry absent 2>&1)
echo "$out"
tally_output "registry absent" "$out"

run 60 "$wine64" regedit /E "$(win "$work/after.reg")" HKEY_CLASSES_ROOT >/dev/null 2>&1
if cmp -s "$work/before.reg" "$work/after.reg"; then
  pass
else
  fail "regsvr32 /u left the registry different from before registration:"
  diff <(iconv -f UTF-16LE -t UTF-8 "$work/before.reg") \
    <(iconv -f UTF-16LE -t UTF-8 "$work/after.reg") | head -40
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

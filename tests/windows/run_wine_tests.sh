#!/usr/bin/env bash
# Tests TolviPinyin.dll through the real COM runtime under Wine.
#   tests/windows/run_wine_tests.sh BUILD [BUILD]
# Each BUILD is a MinGW build tree (x86_64 or i686; told apart by the DLL)
# with TolviPinyin.dll, its manifests and tolvi_com_client.exe in bin/.
#
# In a WoW64 prefix, each DLL present is registered, checked by the C++
# client, the VBScript and the JScript tests, then:
#   - with both DLLs: unregistering one keeps the other working, and
#     unregistering both leaves the registry as it was;
#   - regsvr32 /n /i:user writes under HKCU only, /u /n /i:user takes it back;
#   - a copy of the script host with an application manifest uses the DLL
#     with nothing registered at all.
# The 32-bit DLL is run again in a WINEARCH=win32 prefix.
# The last line is "N passed, M failed" over all checks; the exit status is
# 1 on any failure.
set -uo pipefail

[ $# -ge 1 ] || { echo "usage: run_wine_tests.sh BUILD [BUILD]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine_common.sh"

build64=""
build32=""
for build in "$@"; do
  case $(x86_64-w64-mingw32-objdump -f "$build/bin/TolviPinyin.dll" 2>/dev/null) in
    *pei-x86-64*) build64=$build ;;
    *pei-i386*) build32=$build ;;
    *) fail "$build/bin/TolviPinyin.dll is not a Windows DLL"; finish_tally ;;
  esac
done

# The DLL imports system DLLs only and exports the server entry points.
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

[ -z "$build64" ] || check_dll "$build64/bin/TolviPinyin.dll" x86_64-w64-mingw32-objdump
[ -z "$build32" ] || check_dll "$build32/bin/TolviPinyin.dll" i686-w64-mingw32-objdump
require_wine "$build32"

# stage BITS BUILD DIR: DIR with the DLL, its manifests, the test client,
# the scripts and the fixture dictionary; sets folder<BITS>.
stage() {
  local bits=$1 build=$2 dir=$3
  mkdir -p "$dir"
  cp "$build/bin/TolviPinyin.dll" "$build/bin/TolviPinyin.Pinyin.manifest" \
    "$build/bin/application.manifest" "$build/bin/tolvi_com_client.exe" \
    "$here/pinyin_test.vbs" "$here/pinyin_test.js" "$dir/"
  local out
  out=$(run 120 "$(loader "$bits")" "$dir/tolvi_com_client.exe" write-fixture "$(win "$dir")" 2>&1)
  echo "$out"
  check "fixture written for the $bits-bit DLL" test -s "$dir/expected.txt"
  printf -v "folder$bits" '%s' "$dir"
}

# client BITS ARGS...: the test client of that bitness, its closing line
# summed into the totals.
client() {
  local bits=$1 dir
  shift
  dir=$(folder_of "$bits")
  local out status
  out=$(run 180 "$(loader "$bits")" "$dir/tolvi_com_client.exe" "$@" 2>&1)
  status=$?
  echo "$out"
  tally_output "$bits-bit client $*" "$out"
  check "$bits-bit client $1 exit status" test $status -eq 0
}

folder_of() { local v="folder$1"; echo "${!v}"; }

# scripts BITS [HOST]: the VBScript and JScript tests in that bitness's
# script host (HOST: a Windows path to another cscript.exe).
scripts() {
  local bits=$1 host=${2:-cscript} dir wdir script out report
  dir=$(folder_of "$bits")
  wdir=$(win "$dir")
  for script in pinyin_test.vbs pinyin_test.js; do
    out=$(run 120 "$(loader "$bits")" "$host" //nologo "$wdir\\$script" "$wdir" 2>&1)
    echo "$out"
    tally_output "$bits-bit $script" "$out"
    for report in "$dir"/vbs_failures.txt "$dir"/js_failures.txt; do
      if [ -s "$report" ] && [ "$(stat -c %s "$report")" -gt 2 ]; then
        echo "--- $(basename "$report") (UTF-16, shown as UTF-8):"
        iconv -f UTF-16LE -t UTF-8 "$report" | sed 's/\x00/<U+0000>/g'
        rm -f "$report"
      fi
    done
  done
}

# regsvr BITS NAME ARGS...: regsvr32 of that bitness on its DLL.
regsvr() {
  local bits=$1 name=$2 out status
  shift 2
  out=$(run 60 "$(loader "$bits")" regsvr32 "$@" "$(win "$(folder_of "$bits")")\\TolviPinyin.dll" 2>&1)
  status=$?
  echo "$out"
  check "$bits-bit regsvr32 $name" test $status -eq 0
}

# export NAME KEY: the registry below KEY as a .reg file in $work.
export_key() {
  run 60 "$wine64_or_32" regedit /E "$(win "$work/$1.reg")" "$2" >/dev/null 2>&1
  check "registry exported: $1" test -s "$work/$1.reg"
}
same_export() {  # same_export BEFORE AFTER WHAT
  if cmp -s "$work/$1.reg" "$work/$2.reg"; then
    pass
  else
    fail "$3:"
    diff <(iconv -f UTF-16LE -t UTF-8 "$work/$1.reg") \
      <(iconv -f UTF-16LE -t UTF-8 "$work/$2.reg") | head -40
  fi
}

# warm BITS: the script host registers its own type library on first use:
# let it do so before the registry is taken as the state to come back to.
warm() {
  printf 'WScript.Echo "warm"\r\n' >"$work/warm.vbs"
  run 60 "$(loader "$1")" cscript //nologo "$(win "$work/warm.vbs")" >/dev/null 2>&1
}

machine='HKEY_LOCAL_MACHINE\Software\Classes'
user='HKEY_CURRENT_USER\Software\Classes'

# The bitnesses under test, 64 first.
bitnesses=()
[ -z "$build64" ] || bitnesses+=(64)
[ -z "$build32" ] || bitnesses+=(32)

# ------------------------------------------------------------ WoW64 prefix
new_prefix wow64 win64
wine64_or_32=$(loader "${bitnesses[0]}")
[ -z "$build64" ] || stage 64 "$build64" "$work/dll64"
[ -z "$build32" ] || stage 32 "$build32" "$work/dll32"
for bits in "${bitnesses[@]}"; do warm "$bits"; done
export_key machine-before "$machine"
# A user profile on Windows has these keys; a fresh Wine prefix has not, and
# they are not ours to delete when the last registration goes.
for key in CLSID Interface TypeLib; do
  run 60 "$wine64_or_32" reg add "$user\\$key" /f >/dev/null 2>&1
done
export_key user-before "$user"

for bits in "${bitnesses[@]}"; do
  regsvr "$bits" registers
  client "$bits" registry machine present "$(win "$(folder_of "$bits")")"
done
for bits in "${bitnesses[@]}"; do
  client "$bits" run "$(win "$(folder_of "$bits")")"
  scripts "$bits"
done

if [ ${#bitnesses[@]} -eq 2 ]; then
  # Each DLL leaves in turn while the other stays registered.
  for pair in "32 64" "64 32"; do
    read -r gone kept <<<"$pair"
    regsvr "$gone" "/u while the $kept-bit DLL stays" /u
    client "$kept" registry machine present "$(win "$(folder_of "$kept")")"
    client "$kept" create "$(win "$(folder_of "$kept")")"
    scripts "$kept"
    regsvr "$gone" "registers again"
  done
  # A registration that fails halfway takes itself back, and leaves the
  # twin's keys alone.
  regsvr 64 "/u before a failing registration" /u
  client 64 block-registration
  out=$(run 60 "$wine64" regsvr32 "$(win "$folder64")\\TolviPinyin.dll" 2>&1)
  status=$?
  echo "$out"
  check "64-bit regsvr32 fails under a volatile CLSID key" test $status -ne 0
  client 32 registry machine present "$(win "$folder32")"
  client 32 create "$(win "$folder32")"
  regsvr 64 "registers after the failed attempt"
fi
for bits in "${bitnesses[@]}"; do regsvr "$bits" "/u" /u; done
client "${bitnesses[0]}" registry machine absent
export_key machine-after "$machine"
same_export machine-before machine-after "regsvr32 /u left HKLM classes different from before"

# Per-user registration: HKCU only, and all of it taken back. Wine keeps one
# view of per-user classes, so there the two DLLs share one CLSID key and
# the twin rule cannot be shown (on Windows the views are two, as in HKLM).
for bits in "${bitnesses[@]}"; do
  regsvr "$bits" "/n /i:user" /n /i:user
  client "$bits" registry user present "$(win "$(folder_of "$bits")")"
done
client "${bitnesses[0]}" registry machine absent
export_key machine-user "$machine"
same_export machine-before machine-user "regsvr32 /n /i:user wrote to HKLM"
for bits in "${bitnesses[@]}"; do regsvr "$bits" "/u /n /i:user" /u /n /i:user; done
client "${bitnesses[0]}" registry user absent
export_key user-after "$user"
same_export user-before user-after "regsvr32 /u /n /i:user left HKCU classes different"

# Without registration: a copy of the script host beside the DLL, with an
# application manifest naming the DLL's assembly, runs both scripts.
for bits in "${bitnesses[@]}"; do
  dir=$(folder_of "$bits")
  if [ "$bits" = 64 ]; then system=system32; else system=syswow64; fi
  cp "$WINEPREFIX/drive_c/windows/$system/cscript.exe" "$dir/host.exe"
  cp "$dir/application.manifest" "$dir/host.exe.manifest"
  scripts "$bits" "$(win "$dir")\\host.exe"
done
client "${bitnesses[0]}" registry machine absent
stop_prefix

# ------------------------------------------------------------ win32 prefix
if [ -n "$build32" ]; then
  new_prefix win32 win32
  wine64_or_32=$(loader 32)
  stage 32 "$build32" "$work/win32-dll"
  warm 32
  export_key win32-before "$machine"
  regsvr 32 "registers (win32 prefix)"
  client 32 registry machine present "$(win "$folder32")"
  client 32 run "$(win "$folder32")"
  scripts 32
  regsvr 32 "/u (win32 prefix)" /u
  client 32 registry machine absent
  export_key win32-after "$machine"
  same_export win32-before win32-after "regsvr32 /u left the win32 prefix different"
  stop_prefix
fi

finish_tally

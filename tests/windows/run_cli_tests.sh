#!/usr/bin/env bash
# Tests tolvipinyin.exe and tolvi-dict.exe under Wine, run from the folder a
# Windows user unzips, against the native command built from the same
# sources as the oracle.
#   tests/windows/run_cli_tests.sh NATIVE_BUILD FOLDER [FOLDER]
# NATIVE_BUILD is a native build tree (bin/tolvipinyin, bin/tolvi-dict and
# share/tolvipinyin with its notation folders); each FOLDER a
# TolviPinyin-<version>-win64 or -win32 folder (target
# tolvipinyin_windows_folder). Checked for each FOLDER:
#   - the programs import system DLLs only;
#   - every layout, form and notation, and several worker counts, give the
#     native command's bytes and exit status on a sample with CR LF and LF
#     lines, from a file and from standard input;
#   - files, word lists and dictionary folders with Chinese names (and
#     spaces) work;
#   - failures (missing file, bad option, empty or broken dictionary) end
#     with the native exit status and a message naming the culprit;
#   - tolvi-dict.exe checks folders and writes a notation, Chinese folder
#     names included, as the native one does.
# The last line is "N passed, M failed"; the exit status is 1 on any failure.
set -uo pipefail

[ $# -ge 2 ] || { echo "usage: run_cli_tests.sh NATIVE_BUILD FOLDER [FOLDER]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine_common.sh"
native=$(cd "$1" && pwd) || exit 2
shift

# A sample written for these tests: punctuation, Latin letters and digits,
# an empty line, CR LF and LF line ends, a last line without a break.
sample=$work/sample.txt
printf '%s\r\n' '今天天气很好，我们去公园散步。' '他问：“银行在哪里？”' '' >"$sample"
printf '%s\n' '重庆的长城有多长？' 'ABC 123 和 4.5 公斤' >>"$sample"
printf '%s' '我们都是中国人' >>"$sample"

# Each row: a name and the options, the same for both commands.
option_rows=(
  "readings|"
  "readings, syllables|-f syllable"
  "readings, prose|-l readings --prose"
  "inline|-l inline"
  "annotated|-l annotated"
  "annotated, width 20|-l annotated -w 20"
  "ruby|-l ruby"
  "ruby page|-l ruby --page"
  "numbers|-n numbers"
  "no marks|-n none"
  "zhuyin|-n zhuyin"
  "initials|-l inline -n initials"
  "one worker|-j 1"
  "three workers|-j 3"
)

need32=""
for folder in "$@"; do
  case $folder in *win32) need32=1 ;; esac
done
require_wine "$need32"
new_prefix cli win64

# same NAME EXPECTED_FILE EXPECTED_STATUS ACTUAL_FILE ACTUAL_STATUS
same() {
  check "$1: exit status ($5, native $3)" test "$3" = "$5"
  if cmp -s "$2" "$4"; then
    pass
  else
    fail "$1: output differs from the native command's:"
    diff <(od -c "$2") <(od -c "$4") | head -12
  fi
}

test_folder() {
  local folder=$1 bits=64 objdump=x86_64-w64-mingw32-objdump
  case $folder in *win32) bits=32 objdump=i686-w64-mingw32-objdump ;; esac
  folder=$(cd "$folder" && pwd)
  local exe=$folder/tolvipinyin.exe run_exe
  run_exe() { run 60 "$(loader "$bits")" "$exe" "$@"; }
  echo "--- $folder"

  local program imports
  for program in tolvipinyin.exe tolvi-dict.exe; do
    imports=$("$objdump" -p "$folder/$program" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' |
      grep -vxE 'kernel32.dll|msvcrt.dll|shell32.dll|user32.dll|advapi32.dll' | tr '\n' ' ')
    check "$bits-bit $program imports only system DLLs (not: $imports)" test -z "$imports"
  done

  local row name options status expected_status
  for row in "${option_rows[@]}"; do
    name="$bits-bit ${row%%|*}"
    read -r -a options <<<"${row#*|}"
    # From the sample's folder, by a relative name: the ruby page's title
    # is the file name.
    (cd "$work" && "$native/bin/tolvipinyin" "${options[@]}" sample.txt) >"$work/expected" 2>/dev/null
    expected_status=$?
    (cd "$work" && run_exe "${options[@]}" sample.txt) >"$work/actual" 2>"$work/errors"
    status=$?
    check "$name: the native command succeeds" test "$expected_status" = 0
    same "$name" "$work/expected" "$expected_status" "$work/actual" "$status"
    # What the program said, when it did not succeed as the native one did.
    [ "$status" = "$expected_status" ] || sed -n '1,5s/^/  stderr: /p' "$work/errors"
  done

  # CR LF stays CR LF, LF stays LF, as the sample has them.
  "$native/bin/tolvipinyin" "$sample" >"$work/expected"
  check "$bits-bit: CR LF lines come out with CR LF" \
    test "$(grep -c $'\r$' "$work/expected")" = 3
  timeout 60 "$(loader "$bits")" "$exe" - <"$sample" >"$work/actual" 2>/dev/null
  status=$?
  same "$bits-bit standard input" "$work/expected" 0 "$work/actual" "$status"

  # Chinese names with a space: the input file and the dictionary folder.
  local chinese=$work/输入\ 文件夹
  mkdir -p "$chinese/词典"
  cp "$sample" "$chinese/样例 文本.txt"
  cp "$folder"/*.lib "$chinese/词典/"
  run_exe "$(win "$chinese/样例 文本.txt")" >"$work/actual" 2>"$work/errors"
  status=$?
  same "$bits-bit Chinese file name" "$work/expected" 0 "$work/actual" "$status"
  run_exe -d "$(win "$chinese/词典")" "$(win "$chinese/样例 文本.txt")" >"$work/actual" 2>"$work/errors"
  status=$?
  same "$bits-bit Chinese dictionary folder" "$work/expected" 0 "$work/actual" "$status"

  # A user word list with a Chinese name changes a reading, as natively.
  printf '%s\n' '公园 gōng yuan' >"$chinese/词表.txt"
  "$native/bin/tolvipinyin" --words "$chinese/词表.txt" "$sample" >"$work/expected"
  expected_status=$?
  check "$bits-bit word list: the native command takes its reading" \
    grep -q 'gōngyuan ' "$work/expected"
  run_exe --words "$(win "$chinese/词表.txt")" "$(win "$sample")" >"$work/actual" 2>"$work/errors"
  status=$?
  same "$bits-bit word list with a Chinese name" "$work/expected" "$expected_status" \
    "$work/actual" "$status"

  # Failures: the native status, and a message that names the culprit.
  mkdir -p "$work/empty-dict" "$work/broken"
  cp "$folder"/*.lib "$work/broken/"
  : >"$work/broken/BiChar.lib"
  # Each row: name | the arguments (Windows paths, no spaces) | what the
  # message must name.
  local failures=(
    "missing file|$(win "$work/缺少.txt")|缺少.txt"
    "unknown layout|-l bogus $(win "$sample")|bogus"
    "width out of range|-w 5 $(win "$sample")|width"
    "empty dictionary folder|-d $(win "$work/empty-dict") $(win "$sample")|Char.lib"
    "empty BiChar.lib|-d $(win "$work/broken") $(win "$sample")|BiChar.lib"
  )
  local args exe_args native_args must_name arg
  for row in "${failures[@]}"; do
    IFS='|' read -r name args must_name <<<"$row"
    name="$bits-bit failure: $name"
    read -r -a exe_args <<<"$args"
    # The native command gets the same arguments with Unix paths.
    native_args=()
    for arg in "${exe_args[@]}"; do
      arg=${arg#Z:}
      native_args+=("${arg//\\//}")
    done
    "$native/bin/tolvipinyin" "${native_args[@]}" >"$work/expected" 2>/dev/null
    expected_status=$?
    run_exe "${exe_args[@]}" >"$work/actual" 2>"$work/errors"
    status=$?
    check "$name: fails" test "$status" -ne 0
    same "$name" "$work/expected" "$expected_status" "$work/actual" "$status"
    check "$name: the message names $must_name" grep -q "$must_name" "$work/errors"
  done

  # tolvi-dict.exe checks the shipped folder (and its copy under a Chinese
  # name), writes a notation into a Chinese folder as the native one does,
  # and finds the broken file.
  local dict_exe=$folder/tolvi-dict.exe
  run 60 "$(loader "$bits")" "$dict_exe" check "$(win "$folder")" >/dev/null 2>&1
  check "$bits-bit tolvi-dict check of the shipped folder" test $? -eq 0
  run 60 "$(loader "$bits")" "$dict_exe" check "$(win "$chinese/词典")" >"$work/actual" 2>&1
  status=$?
  check "$bits-bit tolvi-dict check of a folder with a Chinese name" test $status -eq 0
  check "$bits-bit tolvi-dict names the Chinese folder" grep -q '词典' "$work/actual"
  rm -rf "$chinese/数字" "$work/native-numbers"
  run 60 "$(loader "$bits")" "$dict_exe" notation --to numbers "$(win "$chinese/词典")" \
    "$(win "$chinese/数字")" >/dev/null 2>&1
  check "$bits-bit tolvi-dict notation into a Chinese folder" test $? -eq 0
  "$native/bin/tolvi-dict" notation --to numbers "$chinese/词典" "$work/native-numbers" >/dev/null
  for file in Char.lib BiChar.lib TriChar.lib QuadrChar.lib; do
    check "$bits-bit tolvi-dict notation: $file as natively" \
      cmp -s "$chinese/数字/$file" "$work/native-numbers/$file"
  done
  run 60 "$(loader "$bits")" "$folder/tolvi-dict.exe" check "$(win "$work/broken")" \
    >"$work/actual" 2>&1
  status=$?
  check "$bits-bit tolvi-dict check of a broken folder fails" test $status -ne 0
  check "$bits-bit tolvi-dict names BiChar.lib" grep -q BiChar.lib "$work/actual"
}

for folder in "$@"; do test_folder "$folder"; done
finish_tally

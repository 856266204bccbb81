// JScript test of TolviPinyin.Pinyin through Wine's cscript.
//   cscript //nologo pinyin_test.js FOLDER
// FOLDER holds the registered DLL, the fixture dictionary and expected.txt
// (written by "tolvi_com_client write-fixture"). Chinese text comes in and
// goes out only through UTF-16 files. Failures are written to
// FOLDER\js_failures.txt. The last line printed, "jscript: N passed,
// M failed", is the verdict: cscript exits 0 even when the script breaks.
//
// JScript passes every argument by value, so ChangeText never writes a
// JScript variable: the text stays as it was; only the result counts.

var ForReading = 1, ForWriting = 2, TristateTrue = -1;
var fso = new ActiveXObject("Scripting.FileSystemObject");
var folder = WScript.Arguments(0);
var passed = 0, failed = 0;
var report = fso.OpenTextFile(folder + "\\js_failures.txt", ForWriting, true, TristateTrue);

function check(ok, name, detail) {
  if (ok) {
    passed++;
  } else {
    failed++;
    WScript.Echo("FAIL: " + name);
    report.WriteLine(name + ": " + detail);
  }
}
function checkText(actual, expected, name) {
  check(actual === expected, name, "got [" + actual + "] expected [" + expected + "]");
}
// The automation error of an exception, as an unsigned HRESULT.
function hresult(e) {
  return (e.number < 0 ? e.number + 0x100000000 : e.number);
}
function expectError(call, expected, name) {
  try {
    call();
    check(false, name, "no error");
  } catch (e) {
    check(hresult(e) === expected, name, "error 0x" + hresult(e).toString(16) + " " + e.message);
  }
}

var stream = fso.OpenTextFile(folder + "\\expected.txt", ForReading, false, TristateTrue);
var records = stream.ReadAll().split(String.fromCharCode(30));
stream.Close();
check(records.length === 8, "expected.txt has eight records", String(records.length));
var text = records[0];

var p = new ActiveXObject("TolviPinyin.Pinyin");
check(typeof p === "object", "new ActiveXObject TolviPinyin.Pinyin", typeof p);

// CharNum.
check(p.CharNum === 75, "CharNum starts at 75", String(p.CharNum));
p.CharNum = 10;
check(p.CharNum === 75, "CharNum = 10 is ignored", String(p.CharNum));
p.CharNum = 0;
check(p.CharNum === 75, "CharNum = 0 is ignored", String(p.CharNum));
p.CharNum = 11;
check(p.CharNum === 11, "CharNum = 11 is stored", String(p.CharNum));
p.CharNum = 32767;
check(p.CharNum === 32767, "CharNum = 32767 is stored", String(p.CharNum));
p.CharNum = 75;

// The six pairs, with variables and with literals.
var pairs = [[0, 0], [1, 0], [0, 1], [1, 1], [0, 2], [1, 2]];
for (var i = 0; i < pairs.length; i++) {
  var s = text, f0 = pairs[i][0], f1 = pairs[i][1];
  var name = "pair " + f0 + "," + f1;
  var r = p.ChangeText(s, f0, f1);
  check(typeof r === "string", name + " returns a string", typeof r);
  checkText(r, records[i + 1], name + " result");
  checkText(s, text, name + ": the JScript variable is not written");
}
checkText(p.ChangeText(text, 1, 1), records[4], "literal selectors 1, 1");
checkText(p.ChangeText(text, "0", 2.0), records[5], "selectors as a string and a number");
checkText(p.ChangeText("", 0, 2), "", "empty text");

// A pair outside the six: Empty, which JScript sees as undefined.
check(typeof p.ChangeText(text, 2, 0) === "undefined", "pair 2,0 returns Empty",
      typeof p.ChangeText(text, 2, 0));
check(typeof p.ChangeText(text, 0, 3) === "undefined", "pair 0,3 returns Empty", "");

p.CharNum = 11;
checkText(p.ChangeText(text, 0, 0), records[7], "pair 0,0 at CharNum 11");
p.CharNum = 75;

// Errors: the HRESULTs of the automation rules.
var DISP_E_OVERFLOW = 0x8002000A, DISP_E_TYPEMISMATCH = 0x80020005,
    DISP_E_BADPARAMCOUNT = 0x8002000E;
expectError(function () { p.ChangeText(text, 256, 0); }, DISP_E_OVERFLOW, "Flag0 256 overflows");
expectError(function () { p.ChangeText(text, 0, -1); }, DISP_E_OVERFLOW, "flag1 -1 overflows");
expectError(function () { p.ChangeText(text, "x", 0); }, DISP_E_TYPEMISMATCH,
            "Flag0 \"x\" is a type mismatch");
expectError(function () { p.ChangeText(null, 0, 2); }, DISP_E_TYPEMISMATCH,
            "null Text is a type mismatch");
expectError(function () { p.ChangeText(text, 0); }, DISP_E_BADPARAMCOUNT, "two arguments");
expectError(function () { p.ChangeText(); }, DISP_E_BADPARAMCOUNT, "no arguments");
expectError(function () { p.ChangeText(text, 0, 2, 1); }, DISP_E_BADPARAMCOUNT, "four arguments");
expectError(function () { p.CharNum = 40000; }, DISP_E_OVERFLOW, "CharNum = 40000 overflows");
check(p.CharNum === 75, "CharNum unchanged after the overflow", String(p.CharNum));
// Objects, arrays and Dates as Text convert to their text (their default
// value), as a string of that text would.
var date = new Date(2020, 0, 2);
var texts = [["an array", [1, 2], "1,2"],
             ["an object", {toString: function () { return "abc"; }}, "abc"],
             ["a Date", date, String(date)]];
for (var t = 0; t < texts.length; ++t) {
  var converted = null;
  try {
    converted = p.ChangeText(texts[t][1], 0, 2);
  } catch (e) {
    converted = "error 0x" + hresult(e).toString(16);
  }
  checkText(converted, p.ChangeText(texts[t][2], 0, 2), "Text as " + texts[t][0]);
}

// NaN and the infinities stand for no number: refused, nothing stored.
var notFinite = [["NaN", NaN], ["Infinity", Infinity], ["-Infinity", -Infinity]];
for (var k = 0; k < notFinite.length; ++k) {
  var name = notFinite[k][0], value = notFinite[k][1];
  expectError(function () { p.CharNum = value; }, DISP_E_OVERFLOW, "CharNum = " + name);
  expectError(function () { p.ChangeText(text, value, 0); }, DISP_E_OVERFLOW, "Flag0 = " + name);
  expectError(function () { p.ChangeText(text, 0, value); }, DISP_E_OVERFLOW, "flag1 = " + name);
  expectError(function () { p.ChangeText(value, 0, 0); }, DISP_E_TYPEMISMATCH, "Text = " + name);
}
check(p.CharNum === 75, "CharNum unchanged after NaN and infinities", String(p.CharNum));

// Creation fails when a dictionary file is missing.
fso.MoveFile(folder + "\\BiChar.lib", folder + "\\BiChar.lib.away");
var created = null, failure = null;
try {
  created = new ActiveXObject("TolviPinyin.Pinyin");
} catch (e) {
  failure = e;
}
fso.MoveFile(folder + "\\BiChar.lib.away", folder + "\\BiChar.lib");
check(created === null && failure !== null, "creation without BiChar.lib fails",
      failure === null ? "created" : "");
report.Close();
WScript.Echo("jscript: " + passed + " passed, " + failed + " failed");

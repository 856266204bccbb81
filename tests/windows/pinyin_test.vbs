' VBScript test of TolviPinyin.Pinyin through Wine's cscript.
'   cscript //nologo pinyin_test.vbs FOLDER
' FOLDER holds the registered DLL, the fixture dictionary and expected.txt
' (written by "tolvi_com_client write-fixture"). Chinese text comes in and
' goes out only through UTF-16 files: the console is not trusted with it.
' (Only Chr, never ChrW or AscW: Wine's VBScript does not implement them.)
' Failures are written to FOLDER\vbs_failures.txt. The last line printed,
' "vbscript: N passed, M failed", is the verdict: cscript also exits 0 when
' the script itself breaks, so a missing line means a failure.
Option Explicit

Const ForReading = 1, ForWriting = 2, TristateTrue = -1

Dim fso, folder, records, passed, failed, report
Set fso = CreateObject("Scripting.FileSystemObject")
folder = WScript.Arguments(0)
passed = 0
failed = 0
Set report = fso.OpenTextFile(folder & "\vbs_failures.txt", ForWriting, True, TristateTrue)

Sub Check(ok, name, detail)
  If ok Then
    passed = passed + 1
  Else
    failed = failed + 1
    WScript.Echo "FAIL: " & name
    report.WriteLine name & ": " & detail
  End If
End Sub

Sub CheckText(actual, expected, name)
  ' Lengths too: the host compares strings only up to an embedded U+0000.
  Check Len(actual) = Len(expected) And actual = expected, name, "got [" & actual & "] expected [" & expected & "]"
End Sub

Function ReadUnicode(path)
  Dim stream, text
  Set stream = fso.OpenTextFile(path, ForReading, False, TristateTrue)
  text = stream.ReadAll
  stream.Close
  ReadUnicode = text
End Function

records = Split(ReadUnicode(folder & "\expected.txt"), Chr(30))
Check UBound(records) = 7, "expected.txt has eight records", CStr(UBound(records) + 1)

Dim guards, theText
guards = Chr(0) & Chr(0)
theText = records(0)

' Creation by ProgID.
Dim p
Set p = CreateObject("TolviPinyin.Pinyin")
Check TypeName(p) = "_Pinyin" Or IsObject(p), "CreateObject TolviPinyin.Pinyin", TypeName(p)

' CharNum: 75 to start, values up to 10 ignored, others stored.
Check p.CharNum = 75, "CharNum starts at 75", CStr(p.CharNum)
p.CharNum = 10
Check p.CharNum = 75, "CharNum = 10 is ignored", CStr(p.CharNum)
p.CharNum = -5
Check p.CharNum = 75, "CharNum = -5 is ignored", CStr(p.CharNum)
p.CharNum = 11
Check p.CharNum = 11, "CharNum = 11 is stored", CStr(p.CharNum)
p.CharNum = 32767
Check p.CharNum = 32767, "CharNum = 32767 is stored", CStr(p.CharNum)
p.CharNum = 75

' The six pairs with variables: Text is written back (VBScript passes
' variables by reference).
Dim pairs, i, s, f0, f1, r, expectedText, afterLine
pairs = Array(Array(0, 0), Array(1, 0), Array(0, 1), Array(1, 1), Array(0, 2), Array(1, 2))
For i = 0 To 5
  s = theText
  f0 = pairs(i)(0)
  f1 = pairs(i)(1)
  r = p.ChangeText(s, f0, f1)
  Check TypeName(r) = "String", "pair " & f0 & "," & f1 & " returns a String", TypeName(r)
  CheckText r, records(i + 1), "pair " & f0 & "," & f1 & " result"
  If f1 = 1 Then
    expectedText = ""
  ElseIf f0 = 1 And f1 = 0 Then
    afterLine = InStr(r, vbCrLf)
    expectedText = Mid(r, afterLine + 2)
  Else
    expectedText = theText & guards
  End If
  CheckText s, expectedText, "pair " & f0 & "," & f1 & " Text written back"
  Check f0 = pairs(i)(0) And f1 = pairs(i)(1), "pair " & f0 & "," & f1 & " flags unchanged", ""
Next

' Literal selectors, and the statement form without parentheses.
s = theText
r = p.ChangeText(s, 1, 1)
CheckText r, records(4), "literal selectors 1, 1"
CheckText s, "", "literal selectors: Text written back"
s = theText
p.ChangeText s, 0, 2
CheckText s, theText & guards, "statement form writes Text back"
' An expression in parentheses is passed by value: the variable stays.
s = theText
r = p.ChangeText((s), 0, 2)
CheckText r, records(5), "Text in parentheses: result"
CheckText s, theText, "Text in parentheses is not written"
' A string literal as Text.
r = p.ChangeText(theText & "", 1, 2)
CheckText r, records(6), "expression as Text"
' Selectors as strings and doubles are coerced.
s = theText
r = p.ChangeText(s, "1", 1.0)
CheckText r, records(4), "selectors as a string and a double"
' An empty variable as Text is the empty text.
Dim nothingYet
r = p.ChangeText(nothingYet, 0, 2)
CheckText r, "", "Empty variable as Text: result"
CheckText nothingYet, guards, "Empty variable as Text: two U+0000 written back"

' An array element is passed by reference too.
Dim cells(1)
cells(0) = theText
r = p.ChangeText(cells(0), 0, 2)
CheckText cells(0), theText & guards, "array element written back"

' A pair outside the six: Empty, Text untouched.
s = theText
r = p.ChangeText(s, 2, 0)
Check IsEmpty(r), "pair 2,0 returns Empty", TypeName(r)
CheckText s, theText, "pair 2,0 leaves Text alone"
r = p.ChangeText(s, 0, 3)
Check IsEmpty(r), "pair 0,3 returns Empty", TypeName(r)

' The annotated layout wraps at CharNum.
p.CharNum = 11
s = theText
CheckText p.ChangeText(s, 0, 0), records(7), "pair 0,0 at CharNum 11"
p.CharNum = 75

' Errors reach the script as automation errors.
On Error Resume Next
s = theText
Err.Clear
r = p.ChangeText(s, 256, 0)
Check Err.Number = 6, "Flag0 256 is an overflow", Err.Number & " " & Err.Description
CheckText s, theText, "overflow leaves Text alone"
Err.Clear
r = p.ChangeText(s, 0, -1)
Check Err.Number = 6, "flag1 -1 is an overflow", Err.Number & " " & Err.Description
Err.Clear
r = p.ChangeText(s, "x", 0)
Check Err.Number = 13, "Flag0 ""x"" is a type mismatch", Err.Number & " " & Err.Description
Err.Clear
r = p.ChangeText(Null, 0, 2)
Check Err.Number = 13, "Null Text is a type mismatch", Err.Number & " " & Err.Description
Err.Clear
r = p.ChangeText(s, 0)
Check Err.Number = 450, "two arguments: wrong number of arguments", Err.Number & " " & Err.Description
Err.Clear
r = p.ChangeText()
Check Err.Number = 450, "no arguments: wrong number of arguments", Err.Number & " " & Err.Description
Err.Clear
r = p.ChangeText(s, 0, 2, 1)
Check Err.Number = 450, "four arguments: wrong number of arguments", Err.Number & " " & Err.Description
Err.Clear
r = p.ChangeText(s, , 2)
Check Err.Number = 449, "an omitted argument is not optional", Err.Number & " " & Err.Description
Err.Clear
r = p.ChangeText(p, 0, 2)
Check Err.Number = 13, "an object as Text is a type mismatch", Err.Number & " " & Err.Description
Err.Clear
p.CharNum = 40000
Check Err.Number = 6, "CharNum = 40000 is an overflow", Err.Number & " " & Err.Description
Err.Clear
Check p.CharNum = 75, "CharNum unchanged after the overflow", CStr(p.CharNum)

' Creation fails with a readable description when a dictionary file is
' missing.
fso.MoveFile folder & "\TriChar.lib", folder & "\TriChar.lib.away"
Err.Clear
Dim q
Set q = CreateObject("TolviPinyin.Pinyin")
Dim createNumber, createDescription
createNumber = Err.Number
createDescription = Err.Description
Err.Clear
fso.MoveFile folder & "\TriChar.lib.away", folder & "\TriChar.lib"
' The script host reports any failed creation as its error 429 ("ActiveX
' component can't create object"), without the component's description;
' the C++ client checks the description itself.
Check createNumber = 429, "creation without TriChar.lib fails", createNumber & " " & createDescription
Check Not IsObject(q), "creation failure gives no object", TypeName(q)

' Creation through the CLSID moniker and the versioned ProgID, which the
' registry and an activation context must both answer.
Dim names, k, other
names = Array("GetObject new:{CLSID}", "CreateObject TolviPinyin.Pinyin.1")
For k = 0 To 1
  Err.Clear
  Set other = Nothing
  If k = 0 Then
    Set other = GetObject("new:{F77000A7-9F22-4027-B4CA-D71BEE40A7C9}")
  Else
    Set other = CreateObject("TolviPinyin.Pinyin.1")
  End If
  Check Err.Number = 0 And IsObject(other), names(k), Err.Number & " " & Err.Description
  Err.Clear
  If Not other Is Nothing Then CheckText other.ChangeText((theText), 0, 2), records(5), names(k) & ": pair 0,2"
Next
On Error GoTo 0

report.Close
WScript.Echo "vbscript: " & passed & " passed, " & failed & " failed"

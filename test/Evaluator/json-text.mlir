// Bytes that are not UTF-8 reach the JSON writer from the model (a field
// name, string constants): each maximal invalid subpart is written as one
// U+FFFD, as `llvm::json::fixUTF8` writes it, valid sequences as they are,
// also when a concatenation joins the two halves of one character. Control characters, quotes and backslashes are escaped.
// Parameters from the command line are checked where they enter.
// RUN: om-eval %s --class=T --param=p=$'\xc3\xa9' --indent=0 \
// RUN:   | FileCheck %s
// RUN: not om-eval %s --class=T --param=p=$'\xfe' 2>&1 \
// RUN:   | FileCheck %s --check-prefix=PARAM
// PARAM: error: parameter 'p': invalid UTF-8 in the value

// CHECK: {"class":"T","fields":{"f�":"a���b����é","p":"é","joined":"é","cut":"x�","esc":"\"\\\t\n\r\u0001\u0008\u000c\u001f/"}}
om.class @T(%p: !om.string)
    -> ("f\C3": !om.string, p: !om.string, joined: !om.string,
        cut: !om.string, esc: !om.string) {
  %bad = om.constant "a\ED\A0\80b\F4\90\80\80\C3\A9" : !om.string
  %lead = om.constant "\C3" : !om.string
  %tail = om.constant "\A9" : !om.string
  %joined = om.string.concat %lead, %tail : !om.string
  %x = om.constant "x" : !om.string
  %cut = om.string.concat %x, %lead : !om.string
  %esc = om.constant "\"\\\09\0A\0D\01\08\0C\1F/" : !om.string
  om.class.fields %bad, %p, %joined, %cut, %esc
      : !om.string, !om.string, !om.string, !om.string, !om.string
}

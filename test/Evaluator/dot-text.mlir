// Text that Graphviz rejects or copies raw into its output: a NUL from the
// parameters, other control characters and bytes that are not UTF-8 in the
// model, a multi-byte character cut at the label length. Shown escaped, and
// `dot` accepts the graph without a warning.
// RUN: echo '{"s": "a\u0000b"}' > %t.json
// RUN: om-eval %s --class=T --params=%t.json --format=dot > %t.dot
// RUN: FileCheck %s < %t.dot
// RUN: dot -Tsvg %t.dot 2>&1 | FileCheck %s --check-prefix=SVG \
// RUN:   --implicit-check-not=Warning --implicit-check-not=Error

// CHECK: o0 [label="{T|s: \"a\\u0000b\"\l|c: \"\\u0009\\u001B\\u007F\\u000D.\\xFF\\xC3.\\x80é\"\l|line: \"x\ny\"\l|cut: \"{{x{78}[.]}}..\l}"];
// SVG: a\u0000b
// SVG: \u0009\u001B\u007F\u000D.\xFF\xC3.\x80é

om.class @T(%s: !om.string) -> (s: !om.string, c: !om.string,
                                line: !om.string, cut: !om.string) {
  %c = om.constant "\09\1B\7F\0D.\FF\C3.\80\C3\A9" : !om.string
  %line = om.constant "x\0Ay" : !om.string
  %cut = om.constant "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\C3\A9" : !om.string
  om.class.fields %s, %c, %line, %cut
      : !om.string, !om.string, !om.string, !om.string
}

// The HTML page: a policy that admits only the page's own script and style,
// the data block with nothing that ends or alters it, and the object path of
// a --field selection as the page's root. test/html drives the page itself.
// RUN: om-eval %s --class=Strings --format=html | FileCheck %s
// RUN: om-eval %s --class=Strings --format=html --field=items.1 \
// RUN:   | FileCheck %s --check-prefix=FIELD
// RUN: om-eval %s --class=Long --format=html | FileCheck %s --check-prefix=LONG

// CHECK: <meta http-equiv="Content-Security-Policy" content="default-src 'none'; base-uri 'none'; form-action 'none'; script-src 'sha256-{{[A-Za-z0-9+/]+=*}}'; style-src 'sha256-{{[A-Za-z0-9+/]+=*}}'">
// CHECK-NOT: </script><script>x
// CHECK: <script type="application/json" id="om-meta">{"root":"Strings"}</script>
// CHECK-NEXT: <script type="application/json" id="om-data">{"class":"Strings","fields":{"end":"\u003c/script>\u003cscript>x","comment":"\u003c!--","separators":"a\u2028b\u2029c","items":["\u003cimg src=x>","2"]}}
// CHECK-NEXT: </script>
// CHECK-NEXT: <script>// Interactive view of an evaluated object graph

// FIELD: {"root":"Strings.items[1]"}</script>
// FIELD-NEXT: <script type="application/json" id="om-data">"2"

// Escapes hold where the output's buffer splits a character.
// LONG: <script type="application/json" id="om-data">{"class":"Long","fields":{"s":"ab\u2028ab\u2028
// LONG-NOT:  
// LONG: "}}
// LONG-NEXT: </script>

om.class @Strings() -> (end: !om.string, comment: !om.string,
                        separators: !om.string, items: !om.list<!om.string>) {
  %end = om.constant "</script><script>x" : !om.string
  %comment = om.constant "<!--" : !om.string
  %separators = om.constant "a\E2\80\A8b\E2\80\A9c" : !om.string
  %img = om.constant "<img src=x>" : !om.string
  %two = om.constant "2" : !om.string
  %items = om.list_create %img, %two : !om.string
  om.class.fields %end, %comment, %separators, %items
      : !om.string, !om.string, !om.string, !om.list<!om.string>
}

om.class @Long() -> (s: !om.string) {
  %s0 = om.constant "ab\E2\80\A8" : !om.string
  %s1 = om.string.concat %s0, %s0 : !om.string
  %s2 = om.string.concat %s1, %s1 : !om.string
  %s3 = om.string.concat %s2, %s2 : !om.string
  %s4 = om.string.concat %s3, %s3 : !om.string
  %s5 = om.string.concat %s4, %s4 : !om.string
  %s6 = om.string.concat %s5, %s5 : !om.string
  %s7 = om.string.concat %s6, %s6 : !om.string
  %s8 = om.string.concat %s7, %s7 : !om.string
  %s9 = om.string.concat %s8, %s8 : !om.string
  %s10 = om.string.concat %s9, %s9 : !om.string
  %s11 = om.string.concat %s10, %s10 : !om.string
  %s12 = om.string.concat %s11, %s11 : !om.string
  om.class.fields %s12 : !om.string
}

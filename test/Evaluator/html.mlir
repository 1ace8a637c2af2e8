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
// CHECK-NEXT: <script type="application/json" id="om-details">{"type":"!om.class.type\u003c@Strings>","strings":["Strings","!om.string","!om.list\u003c!om.string>"],"shapes":{{\[\[\[\],\[1,1,1,2\]\]\]}},"classes":{{\[\[0,0\]\]}},"files":[],"locations":[],"objects":{{\[\[-1\]\]}},"values":[]}</script>
// CHECK-NEXT: <script type="application/json" id="om-changes">null</script>
// CHECK-NEXT: <script>// Interactive view of an evaluated object graph

// FIELD: {"root":"Strings.items[1]"}</script>
// FIELD-NEXT: <script type="application/json" id="om-data">"2"
// FIELD: id="om-details">{"type":"!om.string","strings":[],"shapes":[],"classes":[],"files":[],"locations":[],"objects":[],"values":[]}</script>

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

// The side table: per object in the data's order its class, the location of
// the operation that created it and its actual parameters in short (an
// object as its number, or its class when the page does not show it; a
// list's first elements; a long string's start), and the actual type of an
// `!om.any` field.
om.class @Leaf(%v: !om.integer) -> (v: !om.integer) {
  om.class.fields %v : !om.integer
}
om.class @Part(%n: !om.integer, %s: !om.string, %l: !om.list<!om.integer>,
               %shown: !om.class.type<@Leaf>, %hidden: !om.class.type<@Leaf>,
               %a: !om.any) -> (shown: !om.class.type<@Leaf>, a: !om.any) {
  om.class.fields %shown, %a : !om.class.type<@Leaf>, !om.any
}
// MADE: id="om-details">{"type":"!om.class.type\u003c@Made>","strings":["Made","Leaf","v","!om.integer","Part","n","s","!om.string","l","!om.list\u003c!om.integer>","shown","!om.class.type\u003c@Leaf>","hidden","a","!om.any"],
// The class types of held objects are left to the data (-1), and Part's
// parameters come by name.
// MADE-SAME: "shapes":{{\[\[\[\],\[-1,-1\]\],\[\[2,3\],\[3\]\],\[\[5,3,6,7,8,9,10,11,12,11,13,14\],\[-1,14\]\]\]}},"classes":{{\[\[0,0\],\[1,1\],\[4,2\]\]}},"files":["{{[^"]*}}html.mlir"],
om.class @Made() -> (leaf: !om.class.type<@Leaf>, part: !om.class.type<@Part>) {
  %big = om.constant #om.integer<123456789012345678901234567890 : si128> : !om.integer
  %one = om.constant #om.integer<1 : si64> : !om.integer
  %s = om.constant "</script>" : !om.string
  %long = om.string.concat %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s : !om.string
  %l = om.list_create %one, %one, %one, %one, %one, %one, %one : !om.integer
  %a = om.any_cast %one : (!om.integer) -> !om.any
  // MADE-SAME: "locations":[0,[[#@LINE+1]],11,
  %leaf = om.object @Leaf(%one) : (!om.integer) -> !om.class.type<@Leaf>
  %hidden = om.object @Leaf(%big) : (!om.integer) -> !om.class.type<@Leaf>
  // Made has no origin of its own; the leaf (at position 1) holds the
  // integer 1 (at 2) that both objects are given; the part's actuals that
  // the data does not hold are values: the wide integer, the cut string, the
  // list's start and the object not shown.
  // MADE-SAME: 0,[[#@LINE+3]],11],"objects":{{\[\[-1\],\[0,2\],\[1,-1,-2,-3,1,-4,2,}}{"a":"!om.integer"}]],
  // MADE-SAME: "values":[123456789012345678901234567890,{"$cut":"\u003c/script>{{(\\u003c/script>)+}}\u003c/","bytes":207},{"$list":7,"items":[1,1,1,1,1]},{"$class":"Leaf"}]}</script>
  %part = om.object @Part(%big, %long, %l, %leaf, %hidden, %a)
      : (!om.integer, !om.string, !om.list<!om.integer>, !om.class.type<@Leaf>,
         !om.class.type<@Leaf>, !om.any) -> !om.class.type<@Part>
  om.class.fields %leaf, %part : !om.class.type<@Leaf>, !om.class.type<@Part>
}

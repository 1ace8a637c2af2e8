om.class @"a/b"(%x: !om.integer) -> (x: !om.integer) {
  om.class.fields %x : !om.integer
}
om.class @Top() -> (o: !om.class.type<@"a/b">) {
  %c = om.constant #om.integer<1 : si64> : !om.integer
  %o = om.object @"a/b"(%c) : (!om.integer) -> !om.class.type<@"a/b">
  om.class.fields %o : !om.class.type<@"a/b">
}
// A name the JSON output escapes, and one it repairs as invalid UTF-8.
om.class @"q\22t"() -> (x: !om.integer) {
  %c = om.constant #om.integer<2 : si64> : !om.integer
  om.class.fields %c : !om.integer
}
om.class @"u\FF"() -> (x: !om.integer) {
  %c = om.constant #om.integer<3 : si64> : !om.integer
  om.class.fields %c : !om.integer
}

om.class @"a/b"(%x: !om.integer) -> (x: !om.integer) {
  om.class.fields %x : !om.integer
}
om.class @Top() -> (o: !om.class.type<@"a/b">) {
  %c = om.constant #om.integer<1 : si64> : !om.integer
  %o = om.object @"a/b"(%c) : (!om.integer) -> !om.class.type<@"a/b">
  om.class.fields %o : !om.class.type<@"a/b">
}

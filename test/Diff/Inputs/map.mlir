om.class @Region(%base: !om.integer, %size: !om.integer) -> (base: !om.integer, size: !om.integer) {
  om.class.fields %base, %size : !om.integer, !om.integer
}
om.class @Map(%n: !om.integer) -> (regions: !om.list<!om.class.type<@Region>>, name: !om.string) {
  %c0 = om.constant #om.integer<0 : si64> : !om.integer
  %c1 = om.constant #om.integer<4096 : si64> : !om.integer
  %c2 = om.constant #om.integer<8192 : si64> : !om.integer
  %r0 = om.object @Region(%c0, %c1) : (!om.integer, !om.integer) -> !om.class.type<@Region>
  %r1 = om.object @Region(%c1, %n) : (!om.integer, !om.integer) -> !om.class.type<@Region>
  %r2 = om.object @Region(%c2, %c1) : (!om.integer, !om.integer) -> !om.class.type<@Region>
  %l = om.list_create %r0, %r1, %r2 : !om.class.type<@Region>
  %s = om.constant "map" : !om.string
  om.class.fields %l, %s : !om.list<!om.class.type<@Region>>, !om.string
}

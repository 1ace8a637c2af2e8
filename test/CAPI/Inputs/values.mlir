// A value of every kind, from actual parameters and from constants.
hw.module @Top {}
om.class @Leaf() -> () {
  om.class.fields
}
om.class @Values(%i: !om.integer, %s: !om.string, %flag: i1,
                 %l: !om.list<!om.integer>, %r: !om.ref, %y: !om.sym_ref,
                 %p: !om.path, %b: !om.basepath, %u: !om.integer)
    -> (i: !om.integer, wide: !om.integer, byte: si8, s: !om.string,
        flag: i1, l: !om.list<!om.integer>, r: !om.ref, y: !om.sym_ref,
        p: !om.path, b: !om.basepath, u: !om.integer, sum: !om.integer,
        leaf: !om.class.type<@Leaf>) {
  %wide = om.constant #om.integer<-123456789012345678901234567890 : si128> : !om.integer
  %byte = om.constant -3 : si8
  %sum = om.integer.add %i, %u : !om.integer
  %leaf = om.object @Leaf() : () -> !om.class.type<@Leaf>
  om.class.fields %i, %wide, %byte, %s, %flag, %l, %r, %y, %p, %b, %u, %sum, %leaf
      : !om.integer, !om.integer, si8, !om.string, i1, !om.list<!om.integer>,
        !om.ref, !om.sym_ref, !om.path, !om.basepath, !om.integer, !om.integer,
        !om.class.type<@Leaf>
}

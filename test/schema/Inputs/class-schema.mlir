// Classes whose names meet the schema's own definitions and JSON Pointer
// escapes, a cycle, an !om.any field and every kind of value.
hw.module @Top {}
hw.hierpath private @top_a [@Top::@a]

om.class @Path(%name: !om.string) -> (name: !om.string) {
  om.class.fields %name : !om.string
}

om.class @"a/b~c"(%peer: !om.class.type<@"a/b~c">)
    -> (peer: !om.class.type<@"a/b~c">) {
  om.class.fields %peer : !om.class.type<@"a/b~c">
}

om.class @Root(%base: !om.basepath) -> (
    n: !om.integer, b: i1, u: ui1, s: !om.string,
    grid: !om.list<!om.list<si8>>, named: !om.class.type<@Path>,
    odd: !om.class.type<@"a/b~c">, any: !om.any, unknown: !om.integer,
    p: !om.path, bp: !om.basepath, r: !om.ref, sym: !om.sym_ref) {
  %n = om.constant #om.integer<12345678901234567890123 : si128> : !om.integer
  %b = om.constant true
  %u = om.constant 1 : ui1
  %s = om.constant "s" : !om.string
  %e = om.constant -3 : si8
  %row = om.list_create %e, %e : si8
  %grid = om.list_create %row : !om.list<si8>
  %named = om.object @Path(%s) : (!om.string) -> !om.class.type<@Path>
  %odd = om.object @"a/b~c"(%even)
      : (!om.class.type<@"a/b~c">) -> !om.class.type<@"a/b~c">
  %even = om.object @"a/b~c"(%odd)
      : (!om.class.type<@"a/b~c">) -> !om.class.type<@"a/b~c">
  %any = om.any_cast %named : (!om.class.type<@Path>) -> !om.any
  %unknown = om.unknown : !om.integer
  %bp = om.basepath_create %base @top_a
  %p = om.path_create instance %bp @top_a
  %r = om.constant #om.ref<<@Top::@w>> : !om.ref
  %sym = om.constant #om.sym_ref<@Path> : !om.sym_ref
  om.class.fields %n, %b, %u, %s, %grid, %named, %odd, %any, %unknown, %p,
      %bp, %r, %sym
      : !om.integer, i1, ui1, !om.string, !om.list<!om.list<si8>>,
        !om.class.type<@Path>, !om.class.type<@"a/b~c">, !om.any,
        !om.integer, !om.path, !om.basepath, !om.ref, !om.sym_ref
}

// A class named as one of the schema's own definitions, a cycle, an !om.any
// field and every kind of value.
hw.module @Top {}
hw.hierpath private @top_a [@Top::@a]

om.class @Path(%name: !om.string) -> (name: !om.string) {
  om.class.fields %name : !om.string
}

om.class @Node(%peer: !om.class.type<@Node>)
    -> (peer: !om.class.type<@Node>) {
  om.class.fields %peer : !om.class.type<@Node>
}

om.class @Root(%base: !om.basepath) -> (
    n: !om.integer, b: i1, u: ui1, s: !om.string,
    grid: !om.list<!om.list<si8>>, named: !om.class.type<@Path>,
    odd: !om.class.type<@Node>, any: !om.any, unknown: !om.integer,
    p: !om.path, bp: !om.basepath, r: !om.ref, sym: !om.sym_ref) {
  %n = om.constant #om.integer<12345678901234567890123 : si128> : !om.integer
  %b = om.constant true
  %u = om.constant 1 : ui1
  %s = om.constant "s" : !om.string
  %e = om.constant -3 : si8
  %row = om.list_create %e, %e : si8
  %grid = om.list_create %row : !om.list<si8>
  %named = om.object @Path(%s) : (!om.string) -> !om.class.type<@Path>
  %odd = om.object @Node(%even)
      : (!om.class.type<@Node>) -> !om.class.type<@Node>
  %even = om.object @Node(%odd)
      : (!om.class.type<@Node>) -> !om.class.type<@Node>
  %any = om.any_cast %named : (!om.class.type<@Path>) -> !om.any
  %unknown = om.unknown : !om.integer
  %bp = om.basepath_create %base @top_a
  %p = om.path_create instance %bp @top_a
  %r = om.constant #om.ref<<@Top::@w>> : !om.ref
  %sym = om.constant #om.sym_ref<@Path> : !om.sym_ref
  om.class.fields %n, %b, %u, %s, %grid, %named, %odd, %any, %unknown, %p,
      %bp, %r, %sym
      : !om.integer, i1, ui1, !om.string, !om.list<!om.list<si8>>,
        !om.class.type<@Path>, !om.class.type<@Node>, !om.any,
        !om.integer, !om.path, !om.basepath, !om.ref, !om.sym_ref
}

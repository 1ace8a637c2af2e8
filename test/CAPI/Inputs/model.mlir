// Every om type as a formal parameter, every om attribute on the module.
module attributes {
  a.int = #om.integer<-42 : si64>,
  b.wide = #om.integer<123456789012345678901234567890 : si128>,
  c.list = #om.list<!om.string, ["x" : !om.string, "y" : !om.string]>,
  d.sym = #om.sym_ref<@Node>,
  e.ref = #om.ref<<@Top::@w>>,
  f.path = #om<path[Top:core, Core:alu]>
} {
  om.class @Node(%i: !om.integer, %s: !om.string, %r: !om.ref,
                 %y: !om.sym_ref, %b: !om.basepath, %p: !om.path,
                 %fb: !om.frozenbasepath, %fp: !om.frozenpath, %a: !om.any,
                 %l: !om.list<!om.list<!om.integer>>,
                 %n: !om.class.type<@Node>) -> (i: !om.integer) {
    om.class.fields %i : !om.integer
  }
}

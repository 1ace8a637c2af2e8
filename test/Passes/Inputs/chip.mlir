hw.hierpath private @alu [@Chip::@core, @Core::@alu, @ALU]
om.class @Core(%base: !om.basepath) -> (alu: !om.path) {
  %alu = om.path_create instance %base @alu
  om.class.fields %alu : !om.path
}
om.class @Chip(%n: !om.integer, %label: !om.string, %base: !om.basepath)
    -> (n: !om.integer, label: !om.string, core: !om.class.type<@Core>) {
  %zero = om.constant #om.integer<0 : si64> : !om.integer
  %ok = om.prop.eq %n, %zero : !om.integer
  %not = om.prop.eq %ok, %false : i1
  %false = om.constant false
  om.property_assert %not, "n must not be 0" : i1
  %core = om.object @Core(%base) : (!om.basepath) -> !om.class.type<@Core>
  om.class.fields %n, %label, %core
      : !om.integer, !om.string, !om.class.type<@Core>
}

hw.module @Top {}
hw.hierpath private @p [@Top::@a]

om.class private @Helper(%x: !om.integer) -> (x: !om.integer) {
  om.class.fields %x : !om.integer
}

// b.mlir defines a public @Util; this private one is renamed.
om.class private @Util() {
  om.class.fields
}

om.class @A(%base: !om.basepath, %in: !om.class.type<@Helper>)
    -> (h: !om.class.type<@Helper>, hs: !om.list<!om.class.type<@Helper>>,
        path: !om.path, u: !om.class.type<@Util>) {
  %c = om.constant #om.integer<1 : si64> : !om.integer
  %h = om.object @Helper(%c) : (!om.integer) -> !om.class.type<@Helper>
  %x = om.object.field %h["x"] : (!om.class.type<@Helper>) -> !om.integer
  %unknown = om.unknown : !om.class.type<@Helper>
  %hs = om.list_create %h, %unknown, %in : !om.class.type<@Helper>
  %path = om.path_create reference %base @p
  %u = om.object @Util() : () -> !om.class.type<@Util>
  om.class.fields %h, %hs, %path, %u
      : !om.class.type<@Helper>, !om.list<!om.class.type<@Helper>>, !om.path,
        !om.class.type<@Util>
}

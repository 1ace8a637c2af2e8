hw.module @Top {}
// The leaf of the nested reference names a symbol inside @Top, not the
// private class @Helper of this file.
hw.hierpath private @p [@Top::@Helper]

om.class private @Helper(%s: !om.string) -> (s: !om.string) {
  om.class.fields %s : !om.string
}

// Its name is taken here, so the @Helper above becomes @Helper_2.
om.class private @Helper_1() {
  om.class.fields
}

om.class @Util() {
  om.class.fields
}

om.class @B(%base: !om.basepath)
    -> (h: !om.class.type<@Helper>, h1: !om.class.type<@Helper_1>,
        path: !om.path) {
  %s = om.constant "s" : !om.string
  %h = om.object @Helper(%s) : (!om.string) -> !om.class.type<@Helper>
  %h1 = om.object @Helper_1() : () -> !om.class.type<@Helper_1>
  %path = om.path_create reference %base @p
  om.class.fields %h, %h1, %path
      : !om.class.type<@Helper>, !om.class.type<@Helper_1>, !om.path
}

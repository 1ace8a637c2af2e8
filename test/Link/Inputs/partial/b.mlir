// expected-error @+1 {{class @Missing is declared but not defined}}
om.class.extern @Missing(%count: !om.integer)
    -> (y: !om.string, x: !om.integer) {
}

om.class @B() -> (y: !om.string) {
  %c = om.constant #om.integer<2 : si64> : !om.integer
  %m = om.object @Missing(%c) : (!om.integer) -> !om.class.type<@Missing>
  %y = om.object.field %m["y"] : (!om.class.type<@Missing>) -> !om.string
  om.class.fields %y : !om.string
}

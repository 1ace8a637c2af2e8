// expected-error @+1 {{class @Missing is declared but not defined}}
om.class.extern @Missing(%n: !om.integer) -> (x: !om.integer) {
}

// A private declaration can never be resolved by another input.
// expected-error @+1 {{class @Local is declared but not defined}}
om.class.extern private @Local() {
}

om.class @A() -> (x: !om.integer) {
  %c = om.constant #om.integer<1 : si64> : !om.integer
  %m = om.object @Missing(%c) : (!om.integer) -> !om.class.type<@Missing>
  %x = om.object.field %m["x"] : (!om.class.type<@Missing>) -> !om.integer
  %l = om.object @Local() : () -> !om.class.type<@Local>
  om.class.fields %x : !om.integer
}

// The declaration matches, but an elaborated object of it gives the values of
// only the fields it declares.
om.class.extern @Cache(%size: !om.integer, %ways: !om.integer)
    -> (size: !om.integer) {
}

om.class @Top() -> (cache: !om.class.type<@Cache>) {
  %c = om.constant #om.integer<1 : si64> : !om.integer
  %cache = om.elaborated_object @Cache(%c) : (!om.integer) -> !om.class.type<@Cache>
  om.class.fields %cache : !om.class.type<@Cache>
}

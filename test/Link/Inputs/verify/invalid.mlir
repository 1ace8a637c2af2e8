om.class @Bad(%a: !om.integer) -> (x: !om.string) {
  om.class.fields %a : !om.integer
}

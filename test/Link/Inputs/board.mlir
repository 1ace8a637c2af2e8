// A third unit that declares classes of both examples/link files, each with
// a subset of their fields.
om.class.extern @Cache(%size_kb: !om.integer, %ways: !om.integer)
    -> (ways: !om.integer) {
}
om.class.extern @Chip() -> (l1_total: !om.integer) {
}

om.class @Board() -> (chip: !om.class.type<@Chip>, l1_total: !om.integer,
                      ways: !om.integer) {
  %chip = om.object @Chip() : () -> !om.class.type<@Chip>
  %total = om.object.field %chip["l1_total"]
      : (!om.class.type<@Chip>) -> !om.integer
  %c8 = om.constant #om.integer<8 : si64> : !om.integer
  %cache = om.object @Cache(%c8, %c8)
      : (!om.integer, !om.integer) -> !om.class.type<@Cache>
  %ways = om.object.field %cache["ways"]
      : (!om.class.type<@Cache>) -> !om.integer
  om.class.fields %chip, %total, %ways
      : !om.class.type<@Chip>, !om.integer, !om.integer
}

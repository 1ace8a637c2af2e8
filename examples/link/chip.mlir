// The other compilation unit: two cores and the chip, with caches of the
// class that cache.mlir defines. The declaration names the parameters and
// the fields this unit uses; linking checks them against the definition.
om.class.extern @Cache(%size_kb: !om.integer, %ways: !om.integer)
    -> (size_bytes: !om.integer, ways: !om.integer) {
}

// The defaults of this unit, unrelated to the private @Defaults of
// cache.mlir.
om.class private @Defaults() -> (l1_kb: !om.integer, ways: !om.integer) {
  %c32 = om.constant #om.integer<32 : si64> : !om.integer
  %c4 = om.constant #om.integer<4 : si64> : !om.integer
  om.class.fields %c32, %c4 : !om.integer, !om.integer
}

// A CPU core: its name, hart id and L1 cache.
om.class @CPU(%name: !om.string, %hart: !om.integer)
    -> (name: !om.string, hart: !om.integer, l1: !om.class.type<@Cache>) {
  %defaults = om.object @Defaults() : () -> !om.class.type<@Defaults>
  %kb = om.object.field %defaults["l1_kb"]
      : (!om.class.type<@Defaults>) -> !om.integer
  %ways = om.object.field %defaults["ways"]
      : (!om.class.type<@Defaults>) -> !om.integer
  %l1 = om.object @Cache(%kb, %ways)
      : (!om.integer, !om.integer) -> !om.class.type<@Cache>
  %prefix = om.constant "core_" : !om.string
  %full = om.string.concat %prefix, %name : !om.string
  om.class.fields %full, %hart, %l1
      : !om.string, !om.integer, !om.class.type<@Cache>
}

// The chip: two cores, a memory map and the total L1 size.
om.class @Chip()
    -> (cpu0: !om.class.type<@CPU>, cpu1: !om.class.type<@CPU>,
        memory_map: !om.list<!om.list<!om.integer>>, l1_total: !om.integer) {
  %zero = om.constant #om.integer<0 : si64> : !om.integer
  %one = om.constant #om.integer<1 : si64> : !om.integer
  %n0 = om.constant "cpu0" : !om.string
  %n1 = om.constant "cpu1" : !om.string
  %cpu0 = om.object @CPU(%n0, %zero)
      : (!om.string, !om.integer) -> !om.class.type<@CPU>
  %cpu1 = om.object @CPU(%n1, %one)
      : (!om.string, !om.integer) -> !om.class.type<@CPU>

  // Each region of the memory map is [base, size].
  %rom_size = om.constant #om.integer<65536 : si64> : !om.integer
  %c16 = om.constant #om.integer<16 : si64> : !om.integer
  %ram_size = om.integer.mul %rom_size, %c16 : !om.integer
  %rom = om.list_create %zero, %rom_size : !om.integer
  %ram = om.list_create %rom_size, %ram_size : !om.integer
  %map = om.list_create %rom, %ram : !om.list<!om.integer>

  %l1a = om.object.field %cpu0["l1"]
      : (!om.class.type<@CPU>) -> !om.class.type<@Cache>
  %l1b = om.object.field %cpu1["l1"]
      : (!om.class.type<@CPU>) -> !om.class.type<@Cache>
  %sa = om.object.field %l1a["size_bytes"]
      : (!om.class.type<@Cache>) -> !om.integer
  %sb = om.object.field %l1b["size_bytes"]
      : (!om.class.type<@Cache>) -> !om.integer
  %l1_total = om.integer.add %sa, %sb : !om.integer
  om.class.fields %cpu0, %cpu1, %map, %l1_total
      : !om.class.type<@CPU>, !om.class.type<@CPU>,
        !om.list<!om.list<!om.integer>>, !om.integer
}

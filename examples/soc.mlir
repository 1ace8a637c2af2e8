// A small system-on-chip object model: two cores with caches, a memory map,
// paths to hardware registers, and properties computed from constants.
// `make run` evaluates it: `om-eval examples/soc.mlir --class=Chip`.

hw.module @ALU {}
hw.module @Core {}
hw.module @SoC {}
// The first core inside the chip, and the ALU instance inside a core.
hw.hierpath private @cpu0 [@SoC::@cpu0]
hw.hierpath private @core_alu [@Core::@alu, @ALU]

// A cache of `size_kb` kilobytes with `ways` ways.
om.class @Cache(%size_kb: !om.integer, %ways: !om.integer)
    -> (size_bytes: !om.integer, ways: !om.integer) {
  %c10 = om.constant #om.integer<10 : si64> : !om.integer
  %bytes = om.integer.shl %size_kb, %c10 : !om.integer
  om.class.fields %bytes, %ways : !om.integer, !om.integer
}

// A CPU core: its name, hart id, L1 cache, and the path to its ALU.
om.class @CPU(%name: !om.string, %hart: !om.integer, %base: !om.basepath,
               %alu: !om.frozenpath)
    -> (name: !om.string, hart: !om.integer, l1: !om.class.type<@Cache>,
        alu: !om.frozenpath) {
  %c32 = om.constant #om.integer<32 : si64> : !om.integer
  %c4 = om.constant #om.integer<4 : si64> : !om.integer
  %l1 = om.object @Cache(%c32, %c4)
      : (!om.integer, !om.integer) -> !om.class.type<@Cache>
  %prefix = om.constant "core_" : !om.string
  %full = om.string.concat %prefix, %name : !om.string
  om.class.fields %full, %hart, %l1, %alu
      : !om.string, !om.integer, !om.class.type<@Cache>, !om.frozenpath
}

// The chip: two cores, a memory map and a few derived properties.
om.class @Chip(%base: !om.basepath, %frozen: !om.frozenbasepath)
    -> (cpu0: !om.class.type<@CPU>, cpu1: !om.class.type<@CPU>,
        memory_map: !om.list<!om.list<!om.integer>>, l1_total: !om.integer,
        vendor: !om.string, alu0: !om.path) {
  %zero = om.constant #om.integer<0 : si64> : !om.integer
  %one = om.constant #om.integer<1 : si64> : !om.integer
  %a = om.constant "cpu" : !om.string
  %b = om.constant "0" : !om.string
  %c = om.constant "1" : !om.string
  %n0 = om.string.concat %a, %b : !om.string
  %n1 = om.string.concat %a, %c : !om.string
  %f0 = om.frozenpath_create member_reference %frozen "SoC/cpu0:Core>regs[0].valid"
  %f1 = om.frozenpath_create member_reference %frozen "SoC/cpu1:Core>regs[0].valid"
  %cpu0 = om.object @CPU(%n0, %zero, %base, %f0)
      : (!om.string, !om.integer, !om.basepath, !om.frozenpath)
        -> !om.class.type<@CPU>
  %cpu1 = om.object @CPU(%n1, %one, %base, %f1)
      : (!om.string, !om.integer, !om.basepath, !om.frozenpath)
        -> !om.class.type<@CPU>

  // Each region of the memory map is [base, size].
  %rom_base = om.constant #om.integer<0 : si64> : !om.integer
  %rom_size = om.constant #om.integer<65536 : si64> : !om.integer
  %ram_base = om.integer.add %rom_base, %rom_size : !om.integer
  %c16 = om.constant #om.integer<16 : si64> : !om.integer
  %ram_size = om.integer.mul %rom_size, %c16 : !om.integer
  %rom = om.list_create %rom_base, %rom_size : !om.integer
  %ram = om.list_create %ram_base, %ram_size : !om.integer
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

  %v0 = om.constant "Tess" : !om.string
  %v1 = om.constant "" : !om.string
  %v2 = om.constant "ark" : !om.string
  %vendor = om.string.concat %v0, %v1, %v2 : !om.string
  %same = om.prop.eq %n0, %n1 : !om.string
  %distinct = om.constant true
  %ok = om.integer.xor %same, %distinct : i1
  om.property_assert %ok, "core names must differ" : i1

  %p = om.basepath_create %base @cpu0
  %alu0 = om.path_create instance %p @core_alu
  om.class.fields %cpu0, %cpu1, %map, %l1_total, %vendor, %alu0
      : !om.class.type<@CPU>, !om.class.type<@CPU>,
        !om.list<!om.list<!om.integer>>, !om.integer, !om.string, !om.path
}

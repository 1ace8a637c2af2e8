// A memory map of two regions whose base must be 4 KiB aligned.
om.class @Region(%name: !om.string, %base: !om.integer, %size: !om.integer)
    -> (name: !om.string, base: !om.integer, size: !om.integer) {
  %c12 = om.constant #om.integer<12 : si64> : !om.integer
  %page = om.integer.shr %base, %c12 : !om.integer
  %aligned = om.integer.shl %page, %c12 : !om.integer
  %ok = om.prop.eq %aligned, %base : !om.integer
  om.property_assert %ok, "region base must be 4 KiB aligned" : i1
  om.class.fields %name, %base, %size : !om.string, !om.integer, !om.integer
}

om.class @MemoryMap(%dram_base: !om.integer)
    -> (regions: !om.list<!om.class.type<@Region>>) {
  %boot = om.constant "boot" : !om.string
  %boot_base = om.constant #om.integer<4100 : si64> : !om.integer
  %boot_size = om.constant #om.integer<65536 : si64> : !om.integer
  %dram = om.constant "dram" : !om.string
  %dram_size = om.constant #om.integer<1073741824 : si64> : !om.integer
  %r0 = om.object @Region(%boot, %boot_base, %boot_size)
      : (!om.string, !om.integer, !om.integer) -> !om.class.type<@Region>
  %r1 = om.object @Region(%dram, %dram_base, %dram_size)
      : (!om.string, !om.integer, !om.integer) -> !om.class.type<@Region>
  %regions = om.list_create %r0, %r1 : !om.class.type<@Region>
  om.class.fields %regions : !om.list<!om.class.type<@Region>>
}

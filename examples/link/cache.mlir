// One compilation unit of a two-file object model: it defines @Cache, which
// chip.mlir uses. Link the two and evaluate the chip with
//   build/bin/om-link examples/link/*.mlir -o linked.mlir
//   build/bin/om-eval linked.mlir --class=Chip

// The defaults of this unit. chip.mlir has a private class of the same name;
// the linker renames that one.
om.class private @Defaults() -> (line_bytes: !om.integer) {
  %c64 = om.constant #om.integer<64 : si64> : !om.integer
  om.class.fields %c64 : !om.integer
}

// A cache of `size_kb` kilobytes with `ways` ways.
om.class @Cache(%size_kb: !om.integer, %ways: !om.integer)
    -> (size_bytes: !om.integer, ways: !om.integer, line_bytes: !om.integer) {
  %c10 = om.constant #om.integer<10 : si64> : !om.integer
  %bytes = om.integer.shl %size_kb, %c10 : !om.integer
  %defaults = om.object @Defaults() : () -> !om.class.type<@Defaults>
  %line = om.object.field %defaults["line_bytes"]
      : (!om.class.type<@Defaults>) -> !om.integer
  om.class.fields %bytes, %ways, %line : !om.integer, !om.integer, !om.integer
}

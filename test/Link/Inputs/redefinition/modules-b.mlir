// The modules of modules-a.mlir again, as another unit sees them.
hw.module @Top {}

hw.module @Core {
  %name = om.constant "alu" : !om.string
}
hw.hierpath private @p [@Top::@core, @Core::@alu]

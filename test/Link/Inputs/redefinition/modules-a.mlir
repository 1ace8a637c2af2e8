hw.module @Core {
  %0 = om.constant "alu" : !om.string
}
hw.module @Top {}
hw.hierpath private @p [@Top::@core, @Core::@alu]

// A small system-on-chip: the hardware symbols its object model refers to.
hw.module @Core {}
hw.module @SoC {}
hw.hierpath private @cpu0_alu [@SoC::@cpu0, @Core::@alu]

// RUN: om-opt --allow-unregistered-dialect %s | FileCheck %s
// RUN: om-opt --allow-unregistered-dialect %s | om-opt --allow-unregistered-dialect | FileCheck %s
// RUN: om-opt --allow-unregistered-dialect --emit-bytecode %s | om-opt --allow-unregistered-dialect | FileCheck %s

// CHECK: hw.module @Top {
hw.module @Top {}
// CHECK: hw.hierpath private @p [@Top::@core, @Core::@alu]
hw.hierpath private @p [@Top::@core, @Core::@alu]
// CHECK: hw.hierpath @q [@Top]
hw.hierpath @q [@Top]
// CHECK: "test.user"() {ref = #hw.innerNameRef<@Top::@w>}
"test.user"() {ref = #hw.innerNameRef<@Top::@w>} : () -> ()

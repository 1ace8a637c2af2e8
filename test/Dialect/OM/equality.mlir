// RUN: om-opt --allow-unregistered-dialect %s | FileCheck %s
// RUN: om-opt --allow-unregistered-dialect %s | om-opt --allow-unregistered-dialect | FileCheck %s
// RUN: om-opt --allow-unregistered-dialect %s --emit-bytecode | om-opt --allow-unregistered-dialect | FileCheck %s

// CHECK-LABEL: "test.equality"
"test.equality"() ({
  // CHECK: %[[S:.+]] = "test.src"() : () -> !om.string
  // CHECK: %[[I:.+]] = "test.src"() : () -> !om.integer
  // CHECK: %[[B:.+]] = "test.src"() : () -> i1
  %s = "test.src"() : () -> !om.string
  %i = "test.src"() : () -> !om.integer
  %b = "test.src"() : () -> i1
  // CHECK: %[[EQS:.+]] = om.prop.eq %[[S]], %[[S]] : !om.string
  %eqs = om.prop.eq %s, %s : !om.string
  // CHECK: %[[EQI:.+]] = om.prop.eq %[[I]], %[[I]] {note = "n"} : !om.integer
  %eqi = om.prop.eq %i, %i {note = "n"} : !om.integer
  // CHECK: %[[EQB:.+]] = om.prop.eq %[[B]], %[[EQI]] : i1
  %eqb = om.prop.eq %b, %eqi : i1
  // CHECK: om.property_assert %[[EQS]], "width must be positive" : i1
  om.property_assert %eqs, "width must be positive" : i1
  // CHECK: om.property_assert %[[EQB]], "a \22quoted\22 text" {note = "n"} : i1
  om.property_assert %eqb, "a \"quoted\" text" {note = "n"} : i1
  // CHECK: "test.sink"(%[[EQS]], %[[EQI]], %[[EQB]]) : (i1, i1, i1) -> ()
  "test.sink"(%eqs, %eqi, %eqb) : (i1, i1, i1) -> ()
}) : () -> ()

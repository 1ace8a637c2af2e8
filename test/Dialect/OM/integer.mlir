// RUN: om-opt --allow-unregistered-dialect %s | FileCheck %s
// RUN: om-opt --allow-unregistered-dialect %s | om-opt --allow-unregistered-dialect | FileCheck %s
// RUN: om-opt --allow-unregistered-dialect %s --emit-bytecode | om-opt --allow-unregistered-dialect | FileCheck %s

// CHECK-LABEL: "test.integers"
"test.integers"() ({
  // CHECK: %[[A:.+]] = "test.src"() : () -> !om.integer
  // CHECK: %[[B:.+]] = "test.src"() : () -> !om.integer
  // CHECK: %[[X:.+]] = "test.src"() : () -> i8
  // CHECK: %[[Y:.+]] = "test.src"() : () -> si4
  %a = "test.src"() : () -> !om.integer
  %b = "test.src"() : () -> !om.integer
  %x = "test.src"() : () -> i8
  %y = "test.src"() : () -> si4
  // CHECK: om.integer.add %[[A]], %[[B]] : !om.integer
  %0 = om.integer.add %a, %b : !om.integer
  // CHECK: om.integer.mul %[[A]], %[[B]] {note = "m"} : !om.integer
  %1 = om.integer.mul %a, %b {note = "m"} : !om.integer
  // CHECK: om.integer.shr %[[A]], %[[B]] : !om.integer
  %2 = om.integer.shr %a, %b : !om.integer
  // CHECK: om.integer.shl %[[A]], %[[B]] : !om.integer
  %3 = om.integer.shl %a, %b : !om.integer
  // CHECK: om.integer.and %[[X]], %[[X]] : i8
  %4 = om.integer.and %x, %x : i8
  // CHECK: om.integer.or %[[Y]], %[[Y]] : si4
  %5 = om.integer.or %y, %y : si4
  // CHECK: om.integer.xor %[[X]], %[[X]] : i8
  %6 = om.integer.xor %x, %x : i8
  // CHECK: "test.sink"({{.+}}) : (!om.integer, !om.integer, !om.integer, !om.integer, i8, si4, i8) -> ()
  "test.sink"(%0, %1, %2, %3, %4, %5, %6) : (!om.integer, !om.integer, !om.integer, !om.integer, i8, si4, i8) -> ()
}) : () -> ()

// RUN: om-opt --allow-unregistered-dialect %s | FileCheck %s
// RUN: om-opt --allow-unregistered-dialect %s | om-opt --allow-unregistered-dialect | FileCheck %s
// RUN: om-opt --allow-unregistered-dialect %s --emit-bytecode | om-opt --allow-unregistered-dialect | FileCheck %s

// CHECK-LABEL: "test.strings"
"test.strings"() ({
  // CHECK: %[[A:.+]] = "test.src"
  // CHECK: %[[B:.+]] = om.constant "b" : !om.string
  %a = "test.src"() : () -> !om.string
  %b = om.constant "b" : !om.string
  // CHECK: %[[S:.+]] = om.string.concat %[[A]], %[[B]], %[[A]] : !om.string
  %s = om.string.concat %a, %b, %a : !om.string
  // CHECK: om.string.concat %[[S]] {note = "one"} : !om.string
  %t = om.string.concat %s {note = "one"} : !om.string
  "test.sink"(%t) : (!om.string) -> ()
}) : () -> ()

// RUN: om-opt --allow-unregistered-dialect --canonicalize %s | FileCheck %s

// Unused constants and casts are dead; a cast of a constant stays a cast.
// CHECK-LABEL: "test.region"
// CHECK-NEXT: %[[C:.+]] = om.constant "x" : !om.string
// CHECK-NEXT: %[[CAST:.+]] = om.any_cast %[[C]] : (!om.string) -> !om.any
// CHECK-NEXT: "test.sink"(%[[CAST]])
// CHECK-NEXT: }
"test.region"() ({
  %unused = om.constant #om.integer<1 : si8> : !om.integer
  %c = om.constant "x" : !om.string
  %dead = om.any_cast %c : (!om.string) -> !om.any
  %cast = om.any_cast %c : (!om.string) -> !om.any
  "test.sink"(%cast) : (!om.any) -> ()
}) : () -> ()

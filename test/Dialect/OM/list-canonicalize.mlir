// RUN: om-opt --allow-unregistered-dialect --canonicalize %s | FileCheck %s

// Lists never fold, even from constants.
// CHECK-LABEL: "test.region"
// CHECK: %[[A:.+]] = om.constant "a" : !om.string
// CHECK: %[[L:.+]] = om.list_create %[[A]], %[[A]] : !om.string
// CHECK: %[[C:.+]] = om.list_concat %[[L]] : <!om.string>
// CHECK: "test.sink"(%[[L]], %[[C]])
"test.region"() ({
  %a = om.constant "a" : !om.string
  %l = om.list_create %a, %a : !om.string
  %c = om.list_concat %l : <!om.string>
  %unused = om.list_create %a : !om.string
  "test.sink"(%l, %c) : (!om.list<!om.string>, !om.list<!om.string>) -> ()
  // CHECK-NEXT: }
}) : () -> ()

// The element type of the result is tied to the operands by the parser only,
// so this verifies and prints its result type after an arrow.
// CHECK-LABEL: "test.generic"
// CHECK: om.list_create %{{.+}}, %{{.+}} : !om.string -> !om.list<!om.integer>
"test.generic"() ({
  %a = "test.src"() : () -> !om.string
  %l = "om.list_create"(%a, %a) : (!om.string, !om.string) -> !om.list<!om.integer>
  "test.sink"(%l) : (!om.list<!om.integer>) -> ()
}) : () -> ()

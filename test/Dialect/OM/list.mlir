// RUN: om-opt --allow-unregistered-dialect %s | FileCheck %s
// RUN: om-opt --allow-unregistered-dialect %s | om-opt --allow-unregistered-dialect | FileCheck %s
// RUN: om-opt --allow-unregistered-dialect %s --emit-bytecode | om-opt --allow-unregistered-dialect | FileCheck %s

// CHECK-LABEL: "test.lists"
"test.lists"() ({
  // CHECK: %[[A:.+]] = "test.src"
  // CHECK: %[[B:.+]] = "test.src"
  %a = "test.src"() : () -> !om.string
  %b = "test.src"() : () -> !om.string
  // CHECK: %[[L:.+]] = om.list_create %[[A]], %[[B]] : !om.string
  %l = om.list_create %a, %b : !om.string
  // An empty list prints two blanks before the colon.
  // CHECK: %[[E:.+]] = om.list_create  : !om.string
  %e = om.list_create : !om.string
  // CHECK: om.list_create %[[A]] {note = "x"} : !om.string
  %n = om.list_create %a {note = "x"} : !om.string
  // CHECK: %[[C:.+]] = om.list_concat %[[L]], %[[E]] : <!om.string>
  %c = om.list_concat %l, %e : <!om.string>
  // The full list type is accepted too and printed stripped.
  // CHECK: om.list_concat %[[C]] {note = "y"} : <!om.string>
  %d = om.list_concat %c {note = "y"} : !om.list<!om.string>
  // CHECK: om.list_create %[[L]], %[[C]] : !om.list<!om.string>
  %nested = om.list_create %l, %c : !om.list<!om.string>
  // Operands of another type than the element type verify; the result type
  // is then written after an arrow, and the text reads back.
  // CHECK: om.list_create %[[A]], %[[B]] : !om.string -> !om.list<!om.integer>
  %mixed = "om.list_create"(%a, %b) : (!om.string, !om.string) -> !om.list<!om.integer>
  // CHECK: "test.sink"({{.+}}) : (!om.list<!om.string>, !om.list<!om.string>, !om.list<!om.string>, !om.list<!om.string>, !om.list<!om.list<!om.string>>, !om.list<!om.integer>) -> ()
  "test.sink"(%e, %n, %c, %d, %nested, %mixed) : (!om.list<!om.string>, !om.list<!om.string>, !om.list<!om.string>, !om.list<!om.string>, !om.list<!om.list<!om.string>>, !om.list<!om.integer>) -> ()
}) : () -> ()


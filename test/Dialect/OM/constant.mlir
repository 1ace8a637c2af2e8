// RUN: om-opt --allow-unregistered-dialect %s | FileCheck %s
// RUN: om-opt --allow-unregistered-dialect %s | om-opt --allow-unregistered-dialect | FileCheck %s
// RUN: om-opt --allow-unregistered-dialect %s --emit-bytecode | om-opt --allow-unregistered-dialect | FileCheck %s

// CHECK-LABEL: "test.constants"
"test.constants"() ({
  // CHECK: %[[STR:.+]] = om.constant "abc" : !om.string
  %str = om.constant "abc" : !om.string
  // CHECK: om.constant #om.integer<5 : si64> : !om.integer
  %int = om.constant #om.integer<5 : si64> : !om.integer
  // CHECK: om.constant true
  %bool = om.constant true
  // CHECK: om.constant 7 : i8 {note = "kept"}
  %byte = om.constant 7 : i8 {note = "kept"}
  // CHECK: om.constant #om.list<!om.string, ["a" : !om.string]> : !om.list<!om.string>
  %list = om.constant #om.list<!om.string, ["a" : !om.string]> : !om.list<!om.string>
  // CHECK: om.any_cast %[[STR]] : (!om.string) -> !om.any
  %any = om.any_cast %str : (!om.string) -> !om.any
  // CHECK: om.any_cast %{{.+}} {note = "again"} : (!om.any) -> !om.any
  %again = om.any_cast %any {note = "again"} : (!om.any) -> !om.any
  // The result types come from the attribute and from the cast.
  // CHECK: "test.sink"(%{{.+}}) : (!om.string, !om.integer, i1, i8, !om.list<!om.string>, !om.any, !om.any) -> ()
  "test.sink"(%str, %int, %bool, %byte, %list, %any, %again) : (!om.string, !om.integer, i1, i8, !om.list<!om.string>, !om.any, !om.any) -> ()
}) : () -> ()

// RUN: om-opt --allow-unregistered-dialect %s | FileCheck %s
// RUN: om-opt --allow-unregistered-dialect %s | om-opt --allow-unregistered-dialect | FileCheck %s
// RUN: om-opt --allow-unregistered-dialect --emit-bytecode %s | om-opt --allow-unregistered-dialect | FileCheck %s
// RUN: om-opt --allow-unregistered-dialect --mlir-print-op-generic %s | FileCheck %s --check-prefix=GENERIC
// RUN: om-opt --allow-unregistered-dialect --cse %s | FileCheck %s --check-prefix=CSE

hw.hierpath private @cpuPath [@Top::@core]
hw.hierpath private @regPath [@Top::@core, @Core::@reg]

// CHECK-LABEL: hw.module @Symbolic
hw.module @Symbolic {
  // CHECK: %[[BASE:.+]] = "test.source"() : () -> !om.basepath
  %base = "test.source"() : () -> !om.basepath
  // CHECK-NEXT: %[[P:.+]] = om.basepath_create %[[BASE]] @cpuPath{{$}}
  %p = om.basepath_create %base @cpuPath
  // CHECK-NEXT: om.basepath_create %[[P]] @regPath {note = "kept"}
  %p2 = om.basepath_create %p @regPath {note = "kept"}
  // GENERIC: "om.basepath_create"(%{{.+}}) <{target = @cpuPath}> : (!om.basepath) -> !om.basepath

  // Every keyword, bare or quoted, prints bare.
  // CHECK-NEXT: om.path_create dont_touch %[[P]] @regPath{{$}}
  // CHECK-NEXT: om.path_create instance %[[P]] @regPath{{$}}
  // CHECK-NEXT: om.path_create member_instance %[[P]] @regPath{{$}}
  // CHECK-NEXT: om.path_create member_reference %[[P]] @regPath{{$}}
  // CHECK-NEXT: om.path_create reference %[[P]] @regPath{{$}}
  // CHECK-NEXT: om.path_create reference %[[P]] @regPath{{$}}
  // CHECK-NEXT: om.path_create dont_touch %[[P]] @cpuPath {note = 1 : i64}
  %q0 = om.path_create dont_touch %p @regPath
  %q1 = om.path_create instance %p @regPath
  %q2 = om.path_create member_instance %p @regPath
  %q3 = om.path_create member_reference %p @regPath
  %q4 = om.path_create reference %p @regPath
  %q5 = om.path_create "reference" %p @regPath
  %q6 = om.path_create "dont_touch" %p @cpuPath {note = 1}
  // GENERIC: "om.path_create"(%{{.+}}) <{target = @regPath, targetKind = 0 : i32}> : (!om.basepath) -> !om.path
  // GENERIC: "om.path_create"(%{{.+}}) <{target = @regPath, targetKind = 4 : i32}> : (!om.basepath) -> !om.path

  // CHECK-NEXT: om.path_empty{{$}}
  // CHECK-NEXT: om.path_empty {note}
  %e0 = om.path_empty
  %e1 = om.path_empty {note}
  // GENERIC: "om.path_empty"() : () -> !om.path

  "test.sink"(%p2, %q0, %q1, %q2, %q3, %q4, %q5, %q6, %e0, %e1) : (!om.basepath, !om.path, !om.path, !om.path, !om.path, !om.path, !om.path, !om.path, !om.path, !om.path) -> ()
}

// The path operations are pure: identical ones merge, unused ones go.
// CSE-LABEL: hw.module @Pure
// CSE-NEXT: "test.source"
// CSE-NEXT: %[[E:.+]] = om.path_empty
// CSE-NEXT: "test.sink"(%[[E]], %[[E]])
// CSE-NEXT: }
hw.module @Pure {
  %base = "test.source"() : () -> !om.basepath
  %p = om.basepath_create %base @cpuPath
  %e0 = om.path_empty
  %e1 = om.path_empty
  "test.sink"(%e0, %e1) : (!om.path, !om.path) -> ()
}

// The nearest symbol table holds the target.
// CHECK-LABEL: module @Inner
module @Inner {
  hw.hierpath private @innerPath [@Top::@core]
  hw.module @M {
    %base = "test.source"() : () -> !om.basepath
    // CHECK: om.basepath_create %{{.+}} @innerPath
    %p = om.basepath_create %base @innerPath
    "test.sink"(%p) : (!om.basepath) -> ()
  }
}

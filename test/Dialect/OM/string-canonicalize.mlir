// RUN: om-opt --allow-unregistered-dialect --canonicalize %s | FileCheck %s

// Folds: constants join, a single operand is forwarded.
// CHECK-LABEL: "test.fold"
// CHECK-DAG: %[[ABCD:.+]] = om.constant "abcd" : !om.string
// CHECK-DAG: %[[AB:.+]] = om.constant "ab" : !om.string
// CHECK-DAG: %[[X:.+]] = "test.src"
// CHECK: "test.sink"(%[[ABCD]], %[[X]], %[[AB]], %[[AB]])
// CHECK-NOT: om.string.concat
"test.fold"() ({
  %x = "test.src"() : () -> !om.string
  %ab = om.constant "ab" : !om.string
  %cd = om.constant "cd" : !om.string
  %empty = om.constant "" : !om.string
  %a = om.constant "a" : !om.string
  %b = om.constant "b" : !om.string
  %0 = om.string.concat %ab, %cd : !om.string
  %1 = om.string.concat %x : !om.string
  %2 = om.string.concat %ab : !om.string
  %3 = om.string.concat %a, %empty, %b : !om.string
  "test.sink"(%0, %1, %2, %3) : (!om.string, !om.string, !om.string, !om.string) -> ()
}) : () -> ()

// Empty constants are dropped and their neighbours join one run.
// CHECK-LABEL: "test.merge"
// CHECK-DAG: %[[AB:.+]] = om.constant "ab" : !om.string
// CHECK-DAG: %[[X:.+]] = "test.src"() {n = 0
// CHECK-DAG: %[[Y:.+]] = "test.src"() {n = 1
// CHECK: %[[M1:.+]] = om.string.concat %[[X]], %[[AB]] : !om.string
// CHECK: %[[M2:.+]] = om.string.concat %[[X]], %[[AB]], %[[Y]] : !om.string
// CHECK: "test.sink"(%[[M1]], %[[M2]], %[[X]])
"test.merge"() ({
  %x = "test.src"() {n = 0} : () -> !om.string
  %y = "test.src"() {n = 1} : () -> !om.string
  %a = om.constant "a" : !om.string
  %b = om.constant "b" : !om.string
  %empty = om.constant "" : !om.string
  %0 = om.string.concat %x, %a, %empty, %b : !om.string
  %1 = om.string.concat %x, %a, %b, %y : !om.string
  %2 = om.string.concat %x, %empty : !om.string
  "test.sink"(%0, %1, %2) : (!om.string, !om.string, !om.string) -> ()
}) : () -> ()

// Constants separated by a value do not merge.
// CHECK-LABEL: "test.no_merge"
// CHECK: %[[A:.+]] = om.constant "a" : !om.string
// CHECK: %[[B:.+]] = om.constant "b" : !om.string
// CHECK: %[[X:.+]] = "test.src"
// CHECK: %[[C:.+]] = om.string.concat %[[A]], %[[X]], %[[B]] : !om.string
// CHECK: "test.sink"(%[[C]], %[[B]])
"test.no_merge"() ({
  %a = om.constant "a" : !om.string
  %b = om.constant "b" : !om.string
  %x = "test.src"() : () -> !om.string
  %0 = om.string.concat %a, %x, %b : !om.string
  "test.sink"(%0, %b) : (!om.string, !om.string) -> ()
}) : () -> ()

// Nested concatenations without other users are inlined, however deep.
// CHECK-LABEL: "test.flatten"
// CHECK-DAG: %[[A:.+]] = "test.src"() {n = 0
// CHECK-DAG: %[[B:.+]] = "test.src"() {n = 1
// CHECK-DAG: %[[C:.+]] = "test.src"() {n = 2
// CHECK-DAG: %[[D:.+]] = "test.src"() {n = 3
// CHECK: %[[F:.+]] = om.string.concat %[[A]], %[[B]], %[[C]] : !om.string
// CHECK: %[[DEEP:.+]] = om.string.concat %[[D]], %[[A]], %[[B]], %[[C]], %[[D]] : !om.string
// CHECK: "test.sink"(%[[F]], %[[DEEP]])
// CHECK-NOT: om.string.concat
"test.flatten"() ({
  %a = "test.src"() {n = 0} : () -> !om.string
  %b = "test.src"() {n = 1} : () -> !om.string
  %c = "test.src"() {n = 2} : () -> !om.string
  %d = "test.src"() {n = 3} : () -> !om.string
  %inner = om.string.concat %a, %b : !om.string
  %0 = om.string.concat %inner, %c : !om.string
  %l1 = om.string.concat %b, %c : !om.string
  %l2 = om.string.concat %a, %l1 : !om.string
  %l3 = om.string.concat %l2, %d : !om.string
  %1 = om.string.concat %d, %l3 : !om.string
  "test.sink"(%0, %1) : (!om.string, !om.string) -> ()
}) : () -> ()

// A nested concatenation with another use stays, also when both uses are in
// the same concatenation.
// CHECK-LABEL: "test.shared"
// CHECK: %[[I:.+]] = om.string.concat %[[A:.+]], %[[B:.+]] : !om.string
// CHECK: %[[O:.+]] = om.string.concat %[[I]], %[[C:.+]] : !om.string
// CHECK: %[[T:.+]] = om.string.concat %[[J:.+]], %[[J]] : !om.string
// CHECK: "test.sink"(%[[O]], %[[I]], %[[T]])
"test.shared"() ({
  %a = "test.src"() : () -> !om.string
  %b = "test.src"() : () -> !om.string
  %c = "test.src"() : () -> !om.string
  %inner = om.string.concat %a, %b : !om.string
  %0 = om.string.concat %inner, %c : !om.string
  %twice = om.string.concat %b, %c : !om.string
  %1 = om.string.concat %twice, %twice : !om.string
  "test.sink"(%0, %inner, %1) : (!om.string, !om.string, !om.string) -> ()
}) : () -> ()

// Flattening exposes constants to merging, and an all-constant result folds.
// CHECK-LABEL: "test.flatten_merge"
// CHECK-DAG: %[[ABC:.+]] = om.constant "abc" : !om.string
// CHECK-DAG: %[[XYZ:.+]] = om.constant "xyz" : !om.string
// CHECK-DAG: %[[X:.+]] = "test.src"
// CHECK: %[[R:.+]] = om.string.concat %[[X]], %[[ABC]] : !om.string
// CHECK: "test.sink"(%[[R]], %[[XYZ]])
"test.flatten_merge"() ({
  %x = "test.src"() : () -> !om.string
  %a = om.constant "a" : !om.string
  %b = om.constant "b" : !om.string
  %c = om.constant "c" : !om.string
  %y = om.constant "x" : !om.string
  %z = om.constant "yz" : !om.string
  %e = om.constant "" : !om.string
  %0 = om.string.concat %x, %a : !om.string
  %1 = om.string.concat %0, %b : !om.string
  %2 = om.string.concat %1, %c : !om.string
  %3 = om.string.concat %e, %y : !om.string
  %4 = om.string.concat %3, %e, %z, %e : !om.string
  "test.sink"(%2, %4) : (!om.string, !om.string) -> ()
}) : () -> ()

// In a graph region a concatenation may use its own result; forwarding that
// operand would never finish.
// CHECK-LABEL: "test.self_use"
// CHECK: %[[S:.+]] = om.string.concat %[[S]] : !om.string
// CHECK: "test.sink"(%[[S]])
"test.self_use"() ({
  %0 = om.string.concat %0 : !om.string
  "test.sink"(%0) : (!om.string) -> ()
}) : () -> ()

// RUN: om-opt --allow-unregistered-dialect --canonicalize %s | FileCheck %s

// Strings and booleans compare by identity; om integers compare after
// extending to the wider width, ignoring the signedness flag.
// CHECK-LABEL: "test.fold"
// CHECK-DAG: %[[TRUE:.+]] = om.constant true
// CHECK-DAG: %[[FALSE:.+]] = om.constant false
// CHECK: "test.sink"(%[[TRUE]], %[[FALSE]], %[[TRUE]], %[[FALSE]], %[[TRUE]], %[[FALSE]])
// CHECK-NOT: om.prop.eq
"test.fold"() ({
  %a = om.constant "a" : !om.string
  %a2 = om.constant "a" : !om.string
  %b = om.constant "b" : !om.string
  %m1_8 = om.constant #om.integer<-1 : si8> : !om.integer
  %m1_64 = om.constant #om.integer<-1 : si64> : !om.integer
  %c255 = om.constant #om.integer<255 : si16> : !om.integer
  %t = om.constant true
  %f = om.constant false
  %0 = om.prop.eq %a, %a2 : !om.string
  %1 = om.prop.eq %a, %b : !om.string
  %2 = om.prop.eq %m1_8, %m1_64 : !om.integer
  %3 = om.prop.eq %c255, %m1_8 : !om.integer
  %4 = om.prop.eq %t, %t : i1
  %5 = om.prop.eq %t, %f : i1
  "test.sink"(%0, %1, %2, %3, %4, %5) : (i1, i1, i1, i1, i1, i1) -> ()
}) : () -> ()

// Nothing folds without two constants, not even a value compared with itself;
// an assertion on a constant stays.
// CHECK-LABEL: "test.no_fold"
// CHECK: %[[TRUE:.+]] = om.constant true
// CHECK: %[[A:.+]] = om.constant "a" : !om.string
// CHECK: %[[X:.+]] = "test.src"
// CHECK: %[[E0:.+]] = om.prop.eq %[[X]], %[[A]] : !om.string
// CHECK: %[[E1:.+]] = om.prop.eq %[[X]], %[[X]] : !om.string
// CHECK: om.property_assert %[[TRUE]], "always" : i1
// CHECK: "test.sink"(%[[E0]], %[[E1]])
"test.no_fold"() ({
  %a = om.constant "a" : !om.string
  %x = "test.src"() : () -> !om.string
  %t = om.constant true
  %0 = om.prop.eq %x, %a : !om.string
  %1 = om.prop.eq %x, %x : !om.string
  om.property_assert %t, "always" : i1
  "test.sink"(%0, %1) : (i1, i1) -> ()
}) : () -> ()

// Folds stay within a fixed size, so that folding cannot make a module much
// larger than its text: integers of at most 4096 bits, strings of at most
// 1 MiB. Beyond that the operation silently stays as it is.

// RUN: om-opt --allow-unregistered-dialect --canonicalize %s | FileCheck %s

// RUN: python3 %S/Inputs/fold-bounds.py strings > %t.strings.mlir
// RUN: om-opt --allow-unregistered-dialect --canonicalize %t.strings.mlir \
// RUN:   | python3 %S/Inputs/fold-bounds.py summary \
// RUN:   | FileCheck %s --check-prefix=STRINGS

// RUN: python3 %S/Inputs/fold-bounds.py hostile > %t.hostile.mlir
// RUN: %bounded om-opt --allow-unregistered-dialect --canonicalize \
// RUN:   %t.hostile.mlir | python3 %S/Inputs/fold-bounds.py summary \
// RUN:   | FileCheck %s --check-prefix=HOSTILE
// RUN: %bounded om-opt --allow-unregistered-dialect --canonicalize \
// RUN:   --emit-bytecode %t.hostile.mlir -o %t.hostile.mlirbc

// CHECK-LABEL: "test.integer_bounds"
// CHECK-DAG: %[[ONE:.+]] = om.constant #om.integer<1 : si64>
// CHECK-DAG: %[[A4033:.+]] = om.constant #om.integer<4033 : si64>
// CHECK-DAG: %[[W4097:.+]] = om.constant #om.integer<3 : si4097>
// CHECK-DAG: %[[B4097:.+]] = om.constant 5 : i4097
// CHECK-DAG: %[[C4097:.+]] = om.constant 3 : i4097
// 2^4032:
// CHECK-DAG: %[[SHL:.+]] = om.constant #om.integer<56616434707392290493{{[0-9]+}} : si4096>
// CHECK-DAG: %[[MUL:.+]] = om.constant #om.integer<9 : si4096>
// CHECK-DAG: %[[AND:.+]] = om.constant 1 : i4096
// CHECK-DAG: %[[ZERO:.+]] = om.constant 0 : i4097
// CHECK-DAG: %[[SHL_WIDE:.+]] = om.integer.shl %[[ONE]], %[[A4033]]
// CHECK-DAG: %[[MUL_WIDE:.+]] = om.integer.mul %[[W4097]], %[[W4097]]
// CHECK-DAG: %[[ADD_WIDE:.+]] = om.integer.add %[[W4097]], %[[ONE]]
// CHECK-DAG: %[[SHR_WIDE:.+]] = om.integer.shr %[[W4097]], %[[ONE]]
// CHECK-DAG: %[[AND_WIDE:.+]] = om.integer.and %[[B4097]], %[[C4097]]
// CHECK: "test.sink"(%[[SHL]], %[[SHL_WIDE]], %[[MUL]], %[[MUL_WIDE]], %[[ADD_WIDE]], %[[SHR_WIDE]], %[[AND]], %[[AND_WIDE]], %[[ZERO]])
"test.integer_bounds"() ({
  %one = om.constant #om.integer<1 : si64> : !om.integer
  %a4032 = om.constant #om.integer<4032 : si64> : !om.integer
  %a4033 = om.constant #om.integer<4033 : si64> : !om.integer
  %w4096 = om.constant #om.integer<3 : si4096> : !om.integer
  %w4097 = om.constant #om.integer<3 : si4097> : !om.integer
  %b4096 = om.constant 5 : i4096
  %c4096 = om.constant 3 : i4096
  %b4097 = om.constant 5 : i4097
  %c4097 = om.constant 3 : i4097
  %z4097 = om.constant 0 : i4097
  // Results of 4096 bits fold, wider ones do not.
  %0 = om.integer.shl %one, %a4032 : !om.integer
  %1 = om.integer.shl %one, %a4033 : !om.integer
  %2 = om.integer.mul %w4096, %w4096 : !om.integer
  // Nor do operands wider than 4096 bits, whatever the result.
  %3 = om.integer.mul %w4097, %w4097 : !om.integer
  %4 = om.integer.add %w4097, %one : !om.integer
  %5 = om.integer.shr %w4097, %one : !om.integer
  %6 = om.integer.and %b4096, %c4096 : i4096
  %7 = om.integer.and %b4097, %c4097 : i4097
  // Identities build nothing new and still apply.
  %8 = om.integer.and %b4097, %z4097 : i4097
  "test.sink"(%0, %1, %2, %3, %4, %5, %6, %7, %8) : (!om.integer, !om.integer, !om.integer, !om.integer, !om.integer, !om.integer, i4096, i4097, i4097) -> ()
}) : () -> ()

// Concatenations of two 512 KiB constants %a and %b and a constant "c".
// STRINGS-LABEL: "test.strings"
// STRINGS-DAG: %[[AB:.+]] = om.constant "a..b:1048576"
// STRINGS-DAG: %[[C:.+]] = om.constant "c" :
// STRINGS-DAG: %[[CC:.+]] = om.constant "cc"
// STRINGS-DAG: %[[CA:.+]] = om.constant "c..a:524289"
// STRINGS-DAG: %[[BC:.+]] = om.constant "b..c:524289"
// STRINGS-DAG: %[[X:.+]] = "test.src"
// STRINGS-DAG: %[[OVER:.+]] = om.string.concat %[[AB]], %[[C]] :
// STRINGS-DAG: %[[CUT:.+]] = om.string.concat %[[X]], %[[AB]], %[[CC]] :
// STRINGS-DAG: %[[CUT2:.+]] = om.string.concat %[[X]], %[[CA]], %[[BC]] :
// STRINGS: "test.sink"(%[[AB]], %[[OVER]], %[[CUT]], %[[CUT2]])

// The doubling chain folds up to 1 MiB; the 16,777,002-bit shift, its square
// and the product of two 16,777,215-bit integers stay unfolded.
// HOSTILE-LABEL: "test.hostile"
// HOSTILE: %[[S19:.+]] = om.constant "a..b:1048576"
// HOSTILE-NEXT: %[[S20:.+]] = om.string.concat %[[S19]], %[[S19]]
// HOSTILE-COUNT-20: om.string.concat
// HOSTILE-NEXT: %[[BIG:.+]] = om.integer.shl
// HOSTILE-NEXT: om.integer.mul %[[BIG]], %[[BIG]]
// HOSTILE-NEXT: om.integer.mul %[[WIDE:.+]], %[[WIDE]]

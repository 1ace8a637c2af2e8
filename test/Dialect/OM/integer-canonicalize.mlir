// RUN: om-opt --allow-unregistered-dialect --canonicalize %s | FileCheck %s

// Add and mul wrap around at the common width; the narrower operand is
// sign-extended first.
// CHECK-LABEL: "test.add_mul"
// CHECK-DAG: %[[WRAP:.+]] = om.constant #om.integer<-128 : si8> : !om.integer
// CHECK-DAG: %[[MIXED:.+]] = om.constant #om.integer<0 : si64> : !om.integer
// CHECK-DAG: %[[SEXT:.+]] = om.constant #om.integer<-1 : si64> : !om.integer
// CHECK-DAG: %[[MUL:.+]] = om.constant #om.integer<44 : si8> : !om.integer
// CHECK: "test.sink"(%[[WRAP]], %[[MIXED]], %[[SEXT]], %[[MUL]])
// CHECK-NOT: om.integer.
"test.add_mul"() ({
  %c127 = om.constant #om.integer<127 : si8> : !om.integer
  %c1 = om.constant #om.integer<1 : si8> : !om.integer
  %m1 = om.constant #om.integer<-1 : si64> : !om.integer
  %m1_8 = om.constant #om.integer<-1 : si8> : !om.integer
  %z64 = om.constant #om.integer<0 : si64> : !om.integer
  %c100 = om.constant #om.integer<100 : si8> : !om.integer
  %c3 = om.constant #om.integer<3 : si8> : !om.integer
  %0 = om.integer.add %c127, %c1 : !om.integer
  %1 = om.integer.add %c1, %m1 : !om.integer
  %2 = om.integer.add %m1_8, %z64 : !om.integer
  %3 = om.integer.mul %c100, %c3 : !om.integer
  "test.sink"(%0, %1, %2, %3) : (!om.integer, !om.integer, !om.integer, !om.integer) -> ()
}) : () -> ()

// Left shifts widen the result so that no bit is lost.
// CHECK-LABEL: "test.shl"
// CHECK-DAG: %[[WIDE:.+]] = om.constant #om.integer<8 : si67> : !om.integer
// CHECK-DAG: %[[NEG:.+]] = om.constant #om.integer<-16 : si12> : !om.integer
// CHECK-DAG: %[[ZERO:.+]] = om.constant #om.integer<5 : si8> : !om.integer
// CHECK-DAG: %[[MIXED:.+]] = om.constant #om.integer<-16 : si68> : !om.integer
// CHECK: "test.sink"(%[[WIDE]], %[[NEG]], %[[ZERO]], %[[MIXED]])
"test.shl"() ({
  %c1 = om.constant #om.integer<1 : si64> : !om.integer
  %c3 = om.constant #om.integer<3 : si64> : !om.integer
  %m1 = om.constant #om.integer<-1 : si8> : !om.integer
  %c4 = om.constant #om.integer<4 : si8> : !om.integer
  %c4_64 = om.constant #om.integer<4 : si64> : !om.integer
  %c5 = om.constant #om.integer<5 : si8> : !om.integer
  %c0 = om.constant #om.integer<0 : si8> : !om.integer
  %0 = om.integer.shl %c1, %c3 : !om.integer
  %1 = om.integer.shl %m1, %c4 : !om.integer
  %2 = om.integer.shl %c5, %c0 : !om.integer
  %3 = om.integer.shl %m1, %c4_64 : !om.integer
  "test.sink"(%0, %1, %2, %3) : (!om.integer, !om.integer, !om.integer, !om.integer) -> ()
}) : () -> ()

// Right shifts are arithmetic on signed values; shifting by the width or more
// leaves only the sign.
// CHECK-LABEL: "test.shr"
// CHECK-DAG: %[[ARITH:.+]] = om.constant #om.integer<-4 : si8> : !om.integer
// CHECK-DAG: %[[FILL:.+]] = om.constant #om.integer<-1 : si8> : !om.integer
// CHECK-DAG: %[[CLEAR:.+]] = om.constant #om.integer<0 : si8> : !om.integer
// CHECK: "test.sink"(%[[ARITH]], %[[FILL]], %[[CLEAR]], %[[FILL]], %[[CLEAR]])
"test.shr"() ({
  %m16 = om.constant #om.integer<-16 : si8> : !om.integer
  %c16 = om.constant #om.integer<16 : si8> : !om.integer
  %c2 = om.constant #om.integer<2 : si8> : !om.integer
  %c8 = om.constant #om.integer<8 : si8> : !om.integer
  %c100 = om.constant #om.integer<100 : si8> : !om.integer
  %0 = om.integer.shr %m16, %c2 : !om.integer
  %1 = om.integer.shr %m16, %c8 : !om.integer
  %2 = om.integer.shr %c16, %c8 : !om.integer
  %3 = om.integer.shr %m16, %c100 : !om.integer
  %4 = om.integer.shr %c16, %c100 : !om.integer
  "test.sink"(%0, %1, %2, %3, %4) : (!om.integer, !om.integer, !om.integer, !om.integer, !om.integer) -> ()
}) : () -> ()

// Arithmetic never folds with a single constant, and a constant left operand
// of a commutative operation moves to the right.
// CHECK-LABEL: "test.arith_identities"
// CHECK: %[[C0:.+]] = om.constant #om.integer<0 : si8> : !om.integer
// CHECK: %[[C1:.+]] = om.constant #om.integer<1 : si8> : !om.integer
// CHECK: %[[X:.+]] = "test.src"
// CHECK: %[[ADD:.+]] = om.integer.add %[[X]], %[[C0]] : !om.integer
// CHECK: %[[MUL:.+]] = om.integer.mul %[[X]], %[[C1]] : !om.integer
// CHECK: %[[MUL0:.+]] = om.integer.mul %[[X]], %[[C0]] : !om.integer
// CHECK: %[[SHL:.+]] = om.integer.shl %[[C1]], %[[X]] : !om.integer
// CHECK: "test.sink"(%[[ADD]], %[[MUL]], %[[MUL0]], %[[SHL]])
"test.arith_identities"() ({
  %c0 = om.constant #om.integer<0 : si8> : !om.integer
  %c1 = om.constant #om.integer<1 : si8> : !om.integer
  %x = "test.src"() : () -> !om.integer
  %0 = om.integer.add %c0, %x : !om.integer
  %1 = om.integer.mul %x, %c1 : !om.integer
  %2 = om.integer.mul %x, %c0 : !om.integer
  %3 = om.integer.shl %c1, %x : !om.integer
  "test.sink"(%0, %1, %2, %3) : (!om.integer, !om.integer, !om.integer, !om.integer) -> ()
}) : () -> ()

// Bitwise operations on two constants keep the type of the left constant.
// CHECK-LABEL: "test.bitwise"
// CHECK-DAG: %[[AND:.+]] = om.constant 1 : i8
// CHECK-DAG: %[[OR:.+]] = om.constant 7 : si8
// CHECK-DAG: %[[XOR:.+]] = om.constant 6 : i8
// CHECK: "test.sink"(%[[AND]], %[[OR]], %[[XOR]])
"test.bitwise"() ({
  %c5 = om.constant 5 : i8
  %c3 = om.constant 3 : i8
  %s5 = om.constant 5 : si8
  %s3 = om.constant 3 : si8
  %0 = om.integer.and %c5, %c3 : i8
  %1 = om.integer.or %s5, %s3 : si8
  %2 = om.integer.xor %c5, %c3 : i8
  "test.sink"(%0, %1, %2) : (i8, si8, i8) -> ()
}) : () -> ()

// Identities with one constant operand.
// CHECK-LABEL: "test.bitwise_identities"
// CHECK-DAG: %[[ZERO:.+]] = om.constant 0 : i8
// CHECK-DAG: %[[ONES:.+]] = om.constant -1 : i4
// CHECK-DAG: %[[X:.+]] = "test.src"() : () -> i8
// CHECK-DAG: %[[Y:.+]] = "test.src"() : () -> i4
// CHECK: %[[XSELF:.+]] = om.integer.xor %[[X]], %[[X]] : i8
// CHECK: %[[ASELF:.+]] = om.integer.and %[[X]], %[[X]] : i8
// CHECK: "test.sink"(%[[ZERO]], %[[ZERO]], %[[X]], %[[X]], %[[ONES]], %[[Y]], %[[X]], %[[X]], %[[XSELF]], %[[ASELF]])
"test.bitwise_identities"() ({
  %x = "test.src"() : () -> i8
  %y = "test.src"() : () -> i4
  %zero = om.constant 0 : i8
  %ones = om.constant -1 : i8
  %ones4 = om.constant -1 : i4
  %zero4 = om.constant 0 : i4
  %0 = om.integer.and %x, %zero : i8
  %1 = om.integer.and %zero, %x : i8
  %2 = om.integer.and %ones, %x : i8
  %3 = om.integer.and %x, %ones : i8
  %4 = om.integer.or %y, %ones4 : i4
  %5 = om.integer.or %zero4, %y : i4
  %6 = om.integer.xor %zero, %x : i8
  %7 = om.integer.xor %x, %zero : i8
  %8 = om.integer.xor %x, %x : i8
  %9 = om.integer.and %x, %x : i8
  "test.sink"(%0, %1, %2, %3, %4, %5, %6, %7, %8, %9) : (i8, i8, i8, i8, i4, i4, i8, i8, i8, i8) -> ()
}) : () -> ()

// A 0-bit constant is both zero and all ones; the first identity wins.
// CHECK-LABEL: "test.zero_width"
// CHECK: %[[C:.+]] = om.constant 0 : i0
// CHECK: %[[X:.+]] = "test.src"
// CHECK: %[[XOR:.+]] = om.integer.xor %[[X]], %[[X]] : i0
// CHECK: "test.sink"(%[[C]], %[[C]], %[[X]], %[[XOR]])
"test.zero_width"() ({
  %x = "test.src"() : () -> i0
  %c = om.constant 0 : i0
  %0 = om.integer.and %x, %c : i0
  %1 = om.integer.or %c, %x : i0
  %2 = om.integer.xor %x, %c : i0
  %3 = om.integer.xor %x, %x : i0
  "test.sink"(%0, %1, %2, %3) : (i0, i0, i0, i0) -> ()
}) : () -> ()

// In a graph region an operation may use its own result; an identity that
// would forward it does not apply.
// CHECK-LABEL: "test.self_use"
// CHECK: %[[AND:.+]] = om.integer.and %[[AND]], %{{.+}} : i8
// CHECK: %[[OR:.+]] = om.integer.or %[[OR]], %{{.+}} : i8
// CHECK: "test.sink"(%[[AND]], %[[OR]])
"test.self_use"() ({
  %ones = om.constant -1 : i8
  %zero = om.constant 0 : i8
  %0 = om.integer.and %ones, %0 : i8
  %1 = om.integer.or %1, %zero : i8
  "test.sink"(%0, %1) : (i8, i8) -> ()
}) : () -> ()

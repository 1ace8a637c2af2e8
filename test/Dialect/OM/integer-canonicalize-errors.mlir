// RUN: not om-opt --allow-unregistered-dialect --canonicalize %s 2>&1 | FileCheck %s
// RUN: not om-opt --allow-unregistered-dialect --canonicalize %s 2>&1 >/dev/null \
// RUN:   | FileCheck %s --check-prefix=WIDE

// Bad shift amounts are reported on the operation, which stays unfolded. The
// driver may try the fold more than once, so each error may repeat.

// CHECK-DAG: error: 'om.integer.shr' op shift amount must be non-negative
// CHECK-DAG: error: 'om.integer.shl' op shift amount must be non-negative
// CHECK-DAG: error: 'om.integer.shl' op shift amount must be representable in 64 bits
// CHECK-DAG: error: 'om.integer.shr' op shift amount must be representable in 64 bits
// A left shift whose result would exceed the widest integer attribute fails
// instead of allocating it.
// CHECK-DAG: error: 'om.integer.shl' op shift amount too large: the result would be wider than 16777215 bits

// CHECK-LABEL: "test.bad_shifts"
// CHECK: %[[SHR_NEG:.+]] = om.integer.shr
// CHECK: %[[SHL_NEG:.+]] = om.integer.shl
// CHECK: %[[SHL_BIG:.+]] = om.integer.shl
// CHECK: %[[SHR_BIG:.+]] = om.integer.shr
// CHECK: %[[SHL_WIDE:.+]] = om.integer.shl
// CHECK: "test.sink"(%[[SHR_NEG]], %[[SHL_NEG]], %[[SHL_BIG]], %[[SHR_BIG]], %[[SHL_WIDE]], %[[SHR_WIDE:.+]])
// A right shift by the same amount is fine: it saturates at the width.
// CHECK-NOT: om.integer.shr
"test.bad_shifts"() ({
  %x = om.constant #om.integer<-16 : si8> : !om.integer
  %neg = om.constant #om.integer<-1 : si64> : !om.integer
  %big = om.constant #om.integer<1180591620717411303424 : si72> : !om.integer
  %wide = om.constant #om.integer<16777210 : si64> : !om.integer
  %0 = om.integer.shr %x, %neg : !om.integer
  %1 = om.integer.shl %x, %neg : !om.integer
  %2 = om.integer.shl %x, %big : !om.integer
  %3 = om.integer.shr %x, %big : !om.integer
  %4 = om.integer.shl %x, %wide : !om.integer
  %5 = om.integer.shr %x, %wide : !om.integer
  "test.sink"(%0, %1, %2, %3, %4, %5) : (!om.integer, !om.integer, !om.integer, !om.integer, !om.integer, !om.integer) -> ()
}) : () -> ()

// Operands wider than the fold bound still have their amounts checked first.
// CHECK-LABEL: "test.wide_bad_shifts"
// CHECK: om.integer.shl
// CHECK: om.integer.shr
"test.wide_bad_shifts"() ({
  %x = om.constant #om.integer<1 : si8192> : !om.integer
  %neg = om.constant #om.integer<-1 : si64> : !om.integer
  %big = om.constant #om.integer<1180591620717411303424 : si72> : !om.integer
  // WIDE-DAG: :[[@LINE+1]]:8: error: 'om.integer.shl' op shift amount must be non-negative
  %0 = om.integer.shl %x, %neg : !om.integer
  // WIDE-DAG: :[[@LINE+1]]:8: error: 'om.integer.shr' op shift amount must be representable in 64 bits
  %1 = om.integer.shr %x, %big : !om.integer
  "test.sink"(%0, %1) : (!om.integer, !om.integer) -> ()
}) : () -> ()

// An error reported while folding makes om-opt fail, and the output is still
// written, to stdout or to the output file.
// RUN: not om-opt --allow-unregistered-dialect --canonicalize %s 2>&1 \
// RUN:   | FileCheck %s
// RUN: not om-opt --allow-unregistered-dialect --canonicalize %s -o %t 2>/dev/null
// RUN: FileCheck %s --check-prefix=OUT < %t
// With -verify-diagnostics an expected error is no failure.
// RUN: om-opt --allow-unregistered-dialect --canonicalize %s \
// RUN:   -verify-diagnostics -o /dev/null

// CHECK: error: 'om.integer.shl' op shift amount must be non-negative
// CHECK: "test.sink"
// OUT: %[[SHL:.+]] = om.integer.shl
// OUT: "test.sink"(%[[SHL]])
"test.shift"() ({
  %x = om.constant #om.integer<3 : si64> : !om.integer
  %neg = om.constant #om.integer<-1 : si64> : !om.integer
  // expected-error @below {{shift amount must be non-negative}}
  %0 = om.integer.shl %x, %neg : !om.integer
  "test.sink"(%0) : (!om.integer) -> ()
}) : () -> ()

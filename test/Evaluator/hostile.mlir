// A few lines of input that would double a value 40 times, or shift one by
// 16 million bits, stop at a size limit before the value is built, within a
// memory limit and a timeout.
// RUN: (%bounded om-eval %s --class=Top --split-input-file --verify-diagnostics; echo "exit $?") 2>&1 | FileCheck %s
// CHECK-NOT: error
// CHECK: exit 0
// RUN: (%bounded om-eval %s --class=Top --split-input-file > /dev/null; echo "exit $?") 2>&1 | FileCheck %s --check-prefix=STATUS
// STATUS: exit 1

// A string that doubles its length 40 times.
om.class @Top() -> (s: !om.string) {
  %s0 = om.constant "ab" : !om.string
  %s1 = om.string.concat %s0, %s0 : !om.string
  %s2 = om.string.concat %s1, %s1 : !om.string
  %s3 = om.string.concat %s2, %s2 : !om.string
  %s4 = om.string.concat %s3, %s3 : !om.string
  %s5 = om.string.concat %s4, %s4 : !om.string
  %s6 = om.string.concat %s5, %s5 : !om.string
  %s7 = om.string.concat %s6, %s6 : !om.string
  %s8 = om.string.concat %s7, %s7 : !om.string
  %s9 = om.string.concat %s8, %s8 : !om.string
  %s10 = om.string.concat %s9, %s9 : !om.string
  %s11 = om.string.concat %s10, %s10 : !om.string
  %s12 = om.string.concat %s11, %s11 : !om.string
  %s13 = om.string.concat %s12, %s12 : !om.string
  %s14 = om.string.concat %s13, %s13 : !om.string
  %s15 = om.string.concat %s14, %s14 : !om.string
  %s16 = om.string.concat %s15, %s15 : !om.string
  %s17 = om.string.concat %s16, %s16 : !om.string
  %s18 = om.string.concat %s17, %s17 : !om.string
  %s19 = om.string.concat %s18, %s18 : !om.string
  %s20 = om.string.concat %s19, %s19 : !om.string
  %s21 = om.string.concat %s20, %s20 : !om.string
  %s22 = om.string.concat %s21, %s21 : !om.string
  %s23 = om.string.concat %s22, %s22 : !om.string
  %s24 = om.string.concat %s23, %s23 : !om.string
  %s25 = om.string.concat %s24, %s24 : !om.string
  // expected-error @below {{string of 134217728 bytes exceeds the limit of 67108864 bytes}}
  %s26 = om.string.concat %s25, %s25 : !om.string
  %s27 = om.string.concat %s26, %s26 : !om.string
  %s28 = om.string.concat %s27, %s27 : !om.string
  %s29 = om.string.concat %s28, %s28 : !om.string
  %s30 = om.string.concat %s29, %s29 : !om.string
  %s31 = om.string.concat %s30, %s30 : !om.string
  %s32 = om.string.concat %s31, %s31 : !om.string
  %s33 = om.string.concat %s32, %s32 : !om.string
  %s34 = om.string.concat %s33, %s33 : !om.string
  %s35 = om.string.concat %s34, %s34 : !om.string
  %s36 = om.string.concat %s35, %s35 : !om.string
  %s37 = om.string.concat %s36, %s36 : !om.string
  %s38 = om.string.concat %s37, %s37 : !om.string
  %s39 = om.string.concat %s38, %s38 : !om.string
  %s40 = om.string.concat %s39, %s39 : !om.string
  om.class.fields %s40 : !om.string
}

// -----

// A list that doubles its length 40 times: it shares its halves, and stops
// at the limit of elements.
om.class @Top() -> (l: !om.list<!om.integer>) {
  %c = om.constant #om.integer<1 : si64> : !om.integer
  %l0 = om.list_create %c, %c : !om.integer
  %l1 = om.list_concat %l0, %l0 : <!om.integer>
  %l2 = om.list_concat %l1, %l1 : <!om.integer>
  %l3 = om.list_concat %l2, %l2 : <!om.integer>
  %l4 = om.list_concat %l3, %l3 : <!om.integer>
  %l5 = om.list_concat %l4, %l4 : <!om.integer>
  %l6 = om.list_concat %l5, %l5 : <!om.integer>
  %l7 = om.list_concat %l6, %l6 : <!om.integer>
  %l8 = om.list_concat %l7, %l7 : <!om.integer>
  %l9 = om.list_concat %l8, %l8 : <!om.integer>
  %l10 = om.list_concat %l9, %l9 : <!om.integer>
  %l11 = om.list_concat %l10, %l10 : <!om.integer>
  %l12 = om.list_concat %l11, %l11 : <!om.integer>
  %l13 = om.list_concat %l12, %l12 : <!om.integer>
  %l14 = om.list_concat %l13, %l13 : <!om.integer>
  %l15 = om.list_concat %l14, %l14 : <!om.integer>
  %l16 = om.list_concat %l15, %l15 : <!om.integer>
  %l17 = om.list_concat %l16, %l16 : <!om.integer>
  %l18 = om.list_concat %l17, %l17 : <!om.integer>
  %l19 = om.list_concat %l18, %l18 : <!om.integer>
  %l20 = om.list_concat %l19, %l19 : <!om.integer>
  %l21 = om.list_concat %l20, %l20 : <!om.integer>
  %l22 = om.list_concat %l21, %l21 : <!om.integer>
  %l23 = om.list_concat %l22, %l22 : <!om.integer>
  %l24 = om.list_concat %l23, %l23 : <!om.integer>
  %l25 = om.list_concat %l24, %l24 : <!om.integer>
  %l26 = om.list_concat %l25, %l25 : <!om.integer>
  // expected-error @below {{list of 268435456 elements exceeds the limit of 134217728 elements}}
  %l27 = om.list_concat %l26, %l26 : <!om.integer>
  %l28 = om.list_concat %l27, %l27 : <!om.integer>
  %l29 = om.list_concat %l28, %l28 : <!om.integer>
  %l30 = om.list_concat %l29, %l29 : <!om.integer>
  %l31 = om.list_concat %l30, %l30 : <!om.integer>
  %l32 = om.list_concat %l31, %l31 : <!om.integer>
  %l33 = om.list_concat %l32, %l32 : <!om.integer>
  %l34 = om.list_concat %l33, %l33 : <!om.integer>
  %l35 = om.list_concat %l34, %l34 : <!om.integer>
  %l36 = om.list_concat %l35, %l35 : <!om.integer>
  %l37 = om.list_concat %l36, %l36 : <!om.integer>
  %l38 = om.list_concat %l37, %l37 : <!om.integer>
  %l39 = om.list_concat %l38, %l38 : <!om.integer>
  %l40 = om.list_concat %l39, %l39 : <!om.integer>
  om.class.fields %l40 : !om.list<!om.integer>
}

// -----

// A shift by 16 million is refused before the integer is built.
om.class @Top() -> (x: !om.integer) {
  %one = om.constant #om.integer<1 : si64> : !om.integer
  %big = om.constant #om.integer<16000000 : si64> : !om.integer
  // expected-error @below {{integer of 16000064 bits exceeds the limit of 65536 bits}}
  %x = om.integer.shl %one, %big : !om.integer
  om.class.fields %x : !om.integer
}

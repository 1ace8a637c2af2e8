// Where the parallel loader splits the text and where it leaves it to the
// serial parse; every case also compares both loaders' results.
// RUN: om-load-check %s --split-input-file --report | FileCheck %s

// CHECK: (chunk 0): parallel, 3 chunks
!int = !om.integer
#one = #om.integer<1 : si64>
#unused = #om.integer<2 : si64>
module attributes {om.note = "a { brace"} {
  // A comment with a } brace.
  om.class @A(%x: !int) -> (s: !om.string) { %0 = om.constant "}{ \" //" : !om.string
    om.class.fields %0 : !om.string
  }
  om.class @B() -> (a: !om.class.type<@A>) {
    %0 = om.constant #om.integer<1 : si64> : !int
    %1 = om.object @A(%0) : (!int) -> !om.class.type<@A>
    om.class.fields %1 : !om.class.type<@A>
  } om.class @C() -> () {
    om.class.fields
  }
  om.class
    @D() -> () {
    om.class.fields
  }
} loc(#loc)
#loc = loc("elsewhere.mlir":1:1)

// -----

// CHECK: (chunk 1): parallel, 2 chunks
om.class.extern @E(%x: !om.integer) -> (a: !om.integer) {} loc(#loc1)
om.class.extern @F() -> () {} loc(#loc1)
#loc1 = loc("f.mlir":4:5)

// -----

// CHECK: (chunk 2): parallel, 2 chunks
module @named {
  om.class.extern @G() -> () {}
  om.class.extern @H() -> () {}
}

// -----

// Errors: in a chunk, in verification.
// CHECK: (chunk 3): serial, a chunk did not parse
module {
  om.class.extern @I() -> () {}
  om.class.extern @J(%x !om.integer) -> ()
}

// -----

// CHECK: (chunk 4): serial, the module did not verify
module {
  om.class.extern @K() -> () {}
  om.class @L() -> (k: !om.class.type<@K>) {
    %0 = om.object @Missing() : () -> !om.class.type<@K>
    om.class.fields %0 : !om.class.type<@K>
  }
}

// -----

// CHECK: (chunk 5): serial, file metadata
om.class.extern @M() -> () {}
om.class.extern @N() -> () {}
{-#
  dialect_resources: {}
#-}

// -----

// CHECK: (chunk 6): serial, a value defined at module level
%0 = "om.constant"() <{value = #om.integer<1 : si64>}> : () -> !om.integer
om.class.extern @O() -> () {}

// -----

// CHECK: (chunk 7): serial, operations after the module
module {
  om.class.extern @P() -> () {}
  om.class.extern @Q() -> () {}
}
om.class.extern @R() -> () {}

// -----

// CHECK: (chunk 8): serial, fewer than two operations
module {
  om.class.extern @S() -> () {}
}

// -----

// CHECK: (chunk 9): serial, unterminated module
module {
  om.class.extern @T() -> () {}
  om.class.extern @U() -> () {}

// CHECK: checked 10 inputs, 3 parsed in parallel: no difference

// The parallel loader verifies the module's operations apart and checks
// what the module's own verification checks of them; whatever fails leaves
// the text to the serial parse. Every case also compares both loaders.
// RUN: om-load-check %s --split-input-file --report | FileCheck %s

// CHECK: (chunk 0): parallel, 4 chunks
hw.hierpath private @p [@M::@x]
hw.module @M {
}
om.class @A(%x: !om.integer) -> (x: !om.integer) {
  om.class.fields %x : !om.integer
}
om.class @B() -> (a: !om.class.type<@A>, p: !om.path) {
  %0 = om.constant #om.integer<1 : si64> : !om.integer
  %1 = om.object @A(%0) : (!om.integer) -> !om.class.type<@A>
  %2 = om.path_empty
  om.class.fields %1, %2 : !om.class.type<@A>, !om.path
}

// -----

// A symbol defined twice, in different chunks.
// CHECK: (chunk 1): serial, the module did not verify
om.class @A() -> () {
  om.class.fields
}
om.class @A() -> () {
  om.class.fields
}

// -----

// A use of a class that is not there.
// CHECK: (chunk 2): serial, the module did not verify
om.class @A() -> () {
  om.class.fields
}
om.class @B() -> (a: !om.class.type<@Z>) {
  %0 = om.object @Z() : () -> !om.class.type<@Z>
  om.class.fields %0 : !om.class.type<@Z>
}

// -----

// An operation inside a class that does not verify.
// CHECK: (chunk 3): serial, the module did not verify
om.class @A() -> () {
  om.class.fields
}
om.class @B() -> (x: !om.integer) {
  %0 = om.constant #om.integer<1 : si64> : !om.integer
  om.class.fields %0 : !om.integer
  %1 = om.constant #om.integer<2 : si64> : !om.integer
}

// -----

// A top-level operation that is not isolated and does not verify.
// CHECK: (chunk 4): serial, the module did not verify
om.class @A() -> () {
  om.class.fields
}
"hw.hierpath"() <{sym_name = "p", namepath = [1]}> : () -> ()

// -----

// The module's attributes, verified with the whole module.
// CHECK: (chunk 5): parallel, 2 chunks
module attributes {om.note = "n"} {
  om.class @A() -> () {
    om.class.fields
  }
  om.class @B() -> () {
    om.class.fields
  }
}

// CHECK: checked 6 inputs
// CHECK-SAME: no difference

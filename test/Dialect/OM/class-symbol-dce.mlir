// RUN: om-opt %s --symbol-dce -allow-unregistered-dialect | FileCheck %s

// Private classes named only in value types have no symbol uses that MLIR
// can see, yet the IR needs them: dead-symbol removal keeps every class, and
// the result still verifies.

// A parameter type, read through om.object.field.
// CHECK: om.class private @Param()  -> (x: i1)
om.class private @Param() -> (x: i1) {
  %x = "test.value"() : () -> i1
  om.class.fields %x : i1
}

// A result type, checked by om.unknown.
// CHECK: om.class.extern private @Result()
om.class.extern private @Result() {}

// An operand type only.
// CHECK: om.class.extern private @Operand()
om.class.extern private @Operand() {}

// CHECK: om.class @User(%p: !om.class.type<@Param>)
om.class @User(%p: !om.class.type<@Param>) -> (x: i1) {
  %x = om.object.field %p["x"] : (!om.class.type<@Param>) -> i1
  %r = om.unknown : !om.class.type<@Result>
  %o = "test.value"() : () -> !om.class.type<@Operand>
  "test.sink"(%o) : (!om.class.type<@Operand>) -> ()
  om.class.fields %x : i1
}

// A private class that nothing names is kept as well.
// CHECK: om.class private @Unused()
om.class private @Unused() {
  om.class.fields
}

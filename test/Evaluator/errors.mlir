// Errors of evaluation, each at its location; om-eval exits 1 on any.
// RUN: om-eval %s --class=Top --split-input-file --verify-diagnostics --allow-unknown > /dev/null
// RUN: not om-eval %s --class=Top --split-input-file --allow-unknown > /dev/null

// Every failed assertion is reported, in the instantiated class and in its
// objects; a true or unknown condition is not.
om.class @Part(%ok: i1) -> () {
  // expected-error @below {{Top.<Part>: assertion failed: part is broken}}
  om.property_assert %ok, "part is broken" : i1
  om.class.fields
}
om.class @Top(%u: i1) -> () {
  %t = om.constant true
  %f = om.constant false
  // expected-error @below {{Top: assertion failed: top is broken}}
  om.property_assert %f, "top is broken" : i1
  om.property_assert %t, "never" : i1
  om.property_assert %u, "unknown is not checked" : i1
  // expected-note @below {{in object Top.<Part> of class Part}}
  %p = om.object @Part(%f) : (i1) -> !om.class.type<@Part>
  %q = om.object @Part(%t) : (i1) -> !om.class.type<@Part>
  om.class.fields
}

// -----

// A value that depends on itself without an object in between.
om.class @Top(%a: !om.integer) -> (x: !om.integer) {
  %0 = om.integer.add %1, %a : !om.integer
  // expected-error @below {{evaluation cycle: the value depends on itself: om.integer.mul -> field x -> om.integer.mul}}
  %1 = om.integer.mul %0, %a : !om.integer
  om.class.fields %0 : !om.integer
}

// -----

// Two objects whose fields read each other's.
om.class @A(%b: !om.class.type<@B>) -> (x: !om.integer) {
  %x = om.object.field %b["y"] : (!om.class.type<@B>) -> !om.integer
  om.class.fields %x : !om.integer
}
om.class @B(%a: !om.class.type<@A>) -> (y: !om.integer) {
  // expected-error @below {{Top.<B>: evaluation cycle: the value depends on itself: field y -> field x of Top.a -> field y}}
  %y = om.object.field %a["x"] : (!om.class.type<@A>) -> !om.integer
  om.class.fields %y : !om.integer
}
om.class @Top() -> (a: !om.class.type<@A>) {
  %a = om.object @A(%b) : (!om.class.type<@B>) -> !om.class.type<@A>
  // expected-note @below {{in object Top.<B> of class B}}
  %b = om.object @B(%a) : (!om.class.type<@A>) -> !om.class.type<@B>
  om.class.fields %a : !om.class.type<@A>
}

// -----

// A field read computes what the field needs at once, in its object: that
// error comes before the one of an operation earlier in the object's body
// that the field does not need.
om.class @Child(%a: !om.integer) -> (v: !om.integer) {
  %m1 = om.constant #om.integer<-1 : si64> : !om.integer
  %unused = om.integer.shr %a, %m1 : !om.integer
  // expected-error @below {{Top.c: 'om.integer.shl' op shift amount must be non-negative}}
  %v = om.integer.shl %a, %m1 : !om.integer
  om.class.fields %v : !om.integer
}
om.class @Top() -> (x: !om.integer, c: !om.class.type<@Child>) {
  %one = om.constant #om.integer<1 : si64> : !om.integer
  // expected-note @below {{in object Top.c of class Child}}
  %c = om.object @Child(%one) : (!om.integer) -> !om.class.type<@Child>
  %x = om.object.field %c["v"] : (!om.class.type<@Child>) -> !om.integer
  om.class.fields %x, %c : !om.integer, !om.class.type<@Child>
}

// -----

// Read before its definition, an object's field needs the object's actual
// parameter, computed in the creating object ahead of the operations before
// it.
om.class @Child(%a: !om.integer) -> (v: !om.integer) {
  %one = om.constant #om.integer<1 : si64> : !om.integer
  %v = om.integer.add %a, %one : !om.integer
  om.class.fields %v : !om.integer
}
om.class @Top() -> (x: !om.integer, c: !om.class.type<@Child>) {
  %x = om.object.field %c["v"] : (!om.class.type<@Child>) -> !om.integer
  %c = om.object @Child(%p) : (!om.integer) -> !om.class.type<@Child>
  %one = om.constant #om.integer<1 : si64> : !om.integer
  %m1 = om.constant #om.integer<-1 : si64> : !om.integer
  %early = om.integer.shr %one, %m1 : !om.integer
  // expected-error @below {{Top: 'om.integer.shl' op shift amount must be non-negative}}
  %p = om.integer.shl %one, %m1 : !om.integer
  om.class.fields %x, %c : !om.integer, !om.class.type<@Child>
}

// -----

// Shift errors are the dialect's own.
om.class @Top() -> (x: !om.integer) {
  %one = om.constant #om.integer<1 : si64> : !om.integer
  %m1 = om.constant #om.integer<-1 : si64> : !om.integer
  // expected-error @below {{'om.integer.shl' op shift amount must be non-negative}}
  %x = om.integer.shl %one, %m1 : !om.integer
  om.class.fields %x : !om.integer
}

// -----

// An external class has no body to evaluate.
om.class.extern @E() -> () {}
om.class @Top() -> () {
  // expected-error @below {{cannot instantiate external class 'E'}}
  %e = om.object @E() : () -> !om.class.type<@E>
  om.class.fields
}

// -----

// Constants the evaluator has no value for.
om.class @Top() -> (x: f32) {
  // expected-error @below {{cannot evaluate a constant of type 'f32'}}
  %x = om.constant 1.0 : f32
  om.class.fields %x : f32
}

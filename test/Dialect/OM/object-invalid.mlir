// RUN: om-opt %s -split-input-file -verify-diagnostics

// The names are compared before any lookup, so neither class needs to exist.
om.class @A(%x: !om.integer) {
  // expected-error @below {{'om.object' op result type ("B") does not match referred to class ("Missing")}}
  %o = om.object @Missing(%x) : (!om.integer) -> !om.class.type<@B>
  om.class.fields
}

// -----

om.class @A(%x: !om.integer) {
  // expected-error @below {{'om.elaborated_object' op result type ("B") does not match referred to class ("A")}}
  %o = om.elaborated_object @A(%x) : (!om.integer) -> !om.class.type<@B>
  om.class.fields
}

// -----

om.class @A(%x: !om.integer) {
  // expected-error @below {{'om.object' op refers to non-existant class ("Missing")}}
  %o = om.object @Missing(%x) : (!om.integer) -> !om.class.type<@Missing>
  om.class.fields
}

// -----

hw.module @M {}
om.class @A(%x: !om.integer) {
  // expected-error @below {{'om.object' op refers to non-existant class ("M")}}
  %o = om.object @M(%x) : (!om.integer) -> !om.class.type<@M>
  om.class.fields
}

// -----

hw.module @M {}
om.class @A() {
  // expected-error @below {{'om.elaborated_object' op refers to non-existant class ("M")}}
  %o = om.elaborated_object @M() : () -> !om.class.type<@M>
  om.class.fields
}

// -----

// Classes are looked up in the nearest symbol table only.
module {
  om.class @Hidden() {
    om.class.fields
  }
}
om.class @A() {
  // expected-error @below {{'om.object' op refers to non-existant class ("Hidden")}}
  %o = om.object @Hidden() : () -> !om.class.type<@Hidden>
  om.class.fields
}

// -----

// expected-note @below {{formal parameters: <block argument> of type '!om.integer' at index: 0, <block argument> of type '!om.string' at index: 1}}
om.class @W(%a: !om.integer, %b: !om.string) {
  om.class.fields
}
om.class @A(%x: !om.integer, %y: !om.string) {
  // expected-error @below {{'om.object' op actual parameter list doesn't match formal parameter list}}
  // expected-note @below {{actual parameters: <block argument> of type '!om.integer' at index: 0, <block argument> of type '!om.string' at index: 1, <block argument> of type '!om.integer' at index: 0}}
  %o = om.object @W(%x, %y, %x) : (!om.integer, !om.string, !om.integer) -> !om.class.type<@W>
  om.class.fields
}

// -----

// expected-note @below {{formal parameters: <block argument> of type '!om.integer' at index: 0}}
om.class.extern @W(%a: !om.integer) {}
om.class @A() {
  // expected-error @below {{'om.object' op actual parameter list doesn't match formal parameter list}}
  // expected-note @below {{actual parameters: }}
  %o = om.object @W() : () -> !om.class.type<@W>
  om.class.fields
}

// -----

om.class @W(%a: !om.integer, %b: !om.string) {
  om.class.fields
}
om.class @A(%x: !om.integer, %y: !om.string) {
  // expected-error @below {{'om.object' op actual parameter type ('!om.integer') doesn't match formal parameter type ('!om.string')}}
  %o = om.object @W(%x, %x) : (!om.integer, !om.integer) -> !om.class.type<@W>
  om.class.fields
}

// -----

om.class.extern @W() -> (a: !om.integer, b: !om.string) {}
om.class @A(%x: !om.integer) {
  // expected-error @below {{'om.elaborated_object' op field value list doesn't match class field list, expected 2 values but got 1}}
  %o = om.elaborated_object @W(%x) : (!om.integer) -> !om.class.type<@W>
  om.class.fields
}

// -----

om.class @W(%a: !om.integer, %b: !om.string) -> (a: !om.integer, b: !om.string) {
  om.class.fields %a, %b : !om.integer, !om.string
}
om.class @A(%x: !om.integer) {
  // expected-error @below {{'om.elaborated_object' op field value type for "b" ('!om.integer') doesn't match class field type ('!om.string')}}
  %o = om.elaborated_object @W(%x, %x) : (!om.integer, !om.integer) -> !om.class.type<@W>
  om.class.fields
}

// -----

// A field without a type entry matches no value.
"om.class.extern"() <{fieldNames = ["a", "b"], fieldTypes = {a = !om.integer}, formalParamNames = [], sym_name = "W"}> ({
^bb0:
}) : () -> ()
om.class @A(%x: !om.integer, %y: !om.string) {
  // expected-error @below {{'om.elaborated_object' op field value type for "b" ('!om.string') doesn't match class field type (<<NULL TYPE>>)}}
  %o = om.elaborated_object @W(%x, %y) : (!om.integer, !om.string) -> !om.class.type<@W>
  om.class.fields
}

// -----

om.class @A(%o: !om.class.type<@Missing>) {
  // expected-error @below {{'om.object.field' op class "Missing" was not found}}
  %s = om.object.field %o["size"] : (!om.class.type<@Missing>) -> !om.integer
  om.class.fields
}

// -----

hw.module @M {}
om.class @A(%o: !om.class.type<@M>) {
  // expected-error @below {{'om.object.field' op class "M" was not found}}
  %s = om.object.field %o["size"] : (!om.class.type<@M>) -> !om.integer
  om.class.fields
}

// -----

// expected-note @below {{class defined here}}
om.class.extern @W() -> (size: !om.integer) {}
om.class @A(%o: !om.class.type<@W>) {
  // expected-error @below {{'om.object.field' op referenced non-existent field "sz"}}
  %s = om.object.field %o["sz"] : (!om.class.type<@W>) -> !om.integer
  om.class.fields
}

// -----

om.class @W(%size: !om.integer) -> (size: !om.integer) {
  om.class.fields %size : !om.integer
}
om.class @A(%o: !om.class.type<@W>) {
  // expected-error @below {{'om.object.field' op expected type '!om.string', but accessed field has type '!om.integer'}}
  %s = om.object.field %o["size"] : (!om.class.type<@W>) -> !om.string
  om.class.fields
}

// -----

om.class @A(%x: !om.integer) {
  // expected-error @below {{'om.object' op result #0 must be A type that represents a reference to a Class., but got '!om.integer'}}
  %o = om.object @A(%x) : (!om.integer) -> !om.integer
  om.class.fields
}

// -----

om.class @A(%x: !om.integer) {
  // expected-error @below {{'om.elaborated_object' op requires attribute 'className'}}
  %o = "om.elaborated_object"(%x) : (!om.integer) -> !om.class.type<@A>
  om.class.fields
}

// -----

om.class @A(%x: !om.integer) {
  // expected-error @below {{'om.object.field' op operand #0 must be A type that represents a reference to a Class., but got '!om.integer'}}
  %s = "om.object.field"(%x) <{field = "x"}> : (!om.integer) -> !om.integer
  om.class.fields
}

// -----

om.class @A(%x: !om.integer) {
  // expected-error @below {{invalid kind of attribute specified}}
  %o = om.object "A"(%x) : (!om.integer) -> !om.class.type<@A>
  om.class.fields
}

// -----

om.class @A(%x: !om.integer) {
  // expected-error @below {{invalid kind of attribute specified}}
  %o = om.elaborated_object @A::@B(%x) : (!om.integer) -> !om.class.type<@A>
  om.class.fields
}

// -----

om.class @A(%x: !om.integer) {
  // expected-error @below {{number of operands and types do not match: got 1 operands and 0 types}}
  %o = om.object @A(%x) : () -> !om.class.type<@A>
  om.class.fields
}

// -----

om.class @A(%x: !om.integer) {
  // expected-error @below {{'om.object' op attribute 'className' failed to satisfy constraint: flat symbol reference attribute}}
  %o = om.object @A(%x) {className = "A"} : (!om.integer) -> !om.class.type<@A>
  om.class.fields
}

// -----

om.class @A(%o: !om.class.type<@A>) {
  // expected-error @below {{invalid kind of attribute specified}}
  %s = om.object.field %o[@size] : (!om.class.type<@A>) -> !om.string
  om.class.fields
}

// -----

om.class @A(%o: !om.class.type<@A>) {
  // expected-error @below {{number of operands and types do not match: got 1 operands and 2 types}}
  %s = om.object.field %o["size"] : (!om.class.type<@A>, !om.integer) -> !om.string
  om.class.fields
}

// -----

om.class @A(%o: !om.class.type<@A>) {
  // expected-error @below {{'om.object.field' op attribute 'field' failed to satisfy constraint: string attribute}}
  %s = om.object.field %o["size"] {field = 1} : (!om.class.type<@A>) -> !om.string
  om.class.fields
}

// -----

om.class @A() {
  // expected-error @below {{Invalid attribute `className` in property conversion: @A::@B}}
  %o = "om.object"() <{className = @A::@B}> : () -> !om.class.type<@A>
  om.class.fields
}

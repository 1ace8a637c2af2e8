// RUN: om-opt %s -split-input-file -verify-diagnostics -allow-unregistered-dialect

// expected-error @+1 {{expected valid '@'-identifier for symbol name}}
om.class public () {
  om.class.fields
}

// -----

// expected-error @+1 {{expected valid keyword or string}}
om.class @A(%a: i1) -> (: i1) {
  om.class.fields %a : i1
}

// -----

// The second report is an error too, at the first occurrence.
// expected-error @+2 {{field "a" is defined twice}}
// expected-error @+1 {{previous definition is here}}
om.class @A(%a: i1, %b: i1) -> (a: i1, a: i1) {
  om.class.fields %a, %b : i1, i1
}

// -----

om.class @A() {
  // expected-error @+1 {{'om.class.fields' op attribute 'field_locs' failed to satisfy constraint: location array attribute}}
  om.class.fields {field_locs = [1 : i32]}
}

// -----

om.class @A() {
  // expected-error @+1 {{invalid kind of attribute specified}}
  om.class.fields field_locs({a = 1})
}

// -----

om.class @A(%a: i1, %b: i1) -> (a: i1, b: i1) {
  // expected-error @+1 {{number of operands and types do not match: got 2 operands and 1 types}}
  om.class.fields %a, %b : i1
}

// -----

// expected-error @+3 {{'om.class' op formal parameter name list doesn't match formal parameter value list}}
// expected-note @+2 {{formal parameter names: ["a", "b"]}}
// expected-note @+1 {{formal parameter values: <block argument> of type 'i1' at index: 0}}
"om.class"() <{fieldNames = [], fieldTypes = {}, formalParamNames = ["a", "b"], sym_name = "A"}> ({
^bb0(%arg0: i1):
  om.class.fields
}) : () -> ()

// -----

// Equal counts with other names pass.
"om.class"() <{fieldNames = [], fieldTypes = {}, formalParamNames = ["p"], sym_name = "A"}> ({
^bb0(%q: i1):
  om.class.fields
}) : () -> ()

// expected-error @+1 {{'om.class.extern' op external class body should be empty}}
om.class.extern @E(%a: i1) -> (x: i1) {
  "test.op"() : () -> ()
}

// -----

// The fields of an external class must be spellable in its header: string
// names, each given once, each with a type entry.
// expected-error @+1 {{'om.class.extern' op field name is not a StringAttr}}
"om.class.extern"() <{fieldNames = [1 : i32], fieldTypes = {}, formalParamNames = [], sym_name = "E"}> ({
^bb0:
}) : () -> ()

// -----

// expected-error @+1 {{'om.class.extern' op field "a" is defined twice}}
"om.class.extern"() <{fieldNames = ["a", "a"], fieldTypes = {a = i1}, formalParamNames = [], sym_name = "E"}> ({
^bb0:
}) : () -> ()

// -----

// expected-error @+1 {{'om.class.extern' op field "b" has no type}}
"om.class.extern"() <{fieldNames = ["a", "b"], fieldTypes = {a = i1}, formalParamNames = [], sym_name = "E"}> ({
^bb0:
}) : () -> ()

// -----

// expected-error @+1 {{'om.class.extern' op field "a" has no type}}
"om.class.extern"() <{fieldNames = ["a"], fieldTypes = {a = 1 : i32}, formalParamNames = [], sym_name = "E"}> ({
^bb0:
}) : () -> ()

// -----

// Every field type entry is the type of a field: the header has no place for
// any other.
// expected-error @+1 {{'om.class.extern' op fieldTypes entry "ghost" names no field}}
"om.class.extern"() <{fieldNames = ["a"], fieldTypes = {a = i1, ghost = i1}, formalParamNames = [], sym_name = "E"}> ({
^bb0:
}) : () -> ()

// -----

// expected-error @+1 {{'om.class.extern' op fieldTypes entry "ghost" is not a TypeAttr}}
"om.class.extern"() <{fieldNames = [], fieldTypes = {ghost = 1 : i32}, formalParamNames = [], sym_name = "E"}> ({
^bb0:
}) : () -> ()

// -----

// expected-error @+1 {{'om.class' op fieldTypes entry "ghost" names no field}}
"om.class"() <{fieldNames = ["a"], fieldTypes = {a = i1, ghost = !om.string}, formalParamNames = ["x"], sym_name = "A"}> ({
^bb0(%x: i1):
  om.class.fields %x : i1
}) : () -> ()

// -----

// expected-error @+1 {{'om.class' op fieldTypes entry "ghost" is not a TypeAttr}}
"om.class"() <{fieldNames = [], fieldTypes = {ghost = "t"}, formalParamNames = [], sym_name = "A"}> ({
  om.class.fields
}) : () -> ()

// -----

// expected-error @+1 {{'om.class' op field "a" is defined twice}}
"om.class"() <{fieldNames = ["a", "a"], fieldTypes = {a = i1}, formalParamNames = ["x"], sym_name = "A"}> ({
^bb0(%x: i1):
  om.class.fields %x, %x : i1, i1
}) : () -> ()

// -----

// The parameter check runs before the empty-body check.
// expected-error @+3 {{'om.class.extern' op formal parameter name list doesn't match formal parameter value list}}
// expected-note @+2 {{formal parameter names: []}}
// expected-note @+1 {{formal parameter values: <block argument> of type 'i1' at index: 0}}
"om.class.extern"() <{fieldNames = [], fieldTypes = {}, formalParamNames = [], sym_name = "E"}> ({
^bb0(%arg0: i1):
  "test.op"() : () -> ()
}) : () -> ()

// -----

// expected-error @+1 {{'om.class' op returns '2' fields, but its terminator returned '1' fields}}
om.class @A(%a: i1) -> (a: i1, b: i1) {
  // expected-note @+1 {{see terminator:}}
  om.class.fields %a : i1
}

// -----

// expected-error @+1 {{'om.class' op returns different field types than its terminator}}
om.class @A(%s: !om.string) -> (a: !om.integer) {
  // expected-note @+1 {{see terminator:}}
  om.class.fields %s : !om.string
}

// -----

// A field without a type entry.
// expected-error @+1 {{'om.class' op returns different field types than its terminator}}
"om.class"() <{fieldNames = ["a"], fieldTypes = {}, formalParamNames = ["x"], sym_name = "A"}> ({
^bb0(%x: i1):
  // expected-note @+1 {{see terminator:}}
  om.class.fields %x : i1
}) : () -> ()

// -----

// A field type entry that is not a type.
// expected-error @+1 {{'om.class' op returns different field types than its terminator}}
"om.class"() <{fieldNames = ["a"], fieldTypes = {a = 1 : i1}, formalParamNames = ["x"], sym_name = "A"}> ({
^bb0(%x: i1):
  // expected-note @+1 {{see terminator:}}
  om.class.fields %x : i1
}) : () -> ()

// -----

// expected-error @+1 {{'om.class' op field name is not a StringAttr}}
"om.class"() <{fieldNames = [1 : i32], fieldTypes = {}, formalParamNames = ["x"], sym_name = "A"}> ({
^bb0(%x: i1):
  om.class.fields %x : i1
}) : () -> ()

// -----

// expected-error @+1 {{'om.class' op expects a non-empty block}}
om.class @A() {
}

// -----

// expected-error @+1 {{'om.class' op region #0 ('body') failed to verify constraint: region with 1 blocks}}
"om.class"() <{fieldNames = [], fieldTypes = {}, formalParamNames = [], sym_name = "A"}> ({
}) : () -> ()

// -----

// expected-error @+1 {{'om.class' op expects region #0 to have 0 or 1 blocks}}
"om.class"() <{fieldNames = [], fieldTypes = {}, formalParamNames = [], sym_name = "A"}> ({
  om.class.fields
^bb1:
  om.class.fields
}) : () -> ()

// -----

// Presence is checked in storage order: fieldNames before sym_name.
// expected-error @+1 {{'om.class' op requires attribute 'fieldNames'}}
"om.class"() <{fieldTypes = {}, formalParamNames = []}> ({
  om.class.fields
}) : () -> ()

// -----

// expected-error @+1 {{'om.class.extern' op requires attribute 'sym_name'}}
"om.class.extern"() <{fieldNames = [], fieldTypes = {}, formalParamNames = []}> ({
}) : () -> ()

// -----

// expected-error @+1 {{'om.class' op attribute 'formalParamNames' failed to satisfy constraint: string array attribute}}
"om.class"() <{fieldNames = [], fieldTypes = {}, formalParamNames = [1 : i32], sym_name = "A"}> ({
  om.class.fields
}) : () -> ()

// -----

// expected-error @+1 {{'om.class.extern' op attribute 'formalParamNames' failed to satisfy constraint: string array attribute}}
"om.class.extern"() <{fieldNames = [], fieldTypes = {}, formalParamNames = [1 : i32], sym_name = "E"}> ({
}) : () -> ()

// -----

// expected-error @+2 {{'om.class' op expects regions to end with 'om.class.fields', found 'test.term'}}
// expected-note @+1 {{in custom textual format, the absence of terminator implies 'om.class.fields'}}
om.class @A() {
  "test.term"() : () -> ()
}

// -----

om.class @Outer() {
  // expected-error @+1 {{'om.class' op symbol's parent must have the SymbolTable trait}}
  om.class @Inner() {
    om.class.fields
  }
  om.class.fields
}

// -----

// expected-error @+1 {{'om.class.fields' op expects parent op 'om.class'}}
om.class.fields

// -----

om.class @A(%a: i1, %b: i1) -> (a: i1, b: i1) {
  // expected-error @+1 {{'om.class.fields' op size of field_locs (1) does not match number of fields (2)}}
  om.class.fields %a, %b : i1, i1 field_locs([loc("a":1:1)])
}

// -----

om.class @A() {
  // expected-error @+1 {{'om.class.fields' op attribute 'field_locs' failed to satisfy constraint: location array attribute}}
  "om.class.fields"() <{field_locs = [1 : i32]}> : () -> ()
}

// -----

// The class's own checks come before those of its body.
// expected-error @+3 {{'om.class' op formal parameter name list doesn't match formal parameter value list}}
// expected-note @+2 {{formal parameter names: ["a"]}}
// expected-note @+1 {{formal parameter values: }}
"om.class"() <{fieldNames = [], fieldTypes = {}, formalParamNames = ["a"], sym_name = "A"}> ({
  om.class.fields field_locs([loc("a":1:1)])
}) : () -> ()

// -----

om.class @A() {
  // expected-error @+1 {{'om.class.fields' op must be the last operation in the parent block}}
  om.class.fields
  om.class.fields
}

// -----

// expected-error @+1 {{'om.class' op visibility expected to be one of ["public", "private", "nested"], but got "bogus"}}
om.class @A() attributes {sym_visibility = "bogus"} {
  om.class.fields
}

// RUN: om-opt %s -split-input-file -verify-diagnostics

// expected-error @+1 {{invalid properties [1 : i32] for op om.class: expected DictionaryAttr to set properties}}
"om.class"() <[1 : i32]> ({
  om.class.fields
}) : () -> ()

// -----

// expected-error @+1 {{Invalid attribute `fieldTypes` in property conversion: []}}
"om.class"() <{fieldNames = [], fieldTypes = [], formalParamNames = [], sym_name = "A"}> ({
  om.class.fields
}) : () -> ()

// -----

// expected-error @+1 {{Invalid attribute `sym_name` in property conversion: @A}}
"om.class.extern"() <{fieldNames = [], fieldTypes = {}, formalParamNames = [], sym_name = @A}> ({
}) : () -> ()

// -----

om.class @A() {
  // expected-error @+1 {{Invalid attribute `field_locs` in property conversion: "x"}}
  "om.class.fields"() <{field_locs = "x"}> : () -> ()
}

// -----

// Operations without properties reject any properties, even none.
// expected-error @+1 {{invalid properties {} for op om.path_empty: this operation has empty properties}}
%0 = "om.path_empty"() <{}> : () -> !om.path

// -----

%c = om.constant "a" : !om.string
// expected-error @+1 {{invalid properties {x = 1 : i64} for op om.any_cast: this operation has empty properties}}
%0 = "om.any_cast"(%c) <{x = 1}> : (!om.string) -> !om.any

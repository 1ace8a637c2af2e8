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

// Property records read from bytecode are checked for the class of each
// attribute only; the element kinds are left to the verifier.
//
// RUN: split-file %s %t
// RUN: mlir-opt --allow-unregistered-dialect --emit-bytecode %t/class.mlir | not om-opt 2>&1 | FileCheck %s --check-prefix=CLASS
// RUN: om-opt --mlir-very-unsafe-disable-verifier-on-parsing --verify-each=false --emit-bytecode %t/params.mlir | not om-opt 2>&1 | FileCheck %s --check-prefix=PARAMS

// Written without the om dialect, the record is one dictionary, where the
// first property, fieldNames, is expected.
// CLASS: error: expected mlir::ArrayAttr, but got: {fieldNames = [], fieldTypes = {}, formalParamNames = [], sym_name = "A"}

// PARAMS: error: 'om.class' op attribute 'formalParamNames' failed to satisfy constraint: string array attribute

//--- class.mlir
"om.class"() <{fieldNames = [], fieldTypes = {}, formalParamNames = [], sym_name = "A"}> ({
  "om.class.fields"() : () -> ()
}) : () -> ()

//--- params.mlir
"om.class"() <{fieldNames = [], fieldTypes = {}, formalParamNames = [1 : i32], sym_name = "A"}> ({
  om.class.fields
}) : () -> ()

// RUN: om-opt %s --mlir-print-op-generic | FileCheck %s
// RUN: om-opt %s --emit-bytecode | om-opt --mlir-print-op-generic | FileCheck %s

// Entries that are not properties are dropped; the record prints in storage
// order, and an absent field_locs gives no record at all.
// CHECK-LABEL: "om.class"() <{fieldNames = ["b", "a"], fieldTypes = {a = i1, b = i1}, formalParamNames = ["x"], sym_name = "A"}> ({
// CHECK: "om.class.fields"(%{{.*}}, %{{.*}}) : (i1, i1) -> ()
"om.class"() <{sym_name = "A", formalParamNames = ["x"], fieldNames = ["b", "a"], fieldTypes = {b = i1, a = i1}, sym_visibility = "private"}> ({
^bb0(%x: i1):
  "om.class.fields"(%x, %x) : (i1, i1) -> ()
}) : () -> ()

// Properties given as attributes in the custom form end up in the record.
// CHECK-LABEL: "om.class"() <{fieldNames = [], fieldTypes = {}, formalParamNames = [], sym_name = "B"}> ({
// CHECK: "om.class.fields"() <{field_locs = []}> : () -> ()
om.class @B() {
  om.class.fields {field_locs = []}
}

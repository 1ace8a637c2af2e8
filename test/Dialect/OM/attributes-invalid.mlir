// RUN: om-opt --allow-unregistered-dialect -split-input-file -verify-diagnostics %s

// expected-error @below {{unknown attribute `Ref` in dialect `om`}}
"test.op"() {a = #om.Ref<<@Top::@w>>} : () -> ()

// -----

// expected-error @below {{unknown attribute `int` in dialect `om`}}
"test.op"() {a = #om.int<1>} : () -> ()

// -----

// expected-error @below {{expected '<'}}
// expected-error @below {{failed to parse ReferenceAttr parameter 'innerRef' which is to be a `tessark::hw::InnerRefAttr`}}
"test.op"() {a = #om.ref<@Top>} : () -> ()

// -----

// expected-error @below {{invalid kind of attribute specified}}
// expected-error @below {{failed to parse ReferenceAttr parameter 'innerRef' which is to be a `tessark::hw::InnerRefAttr`}}
"test.op"() {a = #om.ref<#om.sym_ref<@A>>} : () -> ()

// -----

// expected-error @below {{invalid kind of attribute specified}}
// expected-error @below {{failed to parse OMSymbolRefAttr parameter 'ref' which is to be a `mlir::FlatSymbolRefAttr`}}
"test.op"() {a = #om.sym_ref<@A::@B>} : () -> ()

// -----

// expected-error @below {{integers must be signed}}
"test.op"() {a = #om.integer<1 : ui8>} : () -> ()

// -----

// expected-error @below {{invalid kind of attribute specified}}
// expected-error @below {{failed to parse OMIntegerAttr parameter 'value' which is to be a `mlir::IntegerAttr`}}
"test.op"() {a = #om.integer<"x">} : () -> ()

// -----

// expected-error @below {{an element of a list attribute must have a type '!om.any' but got '!om.string'}}
"test.op"() {a = #om.list<!om.any, ["a" : !om.string]>} : () -> ()

// -----

// Only the first bad element is reported.
// expected-error @below {{an element of a list attribute must be a typed attr but got []}}
"test.op"() {a = #om.list<!om.any, [[], {}]>} : () -> ()

// -----

// expected-error @below {{expected ','}}
"test.op"() {a = #om.list<!om.any [1]>} : () -> ()

// -----

// expected-error @below {{expected non-function type}}
// expected-error @below {{failed to parse OMListAttr parameter 'elementType' which is to be a `mlir::Type`}}
"test.op"() {a = #om.list<, []>} : () -> ()

// -----

// expected-error @below {{invalid kind of attribute specified}}
// expected-error @below {{failed to parse OMListAttr parameter 'elements' which is to be a `mlir::ArrayAttr`}}
"test.op"() {a = #om.list<!om.any, 5>} : () -> ()

// -----

// expected-error @below {{expected ':'}}
"test.op"() {a = #om<path[A b]>} : () -> ()

// -----

// expected-error @below {{expected valid keyword or string}}
"test.op"() {a = #om<path[:b]>} : () -> ()

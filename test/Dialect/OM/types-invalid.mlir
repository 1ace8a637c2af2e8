// RUN: om-opt --allow-unregistered-dialect -split-input-file -verify-diagnostics %s

// Mnemonics compare case-sensitively and whole.
// expected-error @below {{unknown  type `String` in dialect `om`}}
"test.op"() {a = !om.String} : () -> ()

// -----

// expected-error @below {{unknown  type `class` in dialect `om`}}
"test.op"() {a = !om.class} : () -> ()

// -----

// expected-error @below {{invalid kind of attribute specified}}
// expected-error @below {{failed to parse ClassType parameter 'className' which is to be a `mlir::FlatSymbolRefAttr`}}
"test.op"() {a = !om.class.type<"Widget">} : () -> ()

// -----

// expected-error @below {{invalid kind of attribute specified}}
// expected-error @below {{failed to parse ClassType parameter 'className' which is to be a `mlir::FlatSymbolRefAttr`}}
"test.op"() {a = !om.class.type<@A::@B>} : () -> ()

// -----

// expected-error @below {{expected '<'}}
"test.op"() {a = !om.class.type} : () -> ()

// -----

// expected-error @below {{expected non-function type}}
// expected-error @below {{failed to parse ListType parameter 'elementType' which is to be a `mlir::Type`}}
"test.op"() {a = !om.list<>} : () -> ()

// -----

// expected-error @below {{expected '>'}}
"test.op"() {a = !om.list<!om.string !om.string>} : () -> ()

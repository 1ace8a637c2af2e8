// A path om-freeze-paths cannot spell out is an error at its operation, as
// it is for evaluation; every one is reported and the pass fails.
// RUN: om-opt --om-freeze-paths --split-input-file --verify-diagnostics %s
// RUN: not om-opt --om-freeze-paths %s -o /dev/null 2>&1 | FileCheck %s
// CHECK-COUNT-2: error: 'om.
// A target that is not a hierarchical path, in a module the verifier did not
// check.
// RUN: om-opt --om-freeze-paths --mlir-very-unsafe-disable-verifier-on-parsing --verify-diagnostics %S/Inputs/unresolved-path.mlir

hw.hierpath private @flat [@Top]
hw.hierpath private @inner [@Top, @Core::@alu]

om.class @BadElements(%base: !om.basepath)
    -> (b: !om.basepath, p: !om.path) {
  // A base path has no target module.
  // expected-error @below {{'om.basepath_create' op hierarchical path element @Top is not of the form @Module::@name}}
  %b = om.basepath_create %base @flat
  // Only the last element may be flat.
  // expected-error @below {{'om.path_create' op hierarchical path element @Top is not of the form @Module::@name}}
  %p = om.path_create instance %base @inner
  om.class.fields %b, %p : !om.basepath, !om.path
}


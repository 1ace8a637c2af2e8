// RUN: om-opt %s | FileCheck %s
// RUN: om-opt %s | om-opt | FileCheck %s
// RUN: om-opt %s --emit-bytecode | om-opt | FileCheck %s
// RUN: om-opt %s --canonicalize | FileCheck %s

om.class.extern @Ext() {}

// Unknown values are kept even when unused. A class type needs its class, an
// external one will do; other types look nothing up.
// CHECK-LABEL: om.class @Unknowns
// CHECK-NEXT: om.unknown : !om.integer
// CHECK-NEXT: om.unknown {note = "x"} : !om.list<!om.string>
// CHECK-NEXT: om.unknown : !om.class.type<@Ext>
// CHECK-NEXT: om.unknown : !om.class.type<@Unknowns>
// CHECK-NEXT: om.class.fields
om.class @Unknowns() {
  %0 = om.unknown : !om.integer
  %1 = om.unknown {note = "x"} : !om.list<!om.string>
  %2 = om.unknown : !om.class.type<@Ext>
  %3 = om.unknown : !om.class.type<@Unknowns>
  om.class.fields
}

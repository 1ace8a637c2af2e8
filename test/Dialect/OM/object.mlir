// RUN: om-opt %s | FileCheck %s
// RUN: om-opt %s | om-opt | FileCheck %s
// RUN: om-opt %s --emit-bytecode | om-opt | FileCheck %s
// RUN: om-opt %s --mlir-print-op-generic | FileCheck %s --check-prefix=GENERIC

om.class.extern @Ext(%size: !om.integer) -> (name: !om.string) {}

om.class @Empty() {
  om.class.fields
}

om.class @Widget(%size: !om.integer, %name: !om.string) -> (size: !om.integer, name: !om.string) {
  om.class.fields %size, %name : !om.integer, !om.string
}

// CHECK-LABEL: om.class @User
om.class @User(%size: !om.integer, %name: !om.string, %param: !om.class.type<@Widget>) -> (a: !om.integer, b: !om.string, c: !om.string, d: !om.class.type<@Widget>) {
  // CHECK-NEXT: %[[W:.+]] = om.object @Widget(%size, %name) : (!om.integer, !om.string) -> !om.class.type<@Widget>
  // GENERIC: "om.object"(%{{.+}}, %{{.+}}) <{className = @Widget}> : (!om.integer, !om.string) -> !om.class.type<@Widget>
  %w = om.object @Widget(%size, %name) : (!om.integer, !om.string) -> !om.class.type<@Widget>
  // CHECK-NEXT: %[[A:.+]] = om.object.field %[[W]]["size"] : (!om.class.type<@Widget>) -> !om.integer
  // GENERIC: "om.object.field"(%{{.+}}) <{field = "size"}> : (!om.class.type<@Widget>) -> !om.integer
  %a = om.object.field %w["size"] : (!om.class.type<@Widget>) -> !om.integer

  // No parameters, and a discardable attribute.
  // CHECK-NEXT: om.object @Empty() {note = "x"} : () -> !om.class.type<@Empty>
  %e = om.object @Empty() {note = "x"} : () -> !om.class.type<@Empty>

  // An external class is instantiated and read like any class.
  // CHECK-NEXT: %[[X:.+]] = om.object @Ext(%size) : (!om.integer) -> !om.class.type<@Ext>
  %x = om.object @Ext(%size) : (!om.integer) -> !om.class.type<@Ext>
  // CHECK-NEXT: %[[B:.+]] = om.object.field %[[X]]["name"] {note = 1 : i64} : (!om.class.type<@Ext>) -> !om.string
  %b = om.object.field %x["name"] {note = 1} : (!om.class.type<@Ext>) -> !om.string

  // A formal parameter of class type.
  // CHECK-NEXT: %[[C:.+]] = om.object.field %param["name"] : (!om.class.type<@Widget>) -> !om.string
  %c = om.object.field %param["name"] : (!om.class.type<@Widget>) -> !om.string

  // CHECK-NEXT: %[[D:.+]] = om.elaborated_object @Widget(%size, %name) : (!om.integer, !om.string) -> !om.class.type<@Widget>
  // GENERIC: "om.elaborated_object"(%{{.+}}, %{{.+}}) <{className = @Widget}> : (!om.integer, !om.string) -> !om.class.type<@Widget>
  %d = om.elaborated_object @Widget(%size, %name) : (!om.integer, !om.string) -> !om.class.type<@Widget>
  // CHECK-NEXT: om.elaborated_object @Ext(%name) {note} : (!om.string) -> !om.class.type<@Ext>
  %ex = om.elaborated_object @Ext(%name) {note} : (!om.string) -> !om.class.type<@Ext>
  // CHECK-NEXT: om.elaborated_object @Empty() : () -> !om.class.type<@Empty>
  %ee = om.elaborated_object @Empty() : () -> !om.class.type<@Empty>

  // CHECK-NEXT: om.class.fields %[[A]], %[[B]], %[[C]], %[[D]] :
  om.class.fields %a, %b, %c, %d : !om.integer, !om.string, !om.string, !om.class.type<@Widget>
}

// Classes that instantiate each other, in either order.
// CHECK-LABEL: om.class @Outer
// CHECK-NEXT: om.object @Inner() : () -> !om.class.type<@Inner>
om.class @Outer() {
  %i = om.object @Inner() : () -> !om.class.type<@Inner>
  om.class.fields
}
om.class @Inner() {
  om.class.fields
}

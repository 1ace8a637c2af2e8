// RUN: om-opt --canonicalize %s | FileCheck %s
// RUN: om-opt --cse %s | FileCheck %s --check-prefix=CSE

om.class @W(%a: !om.integer) -> (a: !om.integer) {
  om.class.fields %a : !om.integer
}

// An unused object stays: instantiating a class has unknown effects. An
// unused elaborated object or field read is dead.
// CHECK-LABEL: om.class @Unused
// CHECK-NEXT: om.object @W(%x)
// CHECK-NEXT: om.class.fields
// CSE-LABEL: om.class @Unused
// CSE-NEXT: om.object @W(%x)
// CSE-NEXT: om.class.fields
om.class @Unused(%x: !om.integer) {
  %o = om.object @W(%x) : (!om.integer) -> !om.class.type<@W>
  %e = om.elaborated_object @W(%x) : (!om.integer) -> !om.class.type<@W>
  %f = om.object.field %o["a"] : (!om.class.type<@W>) -> !om.integer
  om.class.fields
}

// Equal objects are distinct objects and are never merged; equal reads of one
// field of one object are.
// CSE-LABEL: om.class @Merge
// CSE-NEXT: %[[O1:.+]] = om.object @W(%x)
// CSE-NEXT: %[[O2:.+]] = om.object @W(%x)
// CSE-NEXT: %[[E1:.+]] = om.elaborated_object @W(%x)
// CSE-NEXT: %[[E2:.+]] = om.elaborated_object @W(%x)
// CSE-NEXT: %[[F:.+]] = om.object.field %[[E1]]["a"]
// CSE-NEXT: om.class.fields %[[O1]], %[[O2]], %[[E1]], %[[E2]], %[[F]], %[[F]] :
om.class @Merge(%x: !om.integer) -> (o1: !om.class.type<@W>, o2: !om.class.type<@W>, e1: !om.class.type<@W>, e2: !om.class.type<@W>, f1: !om.integer, f2: !om.integer) {
  %o1 = om.object @W(%x) : (!om.integer) -> !om.class.type<@W>
  %o2 = om.object @W(%x) : (!om.integer) -> !om.class.type<@W>
  %e1 = om.elaborated_object @W(%x) : (!om.integer) -> !om.class.type<@W>
  %e2 = om.elaborated_object @W(%x) : (!om.integer) -> !om.class.type<@W>
  %f1 = om.object.field %e1["a"] : (!om.class.type<@W>) -> !om.integer
  %f2 = om.object.field %e1["a"] : (!om.class.type<@W>) -> !om.integer
  om.class.fields %o1, %o2, %e1, %e2, %f1, %f2 : !om.class.type<@W>, !om.class.type<@W>, !om.class.type<@W>, !om.class.type<@W>, !om.integer, !om.integer
}

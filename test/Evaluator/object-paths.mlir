// Evaluation errors name the object by its path from the root, with one note
// per enclosing object at the om.object that created it, innermost first.
// RUN: not om-eval %s --class=Top --split-input-file 2>&1 | FileCheck %s --implicit-check-not=error:

// Fields, list elements and nested lists; the compared values of a failed
// om.prop.eq come first.
om.class @Cache(%size: !om.integer) -> (size: !om.integer) {
  %c0 = om.constant #om.integer<0 : si64> : !om.integer
  %ok = om.prop.eq %size, %c0 : !om.integer
  om.property_assert %ok, "cache must be empty" : i1
  om.class.fields %size : !om.integer
}
om.class @Core(%size: !om.integer) -> (l1: !om.class.type<@Cache>) {
  %l1 = om.object @Cache(%size) : (!om.integer) -> !om.class.type<@Cache>
  om.class.fields %l1 : !om.class.type<@Cache>
}
om.class @Top() -> (cores: !om.list<!om.class.type<@Core>>,
                    grid: !om.list<!om.list<!om.class.type<@Core>>>) {
  %c0 = om.constant #om.integer<0 : si64> : !om.integer
  %c8 = om.constant #om.integer<8 : si64> : !om.integer
  %a = om.object @Core(%c0) : (!om.integer) -> !om.class.type<@Core>
  %b = om.object @Core(%c8) : (!om.integer) -> !om.class.type<@Core>
  %g = om.object @Core(%c8) : (!om.integer) -> !om.class.type<@Core>
  %cores = om.list_create %a, %b : !om.class.type<@Core>
  %row = om.list_create %a, %g : !om.class.type<@Core>
  %grid = om.list_create %row : !om.list<!om.class.type<@Core>>
  om.class.fields %cores, %grid
      : !om.list<!om.class.type<@Core>>,
        !om.list<!om.list<!om.class.type<@Core>>>
}
// CHECK:      :10:3: error: Top.cores[1].l1: assertion failed: cache must be empty
// CHECK-NEXT:   om.property_assert
// CHECK:      :9:9: note: compared values: 8 and 0
// CHECK:      :14:9: note: in object Top.cores[1].l1 of class Cache
// CHECK:      :22:8: note: in object Top.cores[1] of class Core
// CHECK:      error: Top.grid[0][1].l1: assertion failed: cache must be empty
// CHECK:      note: compared values: 8 and 0
// CHECK:      note: in object Top.grid[0][1].l1 of class Cache
// CHECK:      :23:8: note: in object Top.grid[0][1] of class Core

// -----

// One error per failing object, with the further failed assertions as notes;
// an object stored in no field is named by its class; long values are cut.
om.class @Part() -> () {
  %f = om.constant false
  %long = om.constant "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa" : !om.string
  %short = om.constant "a\"b" : !om.string
  %eq = om.prop.eq %long, %short : !om.string
  om.property_assert %eq, "first" : i1
  om.property_assert %f, "second" : i1
  om.class.fields
}
om.class @Top() -> () {
  %p = om.object @Part() : () -> !om.class.type<@Part>
  om.class.fields
}
// CHECK:      error: Top.<Part>: assertion failed: first
// CHECK:      note: compared values: "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa... (100 bytes) and "a\"b"
// CHECK:      note: assertion also failed: second
// CHECK:      note: in object Top.<Part> of class Part

// -----

// Integers of 2^16 or more also show in hex; smaller and negative ones only
// in decimal.
om.class @Wide() -> () {
  %c = om.constant #om.integer<-2147483648 : si64> : !om.integer
  %d = om.constant #om.integer<18446744073709551615 : si65> : !om.integer
  %cd = om.prop.eq %c, %d : !om.integer
  om.property_assert %cd, "wide" : i1
  om.class.fields
}
om.class @Top() -> () {
  %a = om.constant #om.integer<65535 : si64> : !om.integer
  %b = om.constant #om.integer<65536 : si64> : !om.integer
  %ab = om.prop.eq %a, %b : !om.integer
  om.property_assert %ab, "small" : i1
  %w = om.object @Wide() : () -> !om.class.type<@Wide>
  om.class.fields
}
// CHECK:      error: Top: assertion failed: small
// CHECK:      note: compared values: 65535 and 65536 (0x10000){{$}}
// CHECK:      error: Top.<Wide>: assertion failed: wide
// CHECK:      note: compared values: -2147483648 and 18446744073709551615 (0xffffffffffffffff){{$}}

// -----

// Errors other than assertions name the object too: a shift error of the
// dialect, a size limit, a cycle through fields.
om.class @Shift() -> (x: !om.integer) {
  %one = om.constant #om.integer<1 : si64> : !om.integer
  %m1 = om.constant #om.integer<-1 : si64> : !om.integer
  %x = om.integer.shl %one, %m1 : !om.integer
  om.class.fields %x : !om.integer
}
om.class @Top() -> (s: !om.class.type<@Shift>) {
  %s = om.object @Shift() : () -> !om.class.type<@Shift>
  om.class.fields %s : !om.class.type<@Shift>
}
// CHECK:      error: Top.s: 'om.integer.shl' op shift amount must be non-negative
// CHECK:      note: in object Top.s of class Shift

// -----

// A deep chain keeps the ends of its path, and the objects that one
// operation creates in each other share one note.
om.class @Top() -> (next: !om.class.type<@Top>) {
  %0 = om.object @Top() : () -> !om.class.type<@Top>
  om.class.fields %0 : !om.class.type<@Top>
}
// CHECK:      error: Top.next.next.next.next.next.next.next.next...(9983 more).next.next.next.next.next.next.next.next.next: instantiation depth exceeds the limit of 10000 nested objects
// CHECK-NEXT:   %0 = om.object
// CHECK-NEXT:        ^
// CHECK-NEXT: :6:8: note: in object Top.next.next{{.*}}(9983 more).next{{.*}}.next of class Top, and in the 9999 objects above it, each one '.next' shorter
// CHECK-NOT:  note:

// -----

// Without a file location, the message still names the object.
om.class @Top() -> () {
  %f = om.constant false
  om.property_assert %f, "broken" : i1 loc(unknown)
  om.class.fields
}
// CHECK:      <unknown>:0: error: Top: assertion failed: broken

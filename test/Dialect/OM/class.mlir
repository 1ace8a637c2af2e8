// RUN: om-opt %s -allow-unregistered-dialect | FileCheck %s --strict-whitespace
// RUN: om-opt %s -allow-unregistered-dialect | om-opt -allow-unregistered-dialect | FileCheck %s --strict-whitespace
// RUN: om-opt %s -allow-unregistered-dialect --emit-bytecode | om-opt -allow-unregistered-dialect | FileCheck %s --strict-whitespace
// RUN: om-opt %s -allow-unregistered-dialect --mlir-print-debuginfo | FileCheck %s --check-prefix=DEBUG
// RUN: om-opt %s -allow-unregistered-dialect --emit-bytecode | om-opt -allow-unregistered-dialect --mlir-print-debuginfo | FileCheck %s --check-prefix=DEBUG
// RUN: om-opt %s -allow-unregistered-dialect --mlir-print-debuginfo | om-opt -allow-unregistered-dialect --mlir-print-debuginfo | FileCheck %s --check-prefix=DEBUG

// DEBUG: #[[LOC:loc[0-9]+]] = loc("field.scala":3:4)

// A class without parameters and fields; "-> ()" is not printed back.
// CHECK-LABEL: {{^}}  om.class @Empty() {{{$}}
// CHECK-NEXT: {{^}}    om.class.fields {{$}}
// CHECK-NEXT: {{^}}  }{{$}}
om.class @Empty() -> () {
  om.class.fields
}

// Two blanks before the arrow, a trailing blank after the field types, and
// the field order of the text, not the sorted order of the field types.
// CHECK-LABEL: {{^}}  om.class @Pair(%x: !om.integer, %y: !om.string)  -> (z: !om.string, a: !om.integer) {{{$}}
// CHECK-NEXT: {{^}}    om.class.fields %y, %x : !om.string, !om.integer {{$}}
// CHECK-NEXT: {{^}}  }{{$}}
om.class @Pair(%x: !om.integer, %y: !om.string) -> (z: !om.string, a: !om.integer) {
  om.class.fields %y, %x : !om.string, !om.integer
}

// Visibility, a quoted field name and a further attribute.
// CHECK-LABEL: {{^}}  om.class private @Quoted(%v: i1)  -> ("my field": i1, plain: i1)  attributes {unit}{{{$}}
// CHECK-NEXT: {{^}}    om.class.fields %v, %v : i1, i1 {{$}}
om.class private @Quoted(%v: i1) -> ("my field": i1, "plain": i1) attributes {unit} {
  om.class.fields %v, %v : i1, i1
}

// Parameter names are used inside the body; the body is a graph region, so
// values may be used before they are defined.
// CHECK-LABEL: {{^}}  om.class @Graph(%param: i32)  -> (out: i32) {{{$}}
// CHECK-NEXT: {{^}}    %0 = "test.use"(%1, %param) : (i32, i32) -> i32{{$}}
// CHECK-NEXT: {{^}}    %1 = "test.def"(%0) : (i32) -> i32{{$}}
// CHECK-NEXT: {{^}}    om.class.fields %0 : i32 {{$}}
om.class @Graph(%param: i32) -> (out: i32) {
  %0 = "test.use"(%1, %param) : (i32, i32) -> i32
  %1 = "test.def"(%0) : (i32) -> i32
  om.class.fields %0 : i32
}

// Field locations parse always and print only with debug information.
// CHECK-LABEL: {{^}}  om.class @Located(%a: i1)  -> (f: i1) {{{$}}
// CHECK-NEXT: {{^}}    om.class.fields %a : i1 {{$}}
// DEBUG-LABEL: om.class @Located
// DEBUG-NEXT: om.class.fields %a : i1 field_locs([#[[LOC:loc[0-9]*]]]) loc(
om.class @Located(%a: i1) -> (f: i1) {
  om.class.fields %a : i1 field_locs([loc("field.scala":3:4)])
}

// Without field_locs nothing is printed, also after a bytecode round trip.
// DEBUG-LABEL: om.class @NoLocs
// DEBUG-NEXT: om.class.fields %a : i1 loc(
om.class @NoLocs(%a: i1) -> (f: i1) {
  om.class.fields %a : i1
}

// Parameter locations print with debug information and read back.
// CHECK-LABEL: {{^}}  om.class @ParamLocs(%x: i1, %y: i1)  -> (f: i1) {{{$}}
// CHECK-LABEL: {{^}}  om.class.extern @ExternParamLocs(%z: i1) {{{$}}
// DEBUG-LABEL: om.class @ParamLocs(%x: i1 loc("param.src":7:3), %y: i1 loc("param.src":8:3))  -> (f: i1) {
// DEBUG-LABEL: om.class.extern @ExternParamLocs(%z: i1 loc("param.src":9:3)) {
om.class @ParamLocs(%x: i1 loc("param.src":7:3), %y: i1 loc("param.src":8:3)) -> (f: i1) {
  om.class.fields %x : i1
}
om.class.extern @ExternParamLocs(%z: i1 loc("param.src":9:3)) {}

// An attribute dictionary on the terminator.
// CHECK-LABEL: om.class @FieldsAttrs()
// CHECK-NEXT: {{^}}    om.class.fields {note = "n"} {{$}}
om.class @FieldsAttrs() {
  om.class.fields {note = "n"}
}

// An external class: the same header and an empty body with the arguments.
// CHECK-LABEL: {{^}}  om.class.extern @Extern(%a: !om.integer)  -> (x: !om.integer) {{{$}}
// CHECK-NEXT: {{^}}  }{{$}}
om.class.extern @Extern(%a: !om.integer) -> (x: !om.integer) {
}

// CHECK-LABEL: {{^}}  om.class.extern nested @ExternEmpty() {{{$}}
// CHECK-NEXT: {{^}}  }{{$}}
om.class.extern nested @ExternEmpty() {}

// The header writes each parameter with the printer's name for it, so that
// the header and the uses in the body agree even when a parameter name is no
// name the printer can keep.
// CHECK-LABEL: {{^}}  om.class @Numbered(%_0: i1, %x: i1, %x_0: i1)  -> (f: i1, g: i1, h: i1) {{{$}}
// CHECK-NEXT: {{^}}    om.class.fields %_0, %x, %x_0 : i1, i1, i1 {{$}}
"om.class"() <{fieldNames = ["f", "g", "h"], fieldTypes = {f = i1, g = i1, h = i1}, formalParamNames = ["0", "x", "x"], sym_name = "Numbered"}> ({
^bb0(%a: i1, %b: i1, %c: i1):
  om.class.fields %a, %b, %c : i1, i1, i1
}) : () -> ()

// An empty parameter name is written as MLIR writes an unnamed argument, by
// its index, and reads back as that name: printing again changes nothing.
// CHECK-LABEL: {{^}}  om.class @EmptyNames(%arg0: i1, %x: i1, %arg0_0: i1)  -> (f: i1, g: i1, h: i1) {{{$}}
// CHECK-NEXT: {{^}}    om.class.fields %arg0, %x, %arg0_0 : i1, i1, i1 {{$}}
"om.class"() <{fieldNames = ["f", "g", "h"], fieldTypes = {f = i1, g = i1, h = i1}, formalParamNames = ["", "x", "arg0"], sym_name = "EmptyNames"}> ({
^bb0(%a: i1, %b: i1, %c: i1):
  om.class.fields %a, %b, %c : i1, i1, i1
}) : () -> ()

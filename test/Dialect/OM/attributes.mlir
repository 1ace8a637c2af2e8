// RUN: om-opt --allow-unregistered-dialect %s | FileCheck %s
// RUN: om-opt --allow-unregistered-dialect %s | om-opt --allow-unregistered-dialect | FileCheck %s
// RUN: om-opt --allow-unregistered-dialect --emit-bytecode %s | om-opt --allow-unregistered-dialect | FileCheck %s

// Typed attributes print their type behind them, as MLIR does for every typed
// attribute outside an operation's own syntax.

// CHECK-LABEL: "test.ref"
// CHECK-SAME: {bare = #om.ref<<@Top::@w>> : !om.ref, full = #om.ref<<@Top::@w>> : !om.ref}
"test.ref"() {
  bare = #om.ref<<@Top::@w>>,
  full = #om.ref<#hw.innerNameRef<@Top::@w>>
} : () -> ()

// CHECK-LABEL: "test.sym_ref"
// CHECK-SAME: {a = #om.sym_ref<@Widget> : !om.sym_ref}
"test.sym_ref"() {a = #om.sym_ref<@Widget>} : () -> ()

// The wrapped integer keeps its own type; a number without a type is i64.
// CHECK-LABEL: "test.integer"
// CHECK-SAME: {index = #om.integer<3 : index> : !om.integer, signed = #om.integer<-128 : si8> : !om.integer, signless = #om.integer<42 : i7> : !om.integer, untyped = #om.integer<5 : i64> : !om.integer, wide = #om.integer<123456789012345678901234567890 : si100> : !om.integer}
"test.integer"() {
  signless = #om.integer<42 : i7>,
  signed = #om.integer<-128 : si8>,
  untyped = #om.integer<5>,
  index = #om.integer<3 : index>,
  wide = #om.integer<123456789012345678901234567890 : si100>
} : () -> ()

// CHECK-LABEL: "test.list"
// CHECK-SAME: empty = #om.list<!om.any, []> : !om.list<!om.any>
// CHECK-SAME: ints = #om.list<!om.integer, [#om.integer<1 : i64> : !om.integer, #om.integer<2 : si8> : !om.integer]> : !om.list<!om.integer>
// CHECK-SAME: nested = #om.list<!om.list<!om.string>, [#om.list<!om.string, ["a" : !om.string]> : !om.list<!om.string>]> : !om.list<!om.list<!om.string>>
// CHECK-SAME: strings = #om.list<!om.string, ["a" : !om.string, "b" : !om.string]> : !om.list<!om.string>
"test.list"() {
  empty = #om.list<!om.any, []>,
  ints = #om.list<!om.integer, [#om.integer<1>, #om.integer<2 : si8>]>,
  strings = #om.list<!om.string, ["a" : !om.string, "b" : !om.string]>,
  nested = #om.list<!om.list<!om.string>, [#om.list<!om.string, ["a" : !om.string]>]>
} : () -> ()

// Path names print bare when they are keywords and quoted otherwise; order is
// significant.
// CHECK-LABEL: "test.path"
// CHECK-SAME: {blanks = #om<path["my mod":"u 1"]>, empty = #om<path[]>, reversed = #om<path[X:y, A:b]>, simple = #om<path[A:b, X:y]>}
"test.path"() {
  empty = #om<path[]>,
  simple = #om<path[A:b, X:y]>,
  reversed = #om<path[X:y, A:b]>,
  blanks = #om<path["my mod":"u 1"]>
} : () -> ()

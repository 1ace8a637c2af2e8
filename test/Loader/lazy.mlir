// Evaluating one class from bytecode reads the bodies it can reach (through
// objects, field reads and types; the paths they name are read, not what the
// paths name) and no others, and evaluates as the eager read does; listing
// the classes still reads them all.
// RUN: om-opt %s --emit-bytecode -o %t.bc
// RUN: om-load-check %t.bc --lazy-class=Top | FileCheck %s --check-prefix=TOP
// RUN: om-load-check %t.bc --lazy-class=Leaf | FileCheck %s --check-prefix=LEAF
// RUN: om-eval %t.bc --class=Top > %t.lazy.json
// RUN: om-eval %t.bc --class=Top --lazy-loading=false > %t.eager.json
// RUN: diff %t.lazy.json %t.eager.json
// RUN: om-eval %t.bc --list-classes | FileCheck %s --check-prefix=LIST

// A class in the closure that does not verify is reported; one outside it
// is not read.
// RUN: sed 's/@Leaf(%c) : (!om.integer)/@Leaf(%c, %c) : (!om.integer, !om.integer)/' %s | om-opt --mlir-very-unsafe-disable-verifier-on-parsing --emit-bytecode -o %t.bad.bc
// RUN: not om-eval %t.bad.bc --class=Top 2>&1 | FileCheck %s --check-prefix=BAD
// RUN: om-eval %t.bad.bc --class=Unrelated | FileCheck %s --check-prefix=UNRELATED

// What fails fails as in an eager read, with the same diagnostics: a class
// in the closure, the module's own attributes, a symbol defined twice.
// RUN: not om-eval %t.bad.bc --class=Top --lazy-loading=false 2> %t.bad.eager
// RUN: not om-eval %t.bad.bc --class=Top 2> %t.bad.lazy
// RUN: diff %t.bad.eager %t.bad.lazy
// RUN: sed 's/^hw.module @Unit/module attributes {foo = 1} {\n&/; $a }' %s \
// RUN:   | om-opt --mlir-very-unsafe-disable-verifier-on-parsing --emit-bytecode -o %t.attr.bc
// RUN: not om-eval %t.attr.bc --class=Leaf --lazy-loading=false 2> %t.attr.eager
// RUN: not om-eval %t.attr.bc --class=Leaf 2> %t.attr.lazy
// RUN: diff %t.attr.eager %t.attr.lazy
// RUN: FileCheck %s --check-prefix=ATTR < %t.attr.lazy
// RUN: sed 's/@Other/@Leaf/' %s \
// RUN:   | om-opt --mlir-very-unsafe-disable-verifier-on-parsing --emit-bytecode -o %t.twice.bc
// RUN: not om-eval %t.twice.bc --class=Top --lazy-loading=false 2> %t.twice.eager
// RUN: not om-eval %t.twice.bc --class=Top 2> %t.twice.lazy
// RUN: diff %t.twice.eager %t.twice.lazy
// RUN: FileCheck %s --check-prefix=TWICE < %t.twice.lazy

// TOP: loaded 3 of 7: Leaf Mid Top
// LEAF: loaded 1 of 7: Leaf
// LIST: "name": "Leaf"
// LIST: "name": "n"
// LIST: "type": "!om.integer"
// LIST: "name": "Unrelated"
// BAD: error: 'om.object' op
// UNRELATED: "class": "Unrelated"
// ATTR: error: 'builtin.module' op can only contain attributes with dialect-prefixed names, found: 'foo'
// ATTR-NEXT: note: in bytecode version
// TWICE: error: redefinition of symbol named 'Leaf'

hw.module @Unit {}
hw.hierpath private @p [@Unit]
om.class @Leaf(%n: !om.integer) -> (n: !om.integer) {
  om.class.fields %n : !om.integer
}
om.class @Mid(%b: !om.basepath) -> (leaf: !om.class.type<@Leaf>, p: !om.path) {
  %c = om.constant #om.integer<3 : si64> : !om.integer
  %l = om.object @Leaf(%c) : (!om.integer) -> !om.class.type<@Leaf>
  %p = om.path_create reference %b @p
  om.class.fields %l, %p : !om.class.type<@Leaf>, !om.path
}
om.class @Top(%b: !om.basepath) -> (n: !om.integer) {
  %m = om.object @Mid(%b) : (!om.basepath) -> !om.class.type<@Mid>
  %l = om.object.field %m["leaf"] : (!om.class.type<@Mid>) -> !om.class.type<@Leaf>
  %n = om.object.field %l["n"] : (!om.class.type<@Leaf>) -> !om.integer
  om.class.fields %n : !om.integer
}
om.class @Unrelated() -> () {
  om.class.fields
}
om.class @Other() -> (u: !om.class.type<@Unrelated>) {
  %u = om.object @Unrelated() : () -> !om.class.type<@Unrelated>
  om.class.fields %u : !om.class.type<@Unrelated>
}

// om-elaborate adds Top_elaborated, which builds the graph Top evaluates to.
// RUN: om-opt --split-input-file '--om-elaborate=class=Top allow-unknown=true' %s | FileCheck %s
// RUN: om-opt --split-input-file '--om-elaborate=class=Top allow-unknown=true' %s -o %t.mlir
// The new class evaluates to the fields of the original.
// RUN: om-eval --split-input-file --allow-unknown %t.mlir --class=Top > %t.top.json
// RUN: om-eval --split-input-file %t.mlir --class=Top_elaborated | sed 's/"Top_elaborated"/"Top"/' > %t.elaborated.json
// RUN: diff %t.top.json %t.elaborated.json

// A shared object is built once; every scalar kind is a constant of its
// type and width; a list of objects is a list_create, a list of constants a
// constant.
om.class @Leaf(%n: !om.integer) -> (n: !om.integer) {
  om.class.fields %n : !om.integer
}
// CHECK-LABEL: om.class @Top()
// CHECK-LABEL: om.class @Top_elaborated()
// CHECK-SAME: -> (a: !om.class.type<@Leaf>, b: !om.class.type<@Leaf>, leaves: !om.list<!om.class.type<@Leaf>>, nums: !om.list<!om.integer>, wide: !om.integer, byte: si8, flag: i1, s: !om.string, r: !om.ref, y: !om.sym_ref, any: !om.any)
// CHECK-DAG: %[[A:.+]] = om.elaborated_object @Leaf(%[[N1:.+]]) : (!om.integer) -> !om.class.type<@Leaf>
// CHECK-DAG: %[[B:.+]] = om.elaborated_object @Leaf(%[[N2:.+]]) : (!om.integer) -> !om.class.type<@Leaf>
// CHECK-DAG: %[[LEAVES:.+]] = om.list_create %[[A]], %[[B]], %[[A]] : !om.class.type<@Leaf>
// CHECK-DAG: %[[NUMS:.+]] = om.constant #om.list<!om.integer, [#om.integer<1 : si8> : !om.integer, #om.integer<2 : si8> : !om.integer]> : !om.list<!om.integer>
// CHECK-DAG: %[[WIDE:.+]] = om.constant #om.integer<-340282366920938463463374607431768211456 : si192> : !om.integer
// CHECK-DAG: %[[BYTE:.+]] = om.constant -3 : si8
// CHECK-DAG: %[[FLAG:.+]] = om.constant true
// CHECK-DAG: %[[S:.+]] = om.constant "core_a" : !om.string
// CHECK-DAG: %[[R:.+]] = om.constant #om.ref<<@Top::@w>> : !om.ref
// CHECK-DAG: %[[Y:.+]] = om.constant #om.sym_ref<@Leaf> : !om.sym_ref
// CHECK-DAG: %[[N1]] = om.constant #om.integer<1 : si8> : !om.integer
// CHECK-DAG: %[[N2]] = om.constant #om.integer<2 : si8> : !om.integer
// CHECK-DAG: %[[ANY:.+]] = om.any_cast %[[S]] : (!om.string) -> !om.any
// CHECK: om.class.fields %[[A]], %[[B]], %[[LEAVES]], %[[NUMS]], %[[WIDE]], %[[BYTE]], %[[FLAG]], %[[S]], %[[R]], %[[Y]], %[[ANY]]
om.class @Top()
    -> (a: !om.class.type<@Leaf>, b: !om.class.type<@Leaf>,
        leaves: !om.list<!om.class.type<@Leaf>>, nums: !om.list<!om.integer>,
        wide: !om.integer, byte: si8, flag: i1, s: !om.string, r: !om.ref,
        y: !om.sym_ref, any: !om.any) {
  %one = om.constant #om.integer<1 : si8> : !om.integer
  %two = om.constant #om.integer<2 : si8> : !om.integer
  %a = om.object @Leaf(%one) : (!om.integer) -> !om.class.type<@Leaf>
  %b = om.object @Leaf(%two) : (!om.integer) -> !om.class.type<@Leaf>
  %leaves = om.list_create %a, %b, %a : !om.class.type<@Leaf>
  %an = om.object.field %a["n"] : (!om.class.type<@Leaf>) -> !om.integer
  %bn = om.object.field %b["n"] : (!om.class.type<@Leaf>) -> !om.integer
  %nums = om.list_create %an, %bn : !om.integer
  %m = om.constant #om.integer<-1 : si2> : !om.integer
  %k = om.constant #om.integer<128 : si64> : !om.integer
  %wide = om.integer.shl %m, %k : !om.integer
  %byte = om.constant -3 : si8
  %flag = om.constant true
  %p = om.constant "core_" : !om.string
  %q = om.constant "a" : !om.string
  %s = om.string.concat %p, %q : !om.string
  %r = om.constant #om.ref<<@Top::@w>> : !om.ref
  %y = om.constant #om.sym_ref<@Leaf> : !om.sym_ref
  %any = om.any_cast %s : (!om.string) -> !om.any
  om.class.fields %a, %b, %leaves, %nums, %wide, %byte, %flag, %s, %r, %y, %any
      : !om.class.type<@Leaf>, !om.class.type<@Leaf>,
        !om.list<!om.class.type<@Leaf>>, !om.list<!om.integer>, !om.integer,
        si8, i1, !om.string, !om.ref, !om.sym_ref, !om.any
}

// -----

// Objects in a cycle refer to each other through the graph region.
om.class @A(%b: !om.class.type<@B>) -> (b: !om.class.type<@B>) {
  om.class.fields %b : !om.class.type<@B>
}
om.class @B(%a: !om.class.type<@A>) -> (a: !om.class.type<@A>) {
  om.class.fields %a : !om.class.type<@A>
}
// CHECK-LABEL: om.class @Top_elaborated() -> (a: !om.class.type<@A>)
// CHECK-NEXT: %[[A:.+]] = om.elaborated_object @A(%[[B:.+]]) : (!om.class.type<@B>) -> !om.class.type<@A>
// CHECK-NEXT: %[[B]] = om.elaborated_object @B(%[[A]]) : (!om.class.type<@A>) -> !om.class.type<@B>
// CHECK-NEXT: om.class.fields %[[A]] : !om.class.type<@A>
om.class @Top() -> (a: !om.class.type<@A>) {
  %a = om.object @A(%b) : (!om.class.type<@B>) -> !om.class.type<@A>
  %b = om.object @B(%a) : (!om.class.type<@A>) -> !om.class.type<@B>
  om.class.fields %a : !om.class.type<@A>
}

// -----

// Unknown values, of parameters not given and of what they reach, stay
// unknown, in lists and objects too.
om.class @Box(%v: !om.integer) -> (v: !om.integer) {
  om.class.fields %v : !om.integer
}
// CHECK-LABEL: om.class @Top_elaborated() -> (n: !om.integer, l: !om.list<!om.integer>, box: !om.class.type<@Box>, o: !om.class.type<@Box>)
// CHECK-DAG: %[[U:.+]] = om.unknown : !om.integer
// CHECK-DAG: %[[L:.+]] = om.list_create %[[U]], %[[C:.+]] : !om.integer
// CHECK-DAG: %[[C]] = om.constant #om.integer<5 : si64> : !om.integer
// CHECK-DAG: %[[BOX:.+]] = om.elaborated_object @Box(%[[U]])
// CHECK-DAG: %[[O:.+]] = om.unknown : !om.class.type<@Box>
// CHECK: om.class.fields %[[U]], %[[L]], %[[BOX]], %[[O]]
om.class @Top(%n: !om.integer, %o: !om.class.type<@Box>)
    -> (n: !om.integer, l: !om.list<!om.integer>, box: !om.class.type<@Box>,
        o: !om.class.type<@Box>) {
  %five = om.constant #om.integer<5 : si64> : !om.integer
  %sum = om.integer.add %n, %five : !om.integer
  %l = om.list_create %sum, %five : !om.integer
  %box = om.object @Box(%n) : (!om.integer) -> !om.class.type<@Box>
  om.class.fields %sum, %l, %box, %o
      : !om.integer, !om.list<!om.integer>, !om.class.type<@Box>,
        !om.class.type<@Box>
}

// -----

// Paths are frozen and start from the one base path parameter of the new
// class, which is empty when not given; the empty path needs none.
hw.hierpath private @core [@Top::@core]
hw.hierpath private @reg [@Top::@core, @Core::@reg]
om.class @Top(%base: !om.basepath)
    -> (b: !om.basepath, r: !om.path, f: !om.frozenpath, e: !om.path,
        l: !om.list<!om.path>) {
  %b = om.basepath_create %base @core
  %r = om.path_create reference %base @reg
  %fb = om.frozenbasepath_create %fbase "Chip/top"
  %fbase = om.unknown : !om.frozenbasepath
  %f = om.frozenpath_create dont_touch %fbase "Top/x:X>y[1].z"
  %e = om.path_empty
  %l = om.list_create %r, %e : !om.path
  om.class.fields %b, %r, %f, %e, %l
      : !om.basepath, !om.path, !om.frozenpath, !om.path, !om.list<!om.path>
}
// CHECK-LABEL: om.class @Top_elaborated(%basepath: !om.frozenbasepath)
// CHECK-SAME: -> (b: !om.frozenbasepath, r: !om.frozenpath, f: !om.frozenpath, e: !om.frozenpath, l: !om.list<!om.frozenpath>)
// CHECK-DAG: %[[B:.+]] = om.frozenbasepath_create %basepath "Top/core"
// CHECK-DAG: %[[R:.+]] = om.frozenpath_create reference %basepath "Top/core:Core>reg"
// CHECK-DAG: %[[F:.+]] = om.unknown : !om.frozenpath
// CHECK-DAG: %[[E:.+]] = om.frozenpath_empty
// CHECK-DAG: %[[L:.+]] = om.list_create %[[R]], %[[E]] : !om.frozenpath
// CHECK: om.class.fields %[[B]], %[[R]], %[[F]], %[[E]], %[[L]]

// -----

// Without paths in the graph the new class takes no base path.
// CHECK-LABEL: om.class @Top_elaborated() -> (e: !om.frozenpath)
// CHECK-NEXT: om.frozenpath_empty
om.class @Top() -> (e: !om.path) {
  %e = om.path_empty
  om.class.fields %e : !om.path
}

// -----

// A list of lists of constants is one constant.
// CHECK-LABEL: om.class @Top_elaborated() -> (l: !om.list<!om.list<i1>>)
// CHECK-NEXT: %[[L:.+]] = om.constant #om.list<!om.list<i1>, [#om.list<i1, [true, false]> : !om.list<i1>, #om.list<i1, [true, false]> : !om.list<i1>]> : !om.list<!om.list<i1>>
// CHECK-NEXT: om.class.fields %[[L]]
om.class @Top() -> (l: !om.list<!om.list<i1>>) {
  %t = om.constant true
  %f = om.constant false
  %inner = om.list_create %t, %f : i1
  %l = om.list_create %inner, %inner : !om.list<i1>
  om.class.fields %l : !om.list<!om.list<i1>>
}

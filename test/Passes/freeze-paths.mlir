// om-freeze-paths spells out every symbolic path and freezes every path type.
// RUN: om-opt --om-freeze-paths --split-input-file %s | FileCheck %s
// The frozen text reads back as it printed.
// RUN: om-opt --om-freeze-paths --split-input-file %s | om-opt --split-input-file | FileCheck %s
// Nothing symbolic remains anywhere, also in the generic form.
// RUN: om-opt --om-freeze-paths --split-input-file --mlir-print-op-generic %s \
// RUN:   | FileCheck %s --check-prefix=GONE --implicit-check-not=om.basepath --implicit-check-not=om.path --implicit-check-not=!om.basepath --implicit-check-not=!om.path
// GONE: module

hw.module @Top {}
hw.module @Core {}
hw.hierpath private @core [@Top::@core]
hw.hierpath private @alu [@Top::@core, @Core::@alu, @ALU]
hw.hierpath private @reg [@Top::@core, @Core::@reg]
hw.hierpath private @mod [@Top::@core, @Core]

// Each target kind by the evaluator's rules: an element @M::@s is the step
// M/s; the named kinds take the last one as the target; a flat last element
// is the module of the target.
// CHECK-LABEL: om.class @Kinds(%base: !om.frozenbasepath)
// CHECK-SAME: -> (b: !om.frozenbasepath, i: !om.frozenpath, mi: !om.frozenpath, r: !om.frozenpath, mr: !om.frozenpath, d: !om.frozenpath, m: !om.frozenpath, e: !om.frozenpath)
om.class @Kinds(%base: !om.basepath)
    -> (b: !om.basepath, i: !om.path, mi: !om.path, r: !om.path,
        mr: !om.path, d: !om.path, m: !om.path, e: !om.path) {
  // CHECK-NEXT: %[[B:.+]] = om.frozenbasepath_create %base "Top/core" {note = "kept"}
  %b = om.basepath_create %base @core {note = "kept"}
  // CHECK-NEXT: om.frozenpath_create instance %[[B]] "Top/core:Core/alu:ALU"
  %i = om.path_create instance %b @alu
  // CHECK-NEXT: om.frozenpath_create member_instance %base "Top/core:Core/alu:ALU"
  %mi = om.path_create member_instance %base @alu
  // CHECK-NEXT: om.frozenpath_create reference %base "Top/core:Core>reg"
  %r = om.path_create reference %base @reg
  // CHECK-NEXT: om.frozenpath_create member_reference %base "Top/core:Core>reg"
  %mr = om.path_create member_reference %base @reg
  // CHECK-NEXT: om.frozenpath_create dont_touch %base "Top/core:Core"
  %d = om.path_create dont_touch %base @mod
  // CHECK-NEXT: om.frozenpath_create instance %base "Top/core:Core"
  %m = om.path_create instance %base @mod
  // CHECK-NEXT: om.frozenpath_empty
  %e = om.path_empty
  // CHECK-NEXT: om.class.fields {{.+}} : !om.frozenbasepath, !om.frozenpath, !om.frozenpath, !om.frozenpath, !om.frozenpath, !om.frozenpath, !om.frozenpath, !om.frozenpath
  om.class.fields %b, %i, %mi, %r, %mr, %d, %m, %e
      : !om.basepath, !om.path, !om.path, !om.path, !om.path, !om.path,
        !om.path, !om.path
}

// -----

hw.hierpath private @reg [@Top::@core, @Core::@reg]

// A path to an instance whose module the hierarchical path does not give
// ends in ":", which the path string cannot carry: it keeps its properties in
// the generic form, and reads back.
// CHECK-LABEL: om.class @Unspellable
// CHECK-NEXT: om.frozenpath_create instance %base <{field = "", module = "", path = #om<path[Top:core, Core:reg]>, ref = ""}>
om.class @Unspellable(%base: !om.basepath) -> (p: !om.path) {
  %p = om.path_create instance %base @reg
  om.class.fields %p : !om.path
}

// -----

hw.hierpath private @core [@Top::@core]

// Types at any depth: lists of lists, objects and their fields, any-casts,
// unknown values and external classes.
// CHECK-LABEL: om.class.extern @Ext(%p: !om.frozenpath)
// CHECK-SAME: -> (paths: !om.list<!om.list<!om.frozenpath>>, base: !om.frozenbasepath)
om.class.extern @Ext(%p: !om.path)
    -> (paths: !om.list<!om.list<!om.path>>, base: !om.basepath) {}

// CHECK-LABEL: om.class @Leaf(%base: !om.frozenbasepath) -> (p: !om.frozenpath)
om.class @Leaf(%base: !om.basepath) -> (p: !om.path) {
  %p = om.path_create instance %base @core
  om.class.fields %p : !om.path
}

// CHECK-LABEL: om.class @Deep(%base: !om.frozenbasepath)
// CHECK-SAME: -> (lists: !om.list<!om.list<!om.frozenpath>>, any: !om.any, unknown: !om.list<!om.frozenbasepath>, ext: !om.class.type<@Ext>)
om.class @Deep(%base: !om.basepath)
    -> (lists: !om.list<!om.list<!om.path>>, any: !om.any,
        unknown: !om.list<!om.basepath>, ext: !om.class.type<@Ext>) {
  // CHECK-NEXT: %[[LEAF:.+]] = om.object @Leaf(%base) : (!om.frozenbasepath) -> !om.class.type<@Leaf>
  %leaf = om.object @Leaf(%base) : (!om.basepath) -> !om.class.type<@Leaf>
  // CHECK-NEXT: %[[P:.+]] = om.object.field %[[LEAF]]["p"] : (!om.class.type<@Leaf>) -> !om.frozenpath
  %p = om.object.field %leaf["p"] : (!om.class.type<@Leaf>) -> !om.path
  // CHECK-NEXT: %[[INNER:.+]] = om.list_create %[[P]] : !om.frozenpath
  %inner = om.list_create %p : !om.path
  // CHECK-NEXT: om.list_create %[[INNER]], %[[INNER]] : !om.list<!om.frozenpath>
  %lists = om.list_create %inner, %inner : !om.list<!om.path>
  // CHECK-NEXT: om.any_cast %[[P]] : (!om.frozenpath) -> !om.any
  %any = om.any_cast %p : (!om.path) -> !om.any
  // CHECK-NEXT: om.unknown : !om.list<!om.frozenbasepath>
  %unknown = om.unknown : !om.list<!om.basepath>
  // CHECK-NEXT: om.object @Ext(%{{.+}}) : (!om.frozenpath) -> !om.class.type<@Ext>
  %ext = om.object @Ext(%p) : (!om.path) -> !om.class.type<@Ext>
  om.class.fields %lists, %any, %unknown, %ext
      : !om.list<!om.list<!om.path>>, !om.any, !om.list<!om.basepath>,
        !om.class.type<@Ext>
}

// -----

// A model without paths is left as it is.
// CHECK-LABEL: om.class @NoPaths(%n: !om.integer) -> (n: !om.integer)
// CHECK-NEXT: om.class.fields %n : !om.integer
om.class @NoPaths(%n: !om.integer) -> (n: !om.integer) {
  om.class.fields %n : !om.integer
}

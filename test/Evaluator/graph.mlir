// Object graphs with cycles and sharing, and unknown values.
// RUN: om-eval %s --class=Top --split-input-file --allow-unknown --indent=0 | FileCheck %s

// Two objects that pass each other as actual parameters form a cycle; an
// object reached more than once carries an anchor at its first occurrence
// and is a $ref to it later; anchors are numbered in order of first
// occurrence.
// The elaborated object is another object than the instance, and its field
// `self` is itself.
// CHECK: {"class":"Top","fields":{"a":{"$anchor":"o1","class":"A","fields":{"b":{"$anchor":"o2","class":"B","fields":{"a":{"$ref":"#o1"},"y":14}},"x":7}},"b":{"$ref":"#o2"},"l":[{"$ref":"#o1"},{"$anchor":"o3","class":"A","fields":{"b":{"$ref":"#o2"},"x":7}}],"self":{"$anchor":"o4","class":"Top","fields":{"a":{"$ref":"#o1"},"b":{"$ref":"#o2"},"l":[{"$ref":"#o1"},{"$ref":"#o3"}],"self":{"$ref":"#o4"}}}}}
om.class @A(%b: !om.class.type<@B>) -> (b: !om.class.type<@B>, x: !om.integer) {
  %c = om.constant #om.integer<7 : si64> : !om.integer
  om.class.fields %b, %c : !om.class.type<@B>, !om.integer
}
om.class @B(%a: !om.class.type<@A>) -> (a: !om.class.type<@A>, y: !om.integer) {
  %x = om.object.field %a["x"] : (!om.class.type<@A>) -> !om.integer
  %y = om.integer.add %x, %x : !om.integer
  om.class.fields %a, %y : !om.class.type<@A>, !om.integer
}
om.class @Top(%self: !om.class.type<@Top>) -> (a: !om.class.type<@A>,
    b: !om.class.type<@B>, l: !om.list<!om.class.type<@A>>,
    self: !om.class.type<@Top>) {
  %a = om.object @A(%b) : (!om.class.type<@B>) -> !om.class.type<@A>
  %b = om.object @B(%a) : (!om.class.type<@A>) -> !om.class.type<@B>
  %a2 = om.object @A(%b) : (!om.class.type<@B>) -> !om.class.type<@A>
  %l = om.list_create %a, %a2 : !om.class.type<@A>
  %me = om.elaborated_object @Top(%a, %b, %l, %me) : (!om.class.type<@A>,
      !om.class.type<@B>, !om.list<!om.class.type<@A>>,
      !om.class.type<@Top>) -> !om.class.type<@Top>
  %self2 = om.object.field %me["self"] : (!om.class.type<@Top>) -> !om.class.type<@Top>
  %again = om.object.field %self2["self"] : (!om.class.type<@Top>) -> !om.class.type<@Top>
  om.class.fields %a, %b, %l, %again : !om.class.type<@A>,
      !om.class.type<@B>, !om.list<!om.class.type<@A>>, !om.class.type<@Top>
}

// -----

// Every operation with an unknown operand gives unknown (null); a list keeps
// its unknown elements; an unknown object's fields are unknown.
// CHECK: {"class":"Top","fields":{"sum":null,"cat":null,"eq":null,"field":null,"list":[null,1],"path":null,"fpath":null,"unknown":null,"cast":null,"xor":null}}
hw.hierpath private @p [@M::@i]
om.class @W() -> (v: !om.integer) {
  %v = om.constant #om.integer<1 : si64> : !om.integer
  om.class.fields %v : !om.integer
}
om.class @Top(%i: !om.integer, %s: !om.string, %w: !om.class.type<@W>,
    %b: i1) -> (sum: !om.integer, cat: !om.string, eq: i1, field: !om.integer,
    list: !om.list<!om.integer>, path: !om.path, fpath: !om.frozenpath,
    unknown: !om.class.type<@W>, cast: !om.any, xor: i1) {
  %one = om.constant #om.integer<1 : si64> : !om.integer
  %sum = om.integer.add %i, %one : !om.integer
  %a = om.constant "a" : !om.string
  %cat = om.string.concat %a, %s : !om.string
  %eq = om.prop.eq %s, %a : !om.string
  %field = om.object.field %w["v"] : (!om.class.type<@W>) -> !om.integer
  %list = om.list_create %i, %one : !om.integer
  %ub = om.unknown : !om.basepath
  %path = om.path_create reference %ub @p
  %ufb = om.unknown : !om.frozenbasepath
  %fpath = om.frozenpath_create reference %ufb "M>r"
  %unknown = om.unknown : !om.class.type<@W>
  %cast = om.any_cast %i : (!om.integer) -> !om.any
  %t = om.constant true
  %xor = om.integer.xor %b, %t : i1
  om.class.fields %sum, %cat, %eq, %field, %list, %path, %fpath, %unknown,
      %cast, %xor : !om.integer, !om.string, i1, !om.integer,
      !om.list<!om.integer>, !om.path, !om.frozenpath, !om.class.type<@W>,
      !om.any, i1
}

// -----

// Names that are not UTF-8 are written with replacement characters, in keys
// and in strings alike.
// CHECK: {"class":"Top","fields":{"x{{.+}}":{"$anchor":"o1","class":"W","fields":{}},"y":{"$ref":"#o1"},"s":"a{{.+}}"}}
om.class @W() -> () {
  om.class.fields
}
om.class @Top() -> ("x\FF": !om.class.type<@W>, y: !om.class.type<@W>, s: !om.string) {
  %w = om.object @W() : () -> !om.class.type<@W>
  %s = om.constant "a\FE" : !om.string
  om.class.fields %w, %w, %s : !om.class.type<@W>, !om.class.type<@W>, !om.string
}

// -----

// Values used before their definition.
// CHECK: {"class":"Top","fields":{"x":12,"y":9}}
om.class @Top() -> (x: !om.integer, y: !om.integer) {
  %x = om.integer.add %y, %c : !om.integer
  %y = om.integer.mul %c, %c : !om.integer
  %c = om.constant #om.integer<3 : si64> : !om.integer
  om.class.fields %x, %y : !om.integer, !om.integer
}

// -----

// Fields read across a cycle of objects, each before the object is made:
// `x` of A needs `y` of B, which needs `z` of A.
// CHECK: {"class":"Top","fields":{"ax":6,"b":{"class":"B","fields":{"y":5}}}}
om.class @A(%b: !om.class.type<@B>) -> (x: !om.integer, z: !om.integer) {
  %y = om.object.field %b["y"] : (!om.class.type<@B>) -> !om.integer
  %one = om.constant #om.integer<1 : si64> : !om.integer
  %x = om.integer.add %y, %one : !om.integer
  %z = om.constant #om.integer<5 : si64> : !om.integer
  om.class.fields %x, %z : !om.integer, !om.integer
}
om.class @B(%a: !om.class.type<@A>) -> (y: !om.integer) {
  %y = om.object.field %a["z"] : (!om.class.type<@A>) -> !om.integer
  om.class.fields %y : !om.integer
}
om.class @Top() -> (ax: !om.integer, b: !om.class.type<@B>) {
  %ax = om.object.field %a["x"] : (!om.class.type<@A>) -> !om.integer
  %a = om.object @A(%b) : (!om.class.type<@B>) -> !om.class.type<@A>
  %b = om.object @B(%a) : (!om.class.type<@A>) -> !om.class.type<@B>
  om.class.fields %ax, %b : !om.integer, !om.class.type<@B>
}

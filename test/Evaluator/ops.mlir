// Every kind of operation evaluated; one @Top per chunk, written on one line.
// RUN: om-eval %s --class=Top --split-input-file --indent=0 | FileCheck %s

// Constants of every kind; integers are exact at any width.
// CHECK: {"class":"Top","fields":{"i":42,"big":123456789012345678901234567890,"neg":-5,"t":true,"f":false,"u8":255,"s8":-128,"s":"a\"b\n","l":[1,-2],"r":{"module":"M","name":"w"},"y":{"symbol":"Top"},"e":[]}}
om.class @Top() -> (i: !om.integer, big: !om.integer, neg: !om.integer,
    t: i1, f: i1, u8: ui8, s8: i8, s: !om.string, l: !om.list<!om.integer>,
    r: !om.ref, y: !om.sym_ref, e: !om.list<!om.string>) {
  %i = om.constant #om.integer<42 : si64> : !om.integer
  %big = om.constant #om.integer<123456789012345678901234567890 : si128> : !om.integer
  %neg = om.constant #om.integer<-5 : si8> : !om.integer
  %t = om.constant true
  %f = om.constant false
  %u8 = om.constant 255 : ui8
  %s8 = om.constant -128 : i8
  %s = om.constant "a\"b\0A" : !om.string
  %l = om.constant #om.list<!om.integer, [#om.integer<1 : si64>, #om.integer<-2 : si64>]> : !om.list<!om.integer>
  %r = om.constant #om.ref<<@M::@w>> : !om.ref
  %y = om.constant #om.sym_ref<@Top> : !om.sym_ref
  %e = om.list_create : !om.string
  om.class.fields %i, %big, %neg, %t, %f, %u8, %s8, %s, %l, %r, %y, %e
      : !om.integer, !om.integer, !om.integer, i1, i1, ui8, i8, !om.string,
        !om.list<!om.integer>, !om.ref, !om.sym_ref, !om.list<!om.string>
}

// -----

// Integer operations through the dialect's rules: the narrower operand is
// extended, add and mul wrap at the common width, shl widens, shr keeps the
// sign; bitwise operations on builtin integers keep their type.
// CHECK: {"class":"Top","fields":{"add":-1,"wrap":-128,"mul":-6,"shl":340282366920938463463374607431768211456,"shr":-2,"and":8,"or":14,"xor":6,"bits":255}}
om.class @Top() -> (add: !om.integer, wrap: !om.integer, mul: !om.integer,
    shl: !om.integer, shr: !om.integer, and: i8, or: i8, xor: i8, bits: ui8) {
  %m3 = om.constant #om.integer<-3 : si8> : !om.integer
  %two = om.constant #om.integer<2 : si64> : !om.integer
  %add = om.integer.add %m3, %two : !om.integer
  %max = om.constant #om.integer<127 : si8> : !om.integer
  %one8 = om.constant #om.integer<1 : si8> : !om.integer
  %wrap = om.integer.add %max, %one8 : !om.integer
  %mul = om.integer.mul %m3, %two : !om.integer
  %one = om.constant #om.integer<1 : si64> : !om.integer
  %c128 = om.constant #om.integer<128 : si64> : !om.integer
  %shl = om.integer.shl %one, %c128 : !om.integer
  %shr = om.integer.shr %m3, %one : !om.integer
  %a = om.constant 12 : i8
  %b = om.constant 10 : i8
  %and = om.integer.and %a, %b : i8
  %or = om.integer.or %a, %b : i8
  %xor = om.integer.xor %a, %b : i8
  %u = om.constant 15 : ui8
  %v = om.constant 240 : ui8
  %bits = om.integer.or %u, %v : ui8
  om.class.fields %add, %wrap, %mul, %shl, %shr, %and, %or, %xor, %bits
      : !om.integer, !om.integer, !om.integer, !om.integer, !om.integer, i8,
        i8, i8, ui8
}

// -----

// Strings, equality, lists and casts; values may be used before their
// definition.
// CHECK: {"class":"Top","fields":{"s":"abcab","eq":true,"ne":false,"ieq":true,"beq":false,"l":{{\[\[}}"ab","c"],["ab"],[]],"any":"ab","cat":["ab","c","ab"]}}
om.class @Top() -> (s: !om.string, eq: i1, ne: i1, ieq: i1, beq: i1,
    l: !om.list<!om.list<!om.string>>, any: !om.any, cat: !om.list<!om.string>) {
  %s = om.string.concat %ab, %c, %ab : !om.string
  %ab = om.string.concat %a, %b : !om.string
  %a = om.constant "a" : !om.string
  %b = om.constant "b" : !om.string
  %c = om.constant "c" : !om.string
  %ab2 = om.constant "ab" : !om.string
  %eq = om.prop.eq %ab, %ab2 : !om.string
  %ne = om.prop.eq %a, %b : !om.string
  %m1a = om.constant #om.integer<-1 : si8> : !om.integer
  %m1b = om.constant #om.integer<-1 : si64> : !om.integer
  %ieq = om.prop.eq %m1a, %m1b : !om.integer
  %t = om.constant true
  %f = om.constant false
  %beq = om.prop.eq %t, %f : i1
  %l1 = om.list_create %ab, %c : !om.string
  %l2 = om.list_create %ab : !om.string
  %l3 = om.list_create : !om.string
  %l = om.list_create %l1, %l2, %l3 : !om.list<!om.string>
  %any = om.any_cast %ab : (!om.string) -> !om.any
  %cat = om.list_concat %l1, %l3, %l2 : <!om.string>
  om.class.fields %s, %eq, %ne, %ieq, %beq, %l, %any, %cat
      : !om.string, i1, i1, i1, i1, !om.list<!om.list<!om.string>>, !om.any,
        !om.list<!om.string>
}

// -----

// Paths: a symbolic path is the base path followed by the steps of its
// hw.hierpath; for targets that name something in a module the last element
// is that name. Frozen paths join their base path with their path string.
// CHECK: {"class":"Top","fields":{"base":{"basepath":"Top/a:A/b"},"inst":{"kind":"instance","path":"Top/a:A/b:B/c:"},"ref":{"kind":"reference","path":"Top/a:A/b:B>c"},"mref":{"kind":"member_reference","path":"Top/a:B>c"},"dt":{"kind":"dont_touch","path":"B>c"},"mod":{"kind":"member_instance","path":"B/c:C"},"empty":{"kind":null,"path":""},"fbase":{"basepath":"Top/a:X/y"},"fpath":{"kind":"reference","path":"Top/a:X/y:Y>r[3].v"},"fempty":{"kind":null,"path":""}}}
hw.module @Root {}
hw.hierpath private @ab [@Top::@a, @A::@b]
hw.hierpath private @bc [@B::@c]
hw.hierpath private @bcC [@B::@c, @C]
om.class @Top(%root: !om.basepath, %froot: !om.frozenbasepath) -> (
    base: !om.basepath, inst: !om.path, ref: !om.path, mref: !om.path,
    dt: !om.path, mod: !om.path, empty: !om.path, fbase: !om.frozenbasepath,
    fpath: !om.frozenpath, fempty: !om.frozenpath) {
  %base = om.basepath_create %root @ab
  %inst = om.path_create instance %base @bc
  %ref = om.path_create reference %base @bc
  %top = om.frozenbasepath_create %froot "Top/a"
  %mref = om.path_create member_reference %top2 @bc
  %top2 = om.basepath_create %root @a
  %dt = om.path_create dont_touch %root @bc
  %mod = om.path_create member_instance %root @bcC
  %empty = om.path_empty
  %fbase = om.frozenbasepath_create %top "X/y"
  %fpath = om.frozenpath_create reference %fbase "Y>r[3].v"
  %fempty = om.frozenpath_empty
  om.class.fields %base, %inst, %ref, %mref, %dt, %mod, %empty, %fbase,
      %fpath, %fempty
      : !om.basepath, !om.path, !om.path, !om.path, !om.path, !om.path,
        !om.path, !om.frozenbasepath, !om.frozenpath, !om.frozenpath
}
hw.hierpath private @a [@Top::@a]

// -----

// Objects: one new object per om.object, actual parameters bound to the
// formal ones, fields read one level at a time; an elaborated object has its
// operands as field values. The same object met again is a $ref.
// CHECK: {"class":"Top","fields":{"w1":{"$anchor":"o1","class":"W","fields":{"size":8,"name":"w8"}},"w2":{"class":"W","fields":{"size":8,"name":"w8"}},"e":{"class":"W","fields":{"size":3,"name":"ext"}},"again":{"$ref":"#o1"},"sum":11,"x":{"class":"X","fields":{"v":5}},"xv":5}}
om.class @W(%size: !om.integer, %n: !om.string) -> (size: !om.integer, name: !om.string) {
  %w = om.constant "w" : !om.string
  %name = om.string.concat %w, %n : !om.string
  om.class.fields %size, %name : !om.integer, !om.string
}
om.class.extern @X() -> (v: !om.integer) {}
om.class @Top() -> (w1: !om.class.type<@W>, w2: !om.class.type<@W>,
    e: !om.class.type<@W>, again: !om.class.type<@W>, sum: !om.integer,
    x: !om.class.type<@X>, xv: !om.integer) {
  %eight = om.constant #om.integer<8 : si64> : !om.integer
  %three = om.constant #om.integer<3 : si64> : !om.integer
  %n = om.constant "8" : !om.string
  %ext = om.constant "ext" : !om.string
  %w1 = om.object @W(%eight, %n) : (!om.integer, !om.string) -> !om.class.type<@W>
  %w2 = om.object @W(%eight, %n) : (!om.integer, !om.string) -> !om.class.type<@W>
  %e = om.elaborated_object @W(%three, %ext) : (!om.integer, !om.string) -> !om.class.type<@W>
  %s1 = om.object.field %w1["size"] : (!om.class.type<@W>) -> !om.integer
  %s3 = om.object.field %e["size"] : (!om.class.type<@W>) -> !om.integer
  %sum = om.integer.add %s1, %s3 : !om.integer
  %five = om.constant #om.integer<5 : si64> : !om.integer
  %x = om.elaborated_object @X(%five) : (!om.integer) -> !om.class.type<@X>
  %xv = om.object.field %x["v"] : (!om.class.type<@X>) -> !om.integer
  om.class.fields %w1, %w2, %e, %w1, %sum, %x, %xv
      : !om.class.type<@W>, !om.class.type<@W>, !om.class.type<@W>,
        !om.class.type<@W>, !om.integer, !om.class.type<@X>, !om.integer
}

// -----

// Integers of width 0.
// CHECK: {"class":"Top","fields":{"and":0,"shl":0,"shr":0,"mul":0,"eq":true}}
om.class @Top() -> (and: i0, shl: !om.integer, shr: !om.integer,
    mul: !om.integer, eq: i1) {
  %x = om.constant 0 : i0
  %y = om.constant #om.integer<0 : si0> : !om.integer
  %and = om.integer.and %x, %x : i0
  %shl = om.integer.shl %y, %y : !om.integer
  %shr = om.integer.shr %y, %y : !om.integer
  %mul = om.integer.mul %y, %y : !om.integer
  %eq = om.prop.eq %y, %shl : !om.integer
  om.class.fields %and, %shl, %shr, %mul, %eq
      : i0, !om.integer, !om.integer, !om.integer, i1
}

// -----

// Only i1 holds booleans; ui1 and si1 hold integers.
// CHECK: {"class":"Top","fields":{"b":true,"u":1,"s":-1}}
om.class @Top() -> (b: i1, u: ui1, s: si1) {
  %b = om.constant true
  %u = om.constant 1 : ui1
  %s = om.constant -1 : si1
  om.class.fields %b, %u, %s : i1, ui1, si1
}

// The model of the HTML page tests: every kind of value, a deep chain,
// shared objects and a cycle, a long list, hostile strings and names that
// are members of JavaScript objects.
hw.module @Top {}
hw.module @Mid {}
hw.hierpath private @mid_b [@Top::@a, @Mid::@b]

om.class @Leaf(%n: !om.integer, %tag: !om.string)
    -> (n: !om.integer, tag: !om.string) {
  om.class.fields %n, %tag : !om.integer, !om.string
}

om.class @constructor(%x: !om.integer)
    -> (__proto__: !om.integer, toString: !om.string,
        constructor: !om.integer) {
  %s = om.constant "proto-text" : !om.string
  om.class.fields %x, %s, %x : !om.integer, !om.string, !om.integer
}

om.class @Deep3() -> (needle: !om.string) {
  %s = om.constant "needle-in-the-haystack" : !om.string
  om.class.fields %s : !om.string
}
om.class @Deep2() -> (d: !om.class.type<@Deep3>) {
  %d = om.object @Deep3() : () -> !om.class.type<@Deep3>
  om.class.fields %d : !om.class.type<@Deep3>
}
om.class @Deep1() -> (d: !om.class.type<@Deep2>) {
  %d = om.object @Deep2() : () -> !om.class.type<@Deep2>
  om.class.fields %d : !om.class.type<@Deep2>
}

om.class @Node(%name: !om.string, %peer: !om.class.type<@Node>)
    -> (name: !om.string, peer: !om.class.type<@Node>) {
  om.class.fields %name, %peer : !om.string, !om.class.type<@Node>
}

om.class @Chip(%base: !om.basepath, %fbase: !om.frozenbasepath)
    -> (size: !om.integer, big: !om.integer, flag: i1, unknown: !om.integer,
        script: !om.string, img: !om.string, comment: !om.string,
        cores: !om.list<!om.class.type<@Leaf>>, shared: !om.class.type<@Leaf>,
        again: !om.class.type<@Leaf>, a: !om.class.type<@Node>,
        b: !om.class.type<@Node>, odd: !om.class.type<@constructor>,
        deep: !om.class.type<@Deep1>, ref: !om.ref, sym: !om.sym_ref,
        path: !om.path, empty: !om.path, frozen: !om.frozenpath,
        base: !om.basepath, many: !om.list<!om.integer>, long: !om.string,
        anything: !om.any) {
  %c4096 = om.constant #om.integer<4096 : si64> : !om.integer
  %one = om.constant #om.integer<1 : si64> : !om.integer
  %c100 = om.constant #om.integer<100 : si64> : !om.integer
  %big = om.integer.shl %one, %c100 : !om.integer
  %flag = om.constant true
  %u = om.unknown : !om.integer
  %script = om.constant "</script><script>window.omPwned = 1</script>" : !om.string
  %img = om.constant "<img src=x onerror=\"window.omPwned = 2\">" : !om.string
  %comment = om.constant "<!-- \E2\80\A8 \E2\80\A9 -->" : !om.string
  %long = om.string.concat %script, %script, %script, %script, %script,
      %script, %script, %script, %script, %script : !om.string
  %t0 = om.constant "core0" : !om.string
  %t1 = om.constant "core1" : !om.string
  %l0 = om.object @Leaf(%one, %t0) : (!om.integer, !om.string) -> !om.class.type<@Leaf>
  %l1 = om.object @Leaf(%c4096, %t1) : (!om.integer, !om.string) -> !om.class.type<@Leaf>
  %cores = om.list_create %l0, %l1 : !om.class.type<@Leaf>
  %na = om.constant "a" : !om.string
  %a = om.object @Node(%na, %b)
      : (!om.string, !om.class.type<@Node>) -> !om.class.type<@Node>
  %b = om.object @Node(%img, %a)
      : (!om.string, !om.class.type<@Node>) -> !om.class.type<@Node>
  %odd = om.object @constructor(%c100) : (!om.integer) -> !om.class.type<@constructor>
  %deep = om.object @Deep1() : () -> !om.class.type<@Deep1>
  %ref = om.constant #om.ref<<@Top::@w>> : !om.ref
  %sym = om.constant #om.sym_ref<@Leaf> : !om.sym_ref
  %bp = om.basepath_create %base @mid_b
  %path = om.path_create reference %bp @mid_b
  %empty = om.path_empty
  %anything = om.any_cast %c100 : (!om.integer) -> !om.any
  %frozen = om.frozenpath_create member_reference %fbase "Top/a:Mid>regs[2].valid"
  // MANY: the test adds 450 integers %many here.
  om.class.fields %c4096, %big, %flag, %u, %script, %img, %comment, %cores,
      %l1, %l1, %a, %b, %odd, %deep, %ref, %sym, %path, %empty, %frozen, %bp,
      %many, %long, %anything
      : !om.integer, !om.integer, i1, !om.integer, !om.string, !om.string,
        !om.string, !om.list<!om.class.type<@Leaf>>, !om.class.type<@Leaf>,
        !om.class.type<@Leaf>, !om.class.type<@Node>, !om.class.type<@Node>,
        !om.class.type<@constructor>, !om.class.type<@Deep1>, !om.ref,
        !om.sym_ref, !om.path, !om.path, !om.frozenpath, !om.basepath,
        !om.list<!om.integer>, !om.string, !om.any
}

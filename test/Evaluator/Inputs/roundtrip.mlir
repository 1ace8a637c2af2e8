// Values of every kind the evaluator writes (Make), and a class that takes
// them back as parameters (Echo).
hw.module @SoC {}
hw.module @Core {}
hw.hierpath private @alu [@SoC::@cpu0, @Core::@alu]

om.class @Make(%base: !om.basepath, %fbase: !om.frozenbasepath)
    -> (p: !om.path, fp: !om.frozenpath, b: !om.basepath,
        fb: !om.frozenbasepath, e: !om.path, r: !om.ref, q: !om.ref,
        s: !om.sym_ref, n: !om.integer, u: ui64, t: !om.string, f: i1,
        l: !om.list<!om.list<!om.integer>>) {
  %b = om.basepath_create %base @alu
  %p = om.path_create instance %base @alu
  %fp = om.frozenpath_create member_reference %fbase "SoC/cpu0:Core>regs[0].valid"
  %fb = om.frozenbasepath_create %fbase "SoC/cpu0"
  %e = om.path_empty
  %r = om.constant #om.ref<<@SoC::@w>> : !om.ref
  %q = om.constant #om.ref<<@SoC::@"n::@o">> : !om.ref
  %s = om.constant #om.sym_ref<@Core> : !om.sym_ref
  %one = om.constant #om.integer<1 : si64> : !om.integer
  %c200 = om.constant #om.integer<200 : si64> : !om.integer
  %wide = om.integer.shl %one, %c200 : !om.integer
  %m = om.constant #om.integer<-3 : si64> : !om.integer
  %n = om.integer.mul %m, %wide : !om.integer
  %u = om.constant 18446744073709551615 : ui64
  %t = om.constant "tab\09here \"quoted\"" : !om.string
  %f = om.constant true
  %l0 = om.list_create %n, %one : !om.integer
  %l1 = om.list_create : !om.integer
  %l = om.list_create %l0, %l1 : !om.list<!om.integer>
  om.class.fields %p, %fp, %b, %fb, %e, %r, %q, %s, %n, %u, %t, %f, %l
      : !om.path, !om.frozenpath, !om.basepath, !om.frozenbasepath, !om.path,
        !om.ref, !om.ref, !om.sym_ref, !om.integer, ui64, !om.string, i1,
        !om.list<!om.list<!om.integer>>
}

om.class @Echo(%p: !om.path, %fp: !om.frozenpath, %b: !om.basepath,
    %fb: !om.frozenbasepath, %e: !om.path, %r: !om.ref, %q: !om.ref,
    %s: !om.sym_ref, %n: !om.integer, %u: ui64, %t: !om.string, %f: i1,
    %l: !om.list<!om.list<!om.integer>>)
    -> (p: !om.path, fp: !om.frozenpath, b: !om.basepath,
        fb: !om.frozenbasepath, e: !om.path, r: !om.ref, q: !om.ref,
        s: !om.sym_ref, n: !om.integer, u: ui64, t: !om.string, f: i1,
        l: !om.list<!om.list<!om.integer>>) {
  om.class.fields %p, %fp, %b, %fb, %e, %r, %q, %s, %n, %u, %t, %f, %l
      : !om.path, !om.frozenpath, !om.basepath, !om.frozenbasepath, !om.path,
        !om.ref, !om.ref, !om.sym_ref, !om.integer, ui64, !om.string, i1,
        !om.list<!om.list<!om.integer>>
}

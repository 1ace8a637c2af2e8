om.class.extern @Ext(%x: !om.integer) -> (x: !om.integer) {}
om.class @P(%n: !om.integer, %s: !om.string, %b: i1, %w: si8, %u: ui8,
    %l: !om.list<!om.list<!om.integer>>, %base: !om.basepath,
    %fbase: !om.frozenbasepath, %path: !om.frozenpath, %sym: !om.sym_ref)
    -> (n: !om.integer, s: !om.string, b: i1, w: si8, u: ui8,
        l: !om.list<!om.list<!om.integer>>, base: !om.basepath,
        fbase: !om.frozenbasepath, path: !om.frozenpath, sym: !om.sym_ref) {
  om.class.fields %n, %s, %b, %w, %u, %l, %base, %fbase, %path, %sym
      : !om.integer, !om.string, i1, si8, ui8,
        !om.list<!om.list<!om.integer>>, !om.basepath, !om.frozenbasepath,
        !om.frozenpath, !om.sym_ref
}

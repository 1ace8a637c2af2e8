om.class @N(%i: !om.integer, %u8: ui8, %s8: si8, %z: i0, %b: i1,
    %s: !om.string, %l: !om.list<!om.list<si8>>, %base: !om.frozenbasepath,
    %p: !om.path, %r: !om.ref, %y: !om.sym_ref, %a: !om.any)
    -> (i: !om.integer, u8: ui8, s8: si8, z: i0, b: i1, s: !om.string,
        l: !om.list<!om.list<si8>>, base: !om.frozenbasepath, p: !om.path,
        r: !om.ref, y: !om.sym_ref, a: !om.any) {
  om.class.fields %i, %u8, %s8, %z, %b, %s, %l, %base, %p, %r, %y, %a
      : !om.integer, ui8, si8, i0, i1, !om.string, !om.list<!om.list<si8>>,
        !om.frozenbasepath, !om.path, !om.ref, !om.sym_ref, !om.any
}

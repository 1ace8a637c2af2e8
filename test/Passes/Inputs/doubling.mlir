// Generated: a list and a string doubled 20 times.
om.class @Top() -> (l: !om.list<!om.integer>, s: !om.string) {
  %c = om.constant #om.integer<1 : si8> : !om.integer
  %l0 = om.list_create %c : !om.integer
  %s0 = om.constant "ab" : !om.string
  %l1 = om.list_concat %l0, %l0 : !om.list<!om.integer>
  %s1 = om.string.concat %s0, %s0 : !om.string
  %l2 = om.list_concat %l1, %l1 : !om.list<!om.integer>
  %s2 = om.string.concat %s1, %s1 : !om.string
  %l3 = om.list_concat %l2, %l2 : !om.list<!om.integer>
  %s3 = om.string.concat %s2, %s2 : !om.string
  %l4 = om.list_concat %l3, %l3 : !om.list<!om.integer>
  %s4 = om.string.concat %s3, %s3 : !om.string
  %l5 = om.list_concat %l4, %l4 : !om.list<!om.integer>
  %s5 = om.string.concat %s4, %s4 : !om.string
  %l6 = om.list_concat %l5, %l5 : !om.list<!om.integer>
  %s6 = om.string.concat %s5, %s5 : !om.string
  %l7 = om.list_concat %l6, %l6 : !om.list<!om.integer>
  %s7 = om.string.concat %s6, %s6 : !om.string
  %l8 = om.list_concat %l7, %l7 : !om.list<!om.integer>
  %s8 = om.string.concat %s7, %s7 : !om.string
  %l9 = om.list_concat %l8, %l8 : !om.list<!om.integer>
  %s9 = om.string.concat %s8, %s8 : !om.string
  %l10 = om.list_concat %l9, %l9 : !om.list<!om.integer>
  %s10 = om.string.concat %s9, %s9 : !om.string
  %l11 = om.list_concat %l10, %l10 : !om.list<!om.integer>
  %s11 = om.string.concat %s10, %s10 : !om.string
  %l12 = om.list_concat %l11, %l11 : !om.list<!om.integer>
  %s12 = om.string.concat %s11, %s11 : !om.string
  %l13 = om.list_concat %l12, %l12 : !om.list<!om.integer>
  %s13 = om.string.concat %s12, %s12 : !om.string
  %l14 = om.list_concat %l13, %l13 : !om.list<!om.integer>
  %s14 = om.string.concat %s13, %s13 : !om.string
  %l15 = om.list_concat %l14, %l14 : !om.list<!om.integer>
  %s15 = om.string.concat %s14, %s14 : !om.string
  %l16 = om.list_concat %l15, %l15 : !om.list<!om.integer>
  %s16 = om.string.concat %s15, %s15 : !om.string
  %l17 = om.list_concat %l16, %l16 : !om.list<!om.integer>
  %s17 = om.string.concat %s16, %s16 : !om.string
  %l18 = om.list_concat %l17, %l17 : !om.list<!om.integer>
  %s18 = om.string.concat %s17, %s17 : !om.string
  %l19 = om.list_concat %l18, %l18 : !om.list<!om.integer>
  %s19 = om.string.concat %s18, %s18 : !om.string
  %l20 = om.list_concat %l19, %l19 : !om.list<!om.integer>
  %s20 = om.string.concat %s19, %s19 : !om.string
  om.class.fields %l20, %s20 : !om.list<!om.integer>, !om.string
}

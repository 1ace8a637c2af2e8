// Not verified on parsing: the paths name a module and nothing.
hw.module @Top {}
om.class @Unresolved(%base: !om.basepath) -> (p: !om.path, b: !om.basepath) {
  // expected-error @below {{'om.path_create' op invalid symbol reference}}
  %p = om.path_create instance %base @Top
  // expected-error @below {{'om.basepath_create' op invalid symbol reference}}
  %b = om.basepath_create %base @nothing
  om.class.fields %p, %b : !om.path, !om.basepath
}

// expected-error @+1 {{redefinition of public symbol @Cache}}
om.class @Cache() {
  om.class.fields
}

// Equal to the @Same of a.mlir but for its location: kept once.
hw.module @Same {}

// expected-error @+1 {{redefinition of public symbol @Differs}}
hw.module @Differs attributes {kind = "other"} {}

// A class cannot take the name of a hierarchical path either.
// expected-error @+1 {{redefinition of public symbol @path}}
om.class @path() {
  om.class.fields
}

// expected-error @+1 {{redefinition of public symbol @Body}}
hw.module @Body {
  %0 = om.constant "y" : !om.string
}

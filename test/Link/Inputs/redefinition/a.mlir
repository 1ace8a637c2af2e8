// expected-note @+1 {{previous definition is here}}
om.class @Cache() {
  om.class.fields
}

hw.module @Same {}

// expected-note @+1 {{previous definition is here}}
hw.module @Differs {}

// expected-note @+1 {{previous definition is here}}
hw.hierpath @path [@Same::@x]

// expected-note @+1 {{previous definition is here}}
hw.module @Body {
  %0 = om.constant "x" : !om.string
}

// expected-note @+4 {{formal parameter #1 has type '!om.integer' here but '!om.string' in the declaration}}
// expected-note @+3 {{2 formal parameters here but 1 in the declaration}}
// expected-note @+2 {{field "size" has type '!om.integer' here but '!om.string' in the declaration}}
// expected-note @+1 {{no field "depth" here, but the declaration has one of type '!om.integer'}}
om.class @Cache(%size: !om.integer, %ways: !om.integer)
    -> (size: !om.integer, ways: !om.integer) {
  om.class.fields %size, %ways : !om.integer, !om.integer
}

// expected-note @+1 {{@Core is defined here}}
hw.module @Core {}

// The parameter names do not matter, their types do.
// expected-error @+1 {{declaration of class @Cache does not match its definition}}
om.class.extern @Cache(%kb: !om.integer, %ways: !om.string) -> (size: !om.integer) {
}

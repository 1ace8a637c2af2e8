// expected-error @+1 {{declaration of class @Cache does not match its definition}}
om.class.extern @Cache(%size: !om.integer, %ways: !om.integer)
    -> (ways: !om.integer, size: !om.string) {
}

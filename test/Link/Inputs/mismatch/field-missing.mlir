// expected-error @+1 {{declaration of class @Cache does not match its definition}}
om.class.extern @Cache(%size: !om.integer, %ways: !om.integer)
    -> (size: !om.integer, depth: !om.integer) {
}

// expected-error @+1 {{declaration of class @Core names a symbol that is not a class}}
om.class.extern @Core() {
}

om.class.extern @Missing(%n: !om.integer) -> (x: !om.string) {
}

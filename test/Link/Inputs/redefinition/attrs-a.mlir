// expected-note @+1 {{earlier value: "a"}}
module attributes {om.unit = "a", om.version = 1 : i32} {
}

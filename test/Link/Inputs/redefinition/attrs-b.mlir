// expected-error @+1 {{module attribute 'om.unit' differs from that of an earlier input}}
module attributes {om.unit = "b", om.version = 1 : i32, om.extra} {
}

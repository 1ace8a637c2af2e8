module attributes {om.version = 1 : i32, om.extra} {
}

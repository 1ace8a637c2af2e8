// RUN: om-opt --allow-unregistered-dialect %s -split-input-file -verify-diagnostics

hw.module @M {
  %base = "test.source"() : () -> !om.frozenbasepath
  // A base path needs a step.
  // expected-error @below {{invalid base path}}
  %0 = om.frozenbasepath_create %base "Top"
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.frozenbasepath
  // A trailing separator.
  // expected-error @below {{invalid base path}}
  %0 = om.frozenbasepath_create %base "Top/a:"
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.frozenbasepath
  // A step without instance.
  // expected-error @below {{invalid base path}}
  %0 = om.frozenbasepath_create %base "Top/a:B"
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.frozenbasepath
  // A missing module.
  // expected-error @below {{invalid base path}}
  %0 = om.frozenbasepath_create %base "/a"
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.frozenbasepath
  // A blank.
  // expected-error @below {{invalid base path}}
  %0 = om.frozenbasepath_create %base "Top/a b"
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.frozenbasepath
  // expected-error @below {{invalid base path}}
  %0 = om.frozenbasepath_create %base "Top/a~b"
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.frozenbasepath
  // Left-over input.
  // expected-error @below {{invalid base path}}
  %0 = om.frozenbasepath_create %base "Top/a/b"
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.frozenbasepath
  // expected-error @below {{expected string}}
  %0 = om.frozenbasepath_create %base Top
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.frozenbasepath
  // An empty path.
  // expected-error @below {{invalid path}}
  %0 = om.frozenpath_create reference %base ""
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.frozenbasepath
  // A blank.
  // expected-error @below {{invalid path}}
  %0 = om.frozenpath_create reference %base " Top"
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.frozenbasepath
  // expected-error @below {{invalid path}}
  %0 = om.frozenpath_create reference %base "Top>r[ 0]"
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.frozenbasepath
  // A step must end in a module.
  // expected-error @below {{invalid path}}
  %0 = om.frozenpath_create reference %base "Top/a"
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.frozenbasepath
  // Left-over input.
  // expected-error @below {{invalid path}}
  %0 = om.frozenpath_create reference %base "Top:a"
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.frozenbasepath
  // A trailing separator.
  // expected-error @below {{invalid path}}
  %0 = om.frozenpath_create reference %base "Top/a:"
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.frozenbasepath
  // expected-error @below {{invalid path}}
  %0 = om.frozenpath_create reference %base "Top>"
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.frozenbasepath
  // expected-error @below {{invalid path}}
  %0 = om.frozenpath_create reference %base "Top>r."
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.frozenbasepath
  // expected-error @below {{invalid path}}
  %0 = om.frozenpath_create reference %base "Top>r["
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.frozenbasepath
  // An empty index.
  // expected-error @below {{invalid path}}
  %0 = om.frozenpath_create reference %base "Top>r[]"
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.frozenbasepath
  // An unclosed index.
  // expected-error @below {{invalid path}}
  %0 = om.frozenpath_create reference %base "Top>r[0"
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.frozenbasepath
  // A selector is an identifier.
  // expected-error @below {{invalid path}}
  %0 = om.frozenpath_create reference %base "Top>r[[0]]"
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.frozenbasepath
  // expected-error @below {{invalid path}}
  %0 = om.frozenpath_create reference %base "Top>r|x"
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.frozenbasepath
  // expected-error @below {{expected string}}
  %0 = om.frozenpath_create reference %base @Top
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.frozenbasepath
  // expected-error @below {{expected string or keyword containing one of the following enum values for attribute 'targetKind' [dont_touch, instance, member_instance, member_reference, reference]}}
  %0 = om.frozenpath_create bogus %base "Top"
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.frozenbasepath
  // expected-error @below {{invalid targetKind attribute specification: "Reference"}}
  %0 = om.frozenpath_create "Reference" %base "Top"
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.frozenbasepath
  // expected-error @below {{'om.frozenpath_create' op requires attribute 'targetKind'}}
  %0 = om.frozenpath_create "" %base "Top"
}

// -----

hw.module @M {
  // expected-note @below {{prior use here}}
  %empty = om.frozenpath_empty
  // The operand is always a frozen base path.
  // expected-error @below {{use of value '%empty' expects different type than prior uses: '!om.frozenbasepath' vs '!om.frozenpath'}}
  %0 = om.frozenpath_create reference %empty "Top"
}

// -----

hw.module @M {
  // expected-note @below {{prior use here}}
  %base = "test.source"() : () -> !om.basepath
  // expected-error @below {{use of value '%base' expects different type than prior uses: '!om.frozenbasepath' vs '!om.basepath'}}
  %0 = om.frozenbasepath_create %base "Top/a"
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.frozenbasepath
  // expected-error @below {{'om.frozenbasepath_create' op attribute 'path' failed to satisfy constraint: An attribute that represents an instance path}}
  %0 = om.frozenbasepath_create %base "Top/a" {path = "Top/a"}
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.frozenbasepath
  // expected-error @below {{'om.frozenpath_create' op attribute 'module' failed to satisfy constraint: string attribute}}
  %0 = om.frozenpath_create reference %base "Top" {module = @Top}
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.frozenbasepath
  // expected-error @below {{Invalid attribute `path` in property conversion: "Top/a"}}
  %0 = "om.frozenbasepath_create"(%base) <{path = "Top/a"}> : (!om.frozenbasepath) -> !om.frozenbasepath
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.frozenbasepath
  // expected-error @below {{'om.frozenbasepath_create' op requires attribute 'path'}}
  %0 = "om.frozenbasepath_create"(%base) : (!om.frozenbasepath) -> !om.frozenbasepath
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.frozenbasepath
  // Presence is checked in storage order: `field` first.
  // expected-error @below {{'om.frozenpath_create' op requires attribute 'field'}}
  %0 = "om.frozenpath_create"(%base) <{module = "Top", path = #om<path[]>, ref = ""}> : (!om.frozenbasepath) -> !om.frozenpath
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.frozenbasepath
  // expected-error @below {{'om.frozenpath_create' op requires attribute 'module'}}
  %0 = "om.frozenpath_create"(%base) <{field = "", path = #om<path[]>, ref = "", targetKind = 1 : i32}> : (!om.frozenbasepath) -> !om.frozenpath
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.frozenbasepath
  // expected-error @below {{'om.frozenpath_create' op requires attribute 'path'}}
  %0 = "om.frozenpath_create"(%base) <{field = "", module = "Top", ref = "", targetKind = 1 : i32}> : (!om.frozenbasepath) -> !om.frozenpath
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.frozenbasepath
  // expected-error @below {{'om.frozenpath_create' op requires attribute 'ref'}}
  %0 = "om.frozenpath_create"(%base) <{field = "", module = "Top", path = #om<path[]>, targetKind = 1 : i32}> : (!om.frozenbasepath) -> !om.frozenpath
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.frozenbasepath
  // expected-error @below {{'om.frozenpath_create' op requires attribute 'targetKind'}}
  %0 = "om.frozenpath_create"(%base) <{field = "", module = "Top", path = #om<path[]>, ref = ""}> : (!om.frozenbasepath) -> !om.frozenpath
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.basepath
  // expected-error @below {{'om.frozenpath_create' op operand #0 must be A frozen fragment of a path to a hardware component, but got '!om.basepath'}}
  %0 = "om.frozenpath_create"(%base) <{field = "", module = "Top", path = #om<path[]>, ref = "", targetKind = 1 : i32}> : (!om.basepath) -> !om.frozenpath
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.frozenbasepath
  // expected-error @below {{'om.frozenpath_create' op result #0 must be A frozen path to a hardware component, but got '!om.path'}}
  %0 = "om.frozenpath_create"(%base) <{field = "", module = "Top", path = #om<path[]>, ref = "", targetKind = 1 : i32}> : (!om.frozenbasepath) -> !om.path
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.frozenbasepath
  // expected-error @below {{'om.frozenbasepath_create' op result #0 must be A frozen fragment of a path to a hardware component, but got '!om.frozenpath'}}
  %0 = "om.frozenbasepath_create"(%base) <{path = #om<path[]>}> : (!om.frozenbasepath) -> !om.frozenpath
}

// -----

hw.module @M {
  // expected-error @below {{'om.frozenpath_empty' op result #0 must be A frozen path to a hardware component, but got '!om.frozenbasepath'}}
  %0 = "om.frozenpath_empty"() : () -> !om.frozenbasepath
}

// -----

hw.module @M {
  // expected-error @below {{this operation has empty properties}}
  %0 = "om.frozenpath_empty"() <{note}> : () -> !om.frozenpath
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.frozenbasepath
  // expected-error @below {{unexpected entry 'module' in path properties}}
  %0 = om.frozenbasepath_create %base <{module = "A", path = #om<path[]>}>
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.frozenbasepath
  // expected-error @below {{path property 'ref' has the wrong kind: 1 : i32}}
  %0 = om.frozenpath_create reference %base <{field = "", module = "A", path = #om<path[]>, ref = 1 : i32}>
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.frozenbasepath
  // expected-error @below {{path property 'path' has the wrong kind: "A/b"}}
  %0 = om.frozenbasepath_create %base <{path = "A/b"}>
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.frozenbasepath
  // An entry left out leaves the property unset.
  // expected-error @below {{'om.frozenpath_create' op requires attribute 'ref'}}
  %0 = om.frozenpath_create reference %base <{field = "", module = "A", path = #om<path[]>}>
}

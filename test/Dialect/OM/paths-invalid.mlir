// RUN: om-opt --allow-unregistered-dialect %s -split-input-file -verify-diagnostics

hw.module @M {
  %base = "test.source"() : () -> !om.basepath
  // Keywords are case-sensitive.
  // expected-error @below {{expected string or keyword containing one of the following enum values for attribute 'targetKind' [dont_touch, instance, member_instance, member_reference, reference]}}
  %0 = om.path_create Reference %base @x
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.basepath
  // expected-error @below {{invalid targetKind attribute specification: "bogus"}}
  %0 = om.path_create "bogus" %base @x
}

// -----

hw.hierpath private @x [@Top::@core]
hw.module @M {
  %base = "test.source"() : () -> !om.basepath
  // The empty string leaves the target kind unset.
  // expected-error @below {{'om.path_create' op requires attribute 'targetKind'}}
  %0 = om.path_create "" %base @x
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.basepath
  // expected-error @below {{'om.path_create' op invalid symbol reference}}
  %0 = om.path_create reference %base @missing
}

// -----

// The target is looked up in the nearest symbol table only.
hw.hierpath private @x [@Top::@core]
module {
  hw.module @M {
    %base = "test.source"() : () -> !om.basepath
    // expected-error @below {{'om.basepath_create' op invalid symbol reference}}
    %0 = om.basepath_create %base @x
  }
}

// -----

hw.module @Top {}
hw.module @M {
  %base = "test.source"() : () -> !om.basepath
  // A symbol of another kind is no hierarchical path.
  // expected-error @below {{'om.basepath_create' op invalid symbol reference}}
  %0 = om.basepath_create %base @Top
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.basepath
  // expected-error @below {{invalid kind of attribute specified}}
  %0 = om.path_create reference %base @Top::@core
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.basepath
  // expected-error @below {{invalid kind of attribute specified}}
  %0 = om.basepath_create %base "x"
}

// -----

hw.module @M {
  // expected-note @below {{prior use here}}
  %empty = om.path_empty
  // The operand is always a base path.
  // expected-error @below {{use of value '%empty' expects different type than prior uses: '!om.basepath' vs '!om.path'}}
  %0 = om.path_create reference %empty @x
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.basepath
  // expected-error @below {{'om.basepath_create' op attribute 'target' failed to satisfy constraint: flat symbol reference attribute}}
  %0 = om.basepath_create %base @x {target = "x"}
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.basepath
  // expected-error @below {{'om.path_create' op attribute 'targetKind' failed to satisfy constraint: object model target kind}}
  %0 = om.path_create reference %base @x {targetKind = 5 : i32}
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.basepath
  // expected-error @below {{Invalid attribute `targetKind` in property conversion: 5 : i32}}
  %0 = "om.path_create"(%base) <{target = @x, targetKind = 5 : i32}> : (!om.basepath) -> !om.path
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.basepath
  // A target kind is a signless 32-bit integer.
  // expected-error @below {{Invalid attribute `targetKind` in property conversion: 1 : i64}}
  %0 = "om.path_create"(%base) <{target = @x, targetKind = 1 : i64}> : (!om.basepath) -> !om.path
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.basepath
  // expected-error @below {{Invalid attribute `target` in property conversion: @a::@b}}
  %0 = "om.basepath_create"(%base) <{target = @a::@b}> : (!om.basepath) -> !om.basepath
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.basepath
  // Presence is checked in storage order: `target` first.
  // expected-error @below {{'om.path_create' op requires attribute 'target'}}
  %0 = "om.path_create"(%base) : (!om.basepath) -> !om.path
}

// -----

hw.hierpath private @x [@Top::@core]
hw.module @M {
  %base = "test.source"() : () -> !om.basepath
  // expected-error @below {{'om.path_create' op requires attribute 'targetKind'}}
  %0 = "om.path_create"(%base) <{target = @x}> : (!om.basepath) -> !om.path
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.basepath
  // expected-error @below {{'om.basepath_create' op requires attribute 'target'}}
  %0 = "om.basepath_create"(%base) <{}> : (!om.basepath) -> !om.basepath
}

// -----

hw.module @M {
  %empty = om.path_empty
  // expected-error @below {{'om.basepath_create' op operand #0 must be A fragment of a path to a hardware component, but got '!om.path'}}
  %0 = "om.basepath_create"(%empty) <{target = @x}> : (!om.path) -> !om.basepath
}

// -----

hw.module @M {
  %base = "test.source"() : () -> !om.basepath
  // expected-error @below {{'om.path_create' op result #0 must be A path to a hardware component, but got '!om.frozenpath'}}
  %0 = "om.path_create"(%base) <{target = @x, targetKind = 4 : i32}> : (!om.basepath) -> !om.frozenpath
}

// -----

hw.module @M {
  // expected-error @below {{'om.path_empty' op result #0 must be A path to a hardware component, but got '!om.basepath'}}
  %0 = "om.path_empty"() : () -> !om.basepath
}

// -----

hw.module @M {
  // expected-error @below {{this operation has empty properties}}
  %0 = "om.path_empty"() <{}> : () -> !om.path
}

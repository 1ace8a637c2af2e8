// RUN: om-opt --allow-unregistered-dialect %s -split-input-file -verify-diagnostics

%a = "test.src"() : () -> !om.string
%b = "test.src"() : () -> !om.integer
// expected-error @below {{'om.prop.eq' op failed to verify that all of {lhs, rhs} have same type}}
%0 = "om.prop.eq"(%a, %b) : (!om.string, !om.integer) -> i1

// -----

%a = "test.src"() : () -> i8
// expected-error @below {{'om.prop.eq' op operand #0 must be A type that represents a string. or A type that represents an arbitrary width integer. or 1-bit signless integer, but got 'i8'}}
%0 = "om.prop.eq"(%a, %a) : (i8, i8) -> i1

// -----

%a = "test.src"() : () -> !om.string
// expected-error @below {{'om.prop.eq' op result #0 must be 1-bit signless integer, but got '!om.string'}}
%0 = "om.prop.eq"(%a, %a) : (!om.string, !om.string) -> !om.string

// -----

%a = "test.src"() : () -> !om.string
// expected-error @below {{'om.prop.eq' op expected 2 operands, but found 1}}
%0 = "om.prop.eq"(%a) : (!om.string) -> i1

// -----

%c = "test.src"() : () -> i1
// expected-error @below {{'om.property_assert' op requires attribute 'message'}}
"om.property_assert"(%c) : (i1) -> ()

// -----

%c = "test.src"() : () -> i8
// expected-error @below {{'om.property_assert' op operand #0 must be 1-bit signless integer, but got 'i8'}}
om.property_assert %c, "ok" : i8

// -----

%c = "test.src"() : () -> i1
// expected-error @below {{invalid kind of attribute specified}}
om.property_assert %c, [1] : i1

// -----

%c = "test.src"() : () -> i1
// expected-error @below {{'om.property_assert' op attribute 'message' failed to satisfy constraint: string attribute}}
om.property_assert %c, "ok" {message = 1} : i1

// -----

%c = "test.src"() : () -> i1
// expected-error @below {{invalid kind of type specified: expected builtin.integer, but found '!om.string'}}
om.property_assert %c, "ok" : !om.string

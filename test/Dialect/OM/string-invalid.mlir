// RUN: om-opt --allow-unregistered-dialect %s -split-input-file -verify-diagnostics

// expected-error @below {{'om.string.concat' op expected 1 or more operands, but found 0}}
%0 = "om.string.concat"() : () -> !om.string

// -----

%a = "test.src"() : () -> !om.string
%b = "test.src"() : () -> !om.integer
// expected-error @below {{'om.string.concat' op operand #1 must be variadic of A type that represents a string., but got '!om.integer'}}
%0 = "om.string.concat"(%a, %b) : (!om.string, !om.integer) -> !om.string

// -----

%a = "test.src"() : () -> !om.string
// expected-error @below {{'om.string.concat' op result #0 must be A type that represents a string., but got '!om.integer'}}
%0 = "om.string.concat"(%a) : (!om.string) -> !om.integer

// -----

%a = "test.src"() : () -> !om.string
// expected-error @below {{invalid kind of type specified: expected om.string, but found '!om.integer'}}
%0 = om.string.concat %a : !om.integer

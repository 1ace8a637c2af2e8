// RUN: om-opt --allow-unregistered-dialect %s -split-input-file -verify-diagnostics

%a = "test.src"() : () -> !om.integer
// expected-error @below {{invalid kind of type specified: expected om.integer, but found 'i8'}}
%0 = om.integer.add %a, %a : i8

// -----

%a = "test.src"() : () -> i8
// expected-error @below {{invalid kind of type specified: expected builtin.integer, but found '!om.integer'}}
%0 = om.integer.xor %a, %a : !om.integer

// -----

%a = "test.src"() : () -> !om.integer
%b = "test.src"() : () -> i8
// expected-error @below {{'om.integer.shl' op operand #1 must be A type that represents an arbitrary width integer., but got 'i8'}}
%0 = "om.integer.shl"(%a, %b) : (!om.integer, i8) -> !om.integer

// -----

%a = "test.src"() : () -> !om.integer
// expected-error @below {{'om.integer.mul' op result #0 must be A type that represents an arbitrary width integer., but got 'i8'}}
%0 = "om.integer.mul"(%a, %a) : (!om.integer, !om.integer) -> i8

// -----

%a = "test.src"() : () -> !om.integer
// expected-error @below {{'om.integer.add' op expected 2 operands, but found 1}}
%0 = "om.integer.add"(%a) : (!om.integer) -> !om.integer

// -----

%a = "test.src"() : () -> i8
%b = "test.src"() : () -> !om.string
// expected-error @below {{'om.integer.and' op operand #1 must be integer, but got '!om.string'}}
%0 = "om.integer.and"(%a, %b) : (i8, !om.string) -> i8

// -----

%a = "test.src"() : () -> i8
%b = "test.src"() : () -> si8
// expected-error @below {{'om.integer.or' op requires the same type for all operands and results}}
%0 = "om.integer.or"(%a, %b) : (i8, si8) -> i8

// -----

%a = "test.src"() : () -> i8
// expected-error @below {{'om.integer.xor' op result #0 must be integer, but got '!om.integer'}}
%0 = "om.integer.xor"(%a, %a) : (i8, i8) -> !om.integer

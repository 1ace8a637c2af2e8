// RUN: om-opt --allow-unregistered-dialect %s -split-input-file -verify-diagnostics

%a = "test.src"() : () -> !om.string
%b = "test.src"() : () -> !om.integer
// expected-error @below {{'om.list_create' op requires all operands to have the same type}}
%0 = "om.list_create"(%a, %b) : (!om.string, !om.integer) -> !om.list<!om.string>

// -----

%a = "test.src"() : () -> !om.string
// expected-error @below {{'om.list_create' op result #0 must be A type that represents a list., but got '!om.string'}}
%0 = "om.list_create"(%a) : (!om.string) -> !om.string

// -----

// expected-note @below {{prior use here}}
%a = "test.src"() : () -> !om.string
// expected-error @below {{use of value '%a' expects different type than prior uses: '!om.integer' vs '!om.string'}}
%0 = om.list_create %a : !om.integer

// -----

// expected-error @below {{'om.list_concat' op expected 1 or more operands, but found 0}}
%0 = "om.list_concat"() : () -> !om.list<!om.string>

// -----

%a = "test.src"() : () -> !om.string
// expected-error @below {{'om.list_concat' op operand #0 must be variadic of A type that represents a list., but got '!om.string'}}
%0 = "om.list_concat"(%a) : (!om.string) -> !om.list<!om.integer>

// -----

%a = "test.src"() : () -> !om.list<!om.string>
// expected-error @below {{'om.list_concat' op requires the same type for all operands and results}}
%0 = "om.list_concat"(%a) : (!om.list<!om.string>) -> !om.list<!om.integer>

// -----

%a = "test.src"() : () -> !om.list<!om.string>
// expected-error @below {{'om.list_concat' op result #0 must be A type that represents a list., but got '!om.string'}}
%0 = "om.list_concat"(%a) : (!om.list<!om.string>) -> !om.string

// -----

%a = "test.src"() : () -> !om.list<!om.string>
// expected-error @below {{invalid kind of type specified: expected om.list, but found '!om.string'}}
%0 = om.list_concat %a : !om.string

// -----

%a = "test.src"() : () -> !om.string
// expected-error @below {{'om.list_create' op result #0 must be A type that represents a list., but got '!om.integer'}}
%0 = om.list_create %a : !om.string -> !om.integer

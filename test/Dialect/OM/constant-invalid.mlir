// RUN: om-opt --allow-unregistered-dialect %s -split-input-file -verify-diagnostics

// expected-error @below {{'om.constant' op requires attribute 'value'}}
%0 = "om.constant"() : () -> !om.string

// -----

// expected-error @below {{'om.constant' op failed to verify that all of {value, result} have same type}}
%0 = "om.constant"() <{value = #om.integer<1 : si8>}> : () -> !om.string

// -----

// The value's kind must fit its type. Each om type with constants takes one
// attribute kind.
// expected-error @below {{'om.constant' op a constant of type '!om.integer' must be an om integer attribute}}
%0 = om.constant "5" : !om.integer

// -----

// expected-error @below {{'om.constant' op a constant of type '!om.string' must be a string attribute}}
%0 = om.constant #test<"s"> : !om.string

// -----

// expected-error @below {{'om.constant' op a constant of type '!om.list<!om.string>' must be an om list attribute}}
%0 = om.constant "a" : !om.list<!om.string>

// -----

// expected-error @below {{'om.constant' op a constant of type '!om.ref' must be an om reference attribute}}
%0 = om.constant "r" : !om.ref

// -----

// expected-error @below {{'om.constant' op a constant of type '!om.sym_ref' must be an om symbol reference attribute}}
%0 = om.constant "@A" : !om.sym_ref

// -----

// expected-error @below {{'om.constant' op no constant can have type '!om.any'}}
%0 = om.constant "a" : !om.any

// -----

// expected-error @below {{'om.constant' op no constant can have type '!om.class.type<@A>'}}
%0 = om.constant #test<"a"> : !om.class.type<@A>

// -----

// expected-error @below {{'om.constant' op no constant can have type '!om.frozenpath'}}
%0 = om.constant "a" : !om.frozenpath

// -----

// A string is a string only as !om.string.
// expected-error @below {{'om.constant' op a string attribute must have type '!om.string', but got 'i32'}}
%0 = om.constant "5" : i32

// -----

// expected-error @below {{'om.constant' op a string attribute must have type '!om.string', but got 'none'}}
%0 = om.constant "abc"

// -----

// An om attribute spelled with another type than its own.
// expected-error @below {{attribute type different than expected: expected '!om.string', but got '!om.integer'}}
%0 = om.constant #om.integer<1 : si8> : !om.string

// -----

// expected-error @below {{attribute type different than expected: expected '!om.list<i1>', but got '!om.list<!om.string>'}}
%0 = om.constant #om.list<!om.string, []> : !om.list<i1>

// -----

// expected-error @below {{invalid kind of attribute specified}}
%0 = om.constant [1, 2]

// -----

// expected-error @below {{'om.constant' op attribute 'value' failed to satisfy constraint: TypedAttr instance}}
%0 = om.constant "a" : !om.string {value = [1]}

// -----

%0 = "test.src"() : () -> !om.string
// expected-error @below {{'om.any_cast' op result #0 must be A type that represents any valid OM type., but got '!om.string'}}
%1 = "om.any_cast"(%0) : (!om.string) -> !om.string

// -----

%0 = "test.src"() : () -> !om.string
// expected-error @below {{invalid kind of type specified: expected builtin.function, but found '!om.string'}}
%1 = om.any_cast %0 : !om.string

// -----

%0 = "test.src"() : () -> !om.string
// expected-error @below {{number of operands and types do not match: got 1 operands and 2 types}}
%1 = om.any_cast %0 : (!om.string, !om.string) -> !om.any

// -----

%0 = "test.src"() : () -> !om.string
// expected-error @below {{this operation has empty properties}}
%1 = "om.any_cast"(%0) <{}> : (!om.string) -> !om.any

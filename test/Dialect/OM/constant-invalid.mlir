// RUN: om-opt --allow-unregistered-dialect %s -split-input-file -verify-diagnostics

// expected-error @below {{'om.constant' op requires attribute 'value'}}
%0 = "om.constant"() : () -> !om.string

// -----

// expected-error @below {{'om.constant' op failed to verify that all of {value, result} have same type}}
%0 = "om.constant"() <{value = #om.integer<1 : si8>}> : () -> !om.string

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

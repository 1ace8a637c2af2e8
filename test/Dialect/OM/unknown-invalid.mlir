// RUN: om-opt %s -split-input-file -verify-diagnostics

// expected-error @below {{'om.unknown' op refers to non-existant class ("Missing")}}
%0 = om.unknown : !om.class.type<@Missing>

// -----

hw.module @M {}
// expected-error @below {{'om.unknown' op refers to non-existant class ("M")}}
%0 = om.unknown : !om.class.type<@M>

// -----

om.class @A() {
  // expected-error @below {{'om.unknown' op refers to non-existant class ("Missing")}}
  %0 = om.unknown : !om.class.type<@Missing>
  om.class.fields
}

// -----

// expected-error @below {{expected ':'}}
%0 = om.unknown !om.integer

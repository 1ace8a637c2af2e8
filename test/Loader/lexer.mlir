// The scan reads comments and file metadata as MLIR's lexer does: a lone
// carriage return (written as <C[R]> below) ends a comment, and `{-#` starts
// file metadata wherever a `{` could. Text around the operations that holds
// an operation, whatever the scan took it for, leaves the text to the serial
// parse. Every case compares both loaders' modules, resources and
// diagnostics, also without verification (as om-link loads).
// RUN: sed 's/<C[R]>/\r/g' %s > %t.mlir
// RUN: om-load-check %t.mlir --split-input-file --report | FileCheck %s
// RUN: om-load-check %t.mlir --split-input-file --verify=false | FileCheck %s --check-prefix=NOVERIFY

// A module behind a carriage return is no comment.
// CHECK-LABEL: (chunk 0): serial, no operations
#a = 1 : i64
// x<CR>module {}
om.class.extern @A() -> () {}
om.class.extern @B() -> () {}

// -----

// CHECK-LABEL: (chunk 1): parallel, 2 chunks
// <CR>om.class.extern @A() -> () { // }<CR>}
om.class.extern @B() -> () {}

// -----

// An operation on the line of an alias definition.
// CHECK-LABEL: (chunk 2): serial, operations outside the scanned ones
#a = 1 : i64 module {}
om.class.extern @A() -> () {}
om.class.extern @B() -> () {}

// -----

// File metadata after the last operation, on its line.
// CHECK-LABEL: (chunk 3): serial, file metadata
// CHECK-NEXT: resource r: 8 bytes, aligned to 4, hash
om.class.extern @A() -> () {}
om.class.extern @B() -> () {} {-#
  dialect_resources: { builtin: { r: "0x040000000100000002000000" } }
#-}

// -----

// A resource handle named in several chunks is one handle, under its own
// name, with its blob.
// CHECK-LABEL: (chunk 4): serial, resource handles
// CHECK-NEXT: resource r: 8 bytes, aligned to 4, hash
om.class.extern @A() -> () {}
"builtin.module"() ({
^bb0:
}) {sym_name = "b", tst.a = dense_resource<r> : tensor<2xi32>} : () -> ()
"builtin.module"() ({
^bb0:
}) {sym_name = "c", tst.a = dense_resource<r> : tensor<2xi32>} : () -> ()
{-#
  dialect_resources: { builtin: { r: "0x040000000100000002000000" } }
#-}

// -----

// CHECK-LABEL: (chunk 5): serial, resource handles
// CHECK-NEXT: resource r: no data
om.class.extern @A() -> () {}
"builtin.module"() ({
^bb0:
}) {sym_name = "b", tst.a = dense_resource<r> : tensor<2xi32>} : () -> ()
"builtin.module"() ({
^bb0:
}) {sym_name = "c", tst.a = dense_resource<r> : tensor<2xi32>} : () -> ()

// -----

// In a comment or a string, `{-#` is text.
// CHECK-LABEL: (chunk 6): parallel, 2 chunks
// CHECK-NOT: resource
om.class.extern @A() -> () {} // {-#
"builtin.module"() ({
^bb0:
}) {sym_name = "{-#"} : () -> ()

// CHECK: checked 7 inputs, 2 parsed in parallel: no difference
// NOVERIFY: checked 7 inputs, 2 parsed in parallel: no difference

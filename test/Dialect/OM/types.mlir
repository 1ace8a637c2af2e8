// RUN: om-opt --allow-unregistered-dialect %s | FileCheck %s
// RUN: om-opt --allow-unregistered-dialect %s | om-opt --allow-unregistered-dialect | FileCheck %s
// RUN: om-opt --allow-unregistered-dialect --emit-bytecode %s | om-opt --allow-unregistered-dialect | FileCheck %s

// Every type prints in its own syntax and reads back to the same type.
// CHECK-LABEL: "test.types"
// CHECK-SAME: {any = !om.any, basepath = !om.basepath, class = !om.class.type<@Widget>, frozenbasepath = !om.frozenbasepath, frozenpath = !om.frozenpath, integer = !om.integer, list = !om.list<!om.string>, listOfInts = !om.list<!om.list<!om.integer>>, nested = !om.list<!om.list<i64>>, path = !om.path, ref = !om.ref, string = !om.string, symRef = !om.sym_ref}
"test.types"() {
  class = !om.class.type<@Widget>,
  ref = !om.ref,
  list = !om.list<!om.string>,
  nested = !om.list<!om.list<i64>>,
  listOfInts = !om.list<!om.list<!om.integer>>,
  symRef = !om.sym_ref,
  integer = !om.integer,
  string = !om.string,
  basepath = !om.basepath,
  path = !om.path,
  frozenbasepath = !om.frozenbasepath,
  frozenpath = !om.frozenpath,
  any = !om.any
} : () -> ()

// A parameterless type leaves what follows its mnemonic unread.
// CHECK-LABEL: "test.results"
// CHECK-SAME: () -> (!om.class.type<@A>, !om.class.type<@A>, !om.class.type<@B>, !om.list<!om.any>, !om.list<!om.string>, !om.string)
"test.results"() : () -> (!om.class.type<@A>, !om.class.type<@A>, !om.class.type<@B>, !om.list<!om.any>, !om.list<!om.string>, !om.string<>)

// RUN: om-opt --allow-unregistered-dialect %s | FileCheck %s
// RUN: om-opt --allow-unregistered-dialect %s | om-opt --allow-unregistered-dialect | FileCheck %s
// RUN: om-opt --allow-unregistered-dialect --emit-bytecode %s | om-opt --allow-unregistered-dialect | FileCheck %s
// RUN: om-opt --allow-unregistered-dialect --mlir-print-op-generic %s | FileCheck %s --check-prefix=GENERIC
// RUN: om-opt --allow-unregistered-dialect --emit-bytecode %s | om-opt --allow-unregistered-dialect --mlir-print-op-generic | FileCheck %s --check-prefix=GENERIC

// CHECK-LABEL: hw.module @BasePaths
// GENERIC-LABEL: "hw.module"() <{sym_name = "BasePaths"}>
hw.module @BasePaths {
  // CHECK: %[[B:.+]] = "test.source"() : () -> !om.frozenbasepath
  %base = "test.source"() : () -> !om.frozenbasepath
  // CHECK-NEXT: om.frozenbasepath_create %[[B]] ""{{$}}
  // GENERIC: "om.frozenbasepath_create"(%{{.+}}) <{path = #om<path[]>}> : (!om.frozenbasepath) -> !om.frozenbasepath
  %0 = om.frozenbasepath_create %base ""
  // CHECK-NEXT: om.frozenbasepath_create %[[B]] "Top/a"{{$}}
  // GENERIC-NEXT: <{path = #om<path[Top:a]>}>
  %1 = om.frozenbasepath_create %base "Top/a"
  // CHECK-NEXT: om.frozenbasepath_create %[[B]] "Top/core:Core/alu" {note}
  // GENERIC-NEXT: <{path = #om<path[Top:core, Core:alu]>}> {note}
  %2 = om.frozenbasepath_create %base "Top/core:Core/alu" {note}
  // CHECK-NEXT: om.frozenbasepath_create %[[B]] "Top$1/u-0:M#2/{}<=?;,@!'"
  // GENERIC-NEXT: <{path = #om<path[Top$1:"u-0", "M#2":"{}<=?;,@!'"]>}>
  %3 = om.frozenbasepath_create %base "Top$1/u-0:M#2/{}<=?;,@!'"
  "test.sink"(%0, %1, %2, %3) : (!om.frozenbasepath, !om.frozenbasepath, !om.frozenbasepath, !om.frozenbasepath) -> ()
}

// CHECK-LABEL: hw.module @Paths
// GENERIC-LABEL: "hw.module"() <{sym_name = "Paths"}>
hw.module @Paths {
  // CHECK: %[[B:.+]] = "test.source"() : () -> !om.frozenbasepath
  %base = "test.source"() : () -> !om.frozenbasepath
  // A module alone: no steps, empty target and field.
  // CHECK-NEXT: om.frozenpath_create instance %[[B]] "Top"{{$}}
  // GENERIC: "om.frozenpath_create"(%{{.+}}) <{field = "", module = "Top", path = #om<path[]>, ref = "", targetKind = 1 : i32}> : (!om.frozenbasepath) -> !om.frozenpath
  %0 = om.frozenpath_create instance %base "Top"
  // CHECK-NEXT: om.frozenpath_create dont_touch %[[B]] "Top/a:A"{{$}}
  // GENERIC-NEXT: <{field = "", module = "A", path = #om<path[Top:a]>, ref = "", targetKind = 0 : i32}>
  %1 = om.frozenpath_create dont_touch %base "Top/a:A"
  // CHECK-NEXT: om.frozenpath_create member_instance %[[B]] "Top>r"{{$}}
  // GENERIC-NEXT: <{field = "", module = "Top", path = #om<path[]>, ref = "r", targetKind = 2 : i32}>
  %2 = om.frozenpath_create member_instance %base "Top>r"
  // CHECK-NEXT: om.frozenpath_create member_reference %[[B]] "Top>r.a[1][2].b"{{$}}
  // GENERIC-NEXT: <{field = ".a[1][2].b", module = "Top", path = #om<path[]>, ref = "r", targetKind = 3 : i32}>
  %3 = om.frozenpath_create member_reference %base "Top>r.a[1][2].b"
  // CHECK-NEXT: om.frozenpath_create reference %[[B]] "Top/core:Core/alu:ALU>regs[3].valid" {note = 1 : i64}
  // GENERIC-NEXT: <{field = "[3].valid", module = "ALU", path = #om<path[Top:core, Core:alu]>, ref = "regs", targetKind = 4 : i32}> {note = 1 : i64}
  %4 = om.frozenpath_create "reference" %base "Top/core:Core/alu:ALU>regs[3].valid" {note = 1}
  // Every byte that is no separator belongs to a name, tab and non-ASCII
  // included; a tab prints raw.
  // CHECK-NEXT: om.frozenpath_create reference %[[B]] "Top$1/u-0:M#2>x[{{.}}i]"{{$}}
  // GENERIC-NEXT: <{field = "[\09i]", module = "M#2", path = #om<path[Top$1:"u-0"]>, ref = "x", targetKind = 4 : i32}>
  %5 = om.frozenpath_create reference %base "Top$1/u-0:M#2>x[\09i]"
  // CHECK-NEXT: om.frozenpath_create reference %[[B]] "Tøp/ü:Ä>ß"{{$}}
  // GENERIC-NEXT: <{field = "", module = "\C3\84", path = #om<path["T\C3\B8p":"\C3\BC"]>, ref = "\C3\9F", targetKind = 4 : i32}>
  %6 = om.frozenpath_create reference %base "Tøp/ü:Ä>ß"
  "test.sink"(%0, %1, %2, %3, %4, %5, %6) : (!om.frozenpath, !om.frozenpath, !om.frozenpath, !om.frozenpath, !om.frozenpath, !om.frozenpath, !om.frozenpath) -> ()
}

// Names holding the characters that a string literal cannot take raw are
// escaped, so they read back through text and bytecode.
// CHECK-LABEL: hw.module @Escapes
// GENERIC-LABEL: "hw.module"() <{sym_name = "Escapes"}>
hw.module @Escapes {
  // CHECK: %[[B:.+]] = "test.source"() : () -> !om.frozenbasepath
  %base = "test.source"() : () -> !om.frozenbasepath
  // CHECK-NEXT: om.frozenbasepath_create %[[B]] "q\"t/b\\s:n\0Al/v\0Bt:f\0Cf/x"{{$}}
  // GENERIC: <{path = #om<path["q\22t":"b\\s", "n\0Al":"v\0Bt", "f\0Cf":x]>}>
  %0 = om.frozenbasepath_create %base "q\"t/b\\s:n\0Al/v\0Bt:f\0Cf/x"
  // CHECK-NEXT: om.frozenpath_create reference %[[B]] "q\"t/b\\s:n\0Al>v\0Bt[\\].f\0Cf"{{$}}
  // GENERIC-NEXT: <{field = "[\\].f\0Cf", module = "n\0Al", path = #om<path["q\22t":"b\\s"]>, ref = "v\0Bt", targetKind = 4 : i32}>
  %1 = om.frozenpath_create reference %base "q\22t/b\5Cs:n\nl>v\0bt[\\].f\0Cf"
  "test.sink"(%0, %1) : (!om.frozenbasepath, !om.frozenpath) -> ()
}

// Values that no path string spells print as a properties dictionary, which
// reads back to the same values.
// CHECK-LABEL: hw.module @Unspellable
hw.module @Unspellable {
  %base = "test.source"() : () -> !om.frozenbasepath
  // CHECK: om.frozenbasepath_create %{{.+}} <{path = #om<path["A:B":x]>}>{{$}}
  // GENERIC: <{path = #om<path["A:B":x]>}>
  %0 = "om.frozenbasepath_create"(%base) <{path = #om<path["A:B":x]>}> : (!om.frozenbasepath) -> !om.frozenbasepath
  // CHECK-NEXT: om.frozenbasepath_create %{{.+}} <{path = #om<path["":""]>}> {note}
  // GENERIC-NEXT: <{path = #om<path["":""]>}> {note}
  %1 = "om.frozenbasepath_create"(%base) <{path = #om<path["":""]>}> {note} : (!om.frozenbasepath) -> !om.frozenbasepath
  // CHECK-NEXT: om.frozenpath_create instance %{{.+}} <{field = "", module = "", path = #om<path[Top:a]>, ref = ""}>{{$}}
  // GENERIC-NEXT: <{field = "", module = "", path = #om<path[Top:a]>, ref = "", targetKind = 1 : i32}>
  %2 = "om.frozenpath_create"(%base) <{targetKind = 1 : i32, path = #om<path[Top:a]>, module = "", ref = "", field = ""}> : (!om.frozenbasepath) -> !om.frozenpath
  // CHECK-NEXT: <{field = "[0]", module = "A", path = #om<path[]>, ref = ""}>{{$}}
  // GENERIC-NEXT: <{field = "[0]", module = "A", path = #om<path[]>, ref = "", targetKind = 4 : i32}>
  %3 = "om.frozenpath_create"(%base) <{targetKind = 4 : i32, path = #om<path[]>, module = "A", ref = "", field = "[0]"}> : (!om.frozenbasepath) -> !om.frozenpath
  // A field without punctuation and a target with a selector in its name
  // would read back as other values.
  // CHECK-NEXT: <{field = "x", module = "A", path = #om<path[]>, ref = "r"}>{{$}}
  // GENERIC-NEXT: <{field = "x", module = "A", path = #om<path[]>, ref = "r", targetKind = 4 : i32}>
  %4 = "om.frozenpath_create"(%base) <{targetKind = 4 : i32, path = #om<path[]>, module = "A", ref = "r", field = "x"}> : (!om.frozenbasepath) -> !om.frozenpath
  // CHECK-NEXT: <{field = "", module = "A", path = #om<path[]>, ref = "r.s"}>{{$}}
  // GENERIC-NEXT: <{field = "", module = "A", path = #om<path[]>, ref = "r.s", targetKind = 4 : i32}>
  %5 = "om.frozenpath_create"(%base) <{targetKind = 4 : i32, path = #om<path[]>, module = "A", ref = "r.s", field = ""}> : (!om.frozenbasepath) -> !om.frozenpath
  // CHECK-NEXT: <{field = "[a[b]]", module = "A>B", path = #om<path["T/x":a]>, ref = "r"}>{{$}}
  // GENERIC-NEXT: <{field = "[a[b]]", module = "A>B", path = #om<path["T/x":a]>, ref = "r", targetKind = 4 : i32}>
  %6 = "om.frozenpath_create"(%base) <{targetKind = 4 : i32, path = #om<path["T/x":a]>, module = "A>B", ref = "r", field = "[a[b]]"}> : (!om.frozenbasepath) -> !om.frozenpath
  // Spellable values keep the path string.
  // CHECK-NEXT: om.frozenpath_create reference %{{.+}} "Top/a:A>r[0].x"{{$}}
  %7 = "om.frozenpath_create"(%base) <{targetKind = 4 : i32, path = #om<path[Top:a]>, module = "A", ref = "r", field = "[0].x"}> : (!om.frozenbasepath) -> !om.frozenpath
  "test.sink"(%0, %1, %2, %3, %4, %5, %6, %7) : (!om.frozenbasepath, !om.frozenbasepath, !om.frozenpath, !om.frozenpath, !om.frozenpath, !om.frozenpath, !om.frozenpath, !om.frozenpath) -> ()
}

// CHECK-LABEL: hw.module @Empty
hw.module @Empty {
  // CHECK-NEXT: om.frozenpath_empty{{$}}
  // CHECK-NEXT: om.frozenpath_empty {note}
  // GENERIC: "om.frozenpath_empty"() : () -> !om.frozenpath
  %0 = om.frozenpath_empty
  %1 = om.frozenpath_empty {note}
  "test.sink"(%0, %1) : (!om.frozenpath, !om.frozenpath) -> ()
}

//===- HW.td - Minimal HW dialect --------------------------*- tablegen -*-===//
//
// The small part of a hardware dialect that the om dialect relies on: inner
// symbol references, hierarchical path symbols and modules.
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_HW_TD
#define TESSARK_HW_TD

include "mlir/IR/AttrTypeBase.td"
include "mlir/IR/OpBase.td"
include "mlir/IR/RegionKindInterface.td"
include "mlir/IR/SymbolInterfaces.td"

def HWDialect : Dialect {
  let name = "hw";
  let cppNamespace = "::tessark::hw";
  let summary = "A minimal hardware dialect";
  let description = [{
    Modules, inner symbol references and hierarchical path symbols, as far as
    the object model dialect needs them. It stands in for a full hardware
    dialect: a module here has a name and a body but no ports, and nothing
    checks that the instances and inner symbols that paths name exist. The
    `om` dialect loads it, names its hierarchical paths from
    `om.basepath_create` and `om.path_create`, and wraps its inner references
    in `#om.ref`:

    ```mlir
    hw.module @Core {}
    hw.module @SoC {}
    hw.hierpath private @cpu0_alu [@SoC::@cpu0, @Core::@alu]

    om.class @CPU(%base: !om.basepath)  -> (alu: !om.path, reg: !om.ref) {
      %alu = om.path_create instance %base @cpu0_alu
      %reg = om.constant #om.ref<<@Core::@regs>> : !om.ref
      om.class.fields %alu, %reg : !om.path, !om.ref
    }
    ```
  }];
  let useDefaultAttributePrinterParser = 1;
  let extraClassDeclaration = [{
    void registerAttributes();
  }];
}

class HWOp<string mnemonic, list<Trait> traits = []>
    : Op<HWDialect, mnemonic, traits>;

def InnerRefAttr : AttrDef<HWDialect, "InnerRef"> {
  let mnemonic = "innerNameRef";
  let summary = "A reference to an inner symbol of a module";
  let description = [{
    Names the inner symbol `name` (an instance, a wire, a register) inside
    the module `moduleRef`. The object model holds one as `#om.ref`, whose
    body is written in this attribute's syntax:

    ```mlir
    #hw.innerNameRef<@Top::@w>
    #om.ref<<@Top::@w>>
    ```

    In C++, `InnerRefAttr::get(moduleRef, name)` takes the two names as
    string attributes.
  }];
  let parameters = (ins "mlir::StringAttr":$moduleRef,
                        "mlir::StringAttr":$name);
  let hasCustomAssemblyFormat = 1;
  let builders = [
    AttrBuilderWithInferredContext<(ins "mlir::StringAttr":$moduleRef,
                                        "mlir::StringAttr":$name), [{
      return $_get(moduleRef.getContext(), moduleRef, name);
    }]>
  ];
  let extraClassDeclaration = [{
    /// The module reference as a flat symbol reference.
    mlir::FlatSymbolRefAttr getModuleRefAttr() const;
  }];
}

def HierPathOp : HWOp<"hierpath", [Symbol]> {
  let summary = "A hierarchical path symbol";
  let description = [{
    Declares a symbol for a path through the instance hierarchy. Each
    element `@M::@i` is the step through the instance `i` inside the module
    `M`. For the object model's paths of kind `reference`,
    `member_reference` and `dont_touch`, the last element `@M::@s` instead
    names the target `s` inside `M`; for the instance kinds a last element
    `@M` without a name gives the module of the target:

    ```mlir
    hw.hierpath private @p [@Top::@core, @Core::@alu]
    hw.hierpath private @alu [@Top::@core, @Core::@alu, @ALU]
    ```

    In C++ the steps can be given as (module, name) pairs, an empty name for
    the target module:
    `HierPathOp::create(builder, loc, "alu", {{"Top", "core"}, {"Core", "alu"}, {"ALU", ""}})`.
    `om.basepath_create` and `om.path_create` accept only symbols that name
    a `hw.hierpath`.
  }];
  let arguments = (ins SymbolNameAttr:$sym_name,
                       SymbolRefArrayAttr:$namepath,
                       OptionalAttr<StrAttr>:$sym_visibility);
  let assemblyFormat = [{
    custom<SymbolHeader>($sym_visibility, $sym_name) $namepath attr-dict
  }];
  let builders = [
    // One element per step (module, name): `@module::@name`, or `@module`
    // when the name is empty (the target module, as the last step).
    OpBuilder<(ins "llvm::StringRef":$symName,
      "llvm::ArrayRef<std::pair<llvm::StringRef, llvm::StringRef>>":$steps)>
  ];
}

def HWModuleOp : HWOp<"module", [
    Symbol, IsolatedFromAbove, NoTerminator, SingleBlock,
    DeclareOpInterfaceMethods<RegionKindInterface>]> {
  let summary = "A hardware module";
  let description = [{
    A module symbol with a graph region body; it has no ports. Modules give
    the names that hierarchical paths and inner references refer to:

    ```mlir
    hw.module @Top {}
    ```

    In C++, `HWModuleOp::create(builder, loc, nameAttr)` builds it with an empty
    body block.
  }];
  let arguments = (ins SymbolNameAttr:$sym_name);
  let regions = (region AnyRegion:$body);
  let assemblyFormat = "$sym_name attr-dict-with-keyword $body";
  let skipDefaultBuilders = 1;
  let builders = [OpBuilder<(ins "mlir::StringAttr":$name)>];
}

#endif // TESSARK_HW_TD

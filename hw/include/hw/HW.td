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
    the object model dialect needs them.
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
    Names the inner symbol `name` inside the module `moduleRef`:

    ```mlir
    #hw.innerNameRef<@Top::@w>
    ```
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
    Declares a symbol for a path through the instance hierarchy:

    ```mlir
    hw.hierpath private @p [@Top::@core, @Core::@alu]
    ```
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
    A module symbol with a graph region body:

    ```mlir
    hw.module @Top {}
    ```
  }];
  let arguments = (ins SymbolNameAttr:$sym_name);
  let regions = (region AnyRegion:$body);
  let assemblyFormat = "$sym_name attr-dict-with-keyword $body";
  let skipDefaultBuilders = 1;
  let builders = [OpBuilder<(ins "mlir::StringAttr":$name)>];
}

#endif // TESSARK_HW_TD

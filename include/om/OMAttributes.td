//===- OMAttributes.td - Object model attributes -----------*- tablegen -*-===//

#ifndef TESSARK_OM_OMATTRIBUTES_TD
#define TESSARK_OM_OMATTRIBUTES_TD

include "om/OMDialect.td"
include "mlir/IR/AttrTypeBase.td"
include "mlir/IR/BuiltinAttributeInterfaces.td"
include "mlir/IR/EnumAttr.td"

def ReferenceAttr : AttrDef<OMDialect, "Reference", [TypedAttrInterface]> {
  let mnemonic = "ref";
  let summary = "A reference to an inner symbol of the hardware design";
  let description = [{
    Wraps an inner reference of the HW dialect; its type is `!om.ref`:

    ```mlir
    #om.ref<<@Top::@w>>
    ```
  }];
  let parameters = (ins "tessark::hw::InnerRefAttr":$innerRef);
  let assemblyFormat = "`<` $innerRef `>`";
  let extraClassDeclaration = [{
    mlir::Type getType();
  }];
}

def OMSymbolRefAttr : AttrDef<OMDialect, "SymbolRef", [TypedAttrInterface]> {
  let mnemonic = "sym_ref";
  let summary = "A reference to a symbol";
  let description = [{
    A flat symbol reference as a property value; its type is `!om.sym_ref`:

    ```mlir
    #om.sym_ref<@Widget>
    ```
  }];
  let parameters = (ins "mlir::FlatSymbolRefAttr":$ref);
  let assemblyFormat = "`<` $ref `>`";
  let builders = [
    AttrBuilderWithInferredContext<(ins "mlir::Operation *":$symbol)>,
    AttrBuilderWithInferredContext<(ins "mlir::StringAttr":$name)>
  ];
  let skipDefaultBuilders = 0;
  let extraClassDeclaration = [{
    mlir::Type getType();
  }];
}

def OMListAttr : AttrDef<OMDialect, "List", [TypedAttrInterface]> {
  let mnemonic = "list";
  let summary = "A typed list of constant values";
  let description = [{
    A list of typed attributes, each of type exactly `elementType`; its type is
    `!om.list<elementType>`:

    ```mlir
    #om.list<!om.string, ["a" : !om.string, "b" : !om.string]>
    ```
  }];
  let parameters = (ins "mlir::Type":$elementType,
                        "mlir::ArrayAttr":$elements);
  let assemblyFormat = "`<` $elementType `,` $elements `>`";
  let genVerifyDecl = 1;
  let extraClassDeclaration = [{
    mlir::Type getType();
  }];
}

def OMIntegerAttr : AttrDef<OMDialect, "Integer", [TypedAttrInterface]> {
  let mnemonic = "integer";
  let summary = "An integer of arbitrary width";
  let description = [{
    Wraps a signless or signed builtin integer attribute; its type is
    `!om.integer` whatever the width of the wrapped value:

    ```mlir
    #om.integer<42 : si64>
    ```
  }];
  let parameters = (ins "mlir::IntegerAttr":$value);
  let assemblyFormat = "`<` $value `>`";
  let genVerifyDecl = 1;
  let builders = [
    // A signed value keeps its width (`siN`). An unsigned one, which the
    // attribute cannot wrap, gets one bit more (`siN+1`), so that the value
    // stays the same.
    AttrBuilder<(ins "const llvm::APSInt &":$value), [{
      llvm::APSInt wrapped = value;
      if (wrapped.isUnsigned())
        wrapped = llvm::APSInt(wrapped.zext(wrapped.getBitWidth() + 1),
                               /*isUnsigned=*/false);
      return $_get($_ctxt, mlir::IntegerAttr::get($_ctxt, wrapped));
    }]>,
    // A 64-bit signed value (`si64`).
    AttrBuilder<(ins "int64_t":$value), [{
      return $_get($_ctxt, mlir::IntegerAttr::get(
          mlir::IntegerType::get($_ctxt, 64, mlir::IntegerType::Signed),
          llvm::APInt(64, value, /*isSigned=*/true)));
    }]>
  ];
  let extraClassDeclaration = [{
    mlir::Type getType();
  }];
}

def PathAttr : AttrDef<OMDialect, "Path"> {
  let mnemonic = "path";
  let summary = "An attribute that represents an instance path";
  let description = [{
    A frozen instance path: the steps from a root module down through
    instances, each a module name and an instance name:

    ```mlir
    #om<path[Top:cpu, Core:alu]>
    ```
  }];
  let parameters = (ins ArrayRefParameter<"PathElement">:$path);
  let hasCustomAssemblyFormat = 1;
  let genVerifyDecl = 1;
}

def TargetKind : I32EnumAttr<"TargetKind", "object model target kind", [
    I32EnumAttrCase<"dont_touch", 0>,
    I32EnumAttrCase<"instance", 1>,
    I32EnumAttrCase<"member_instance", 2>,
    I32EnumAttrCase<"member_reference", 3>,
    I32EnumAttrCase<"reference", 4>
  ]> {
  let cppNamespace = "::tessark::om";
}

#endif // TESSARK_OM_OMATTRIBUTES_TD

//===- OMOps.td - Object model operations ------------------*- tablegen -*-===//

#ifndef TESSARK_OM_OMOPS_TD
#define TESSARK_OM_OMOPS_TD

include "om/OMDialect.td"
include "om/OMAttributes.td"
include "om/OMOpInterfaces.td"
include "om/OMTypes.td"
include "mlir/IR/OpAsmInterface.td"
include "mlir/IR/OpBase.td"
include "mlir/IR/RegionKindInterface.td"
include "mlir/IR/SymbolInterfaces.td"
include "mlir/Interfaces/ControlFlowInterfaces.td"
include "mlir/Interfaces/SideEffectInterfaces.td"

class OMOp<string mnemonic, list<Trait> traits = []>
    : Op<OMDialect, mnemonic, traits>;

// MLIR has no builtin token type, so every type passes.
def OMAnyNonTokenType : Type<CPred<"true">, "any non-token type">;

//===----------------------------------------------------------------------===//
// Classes
//===----------------------------------------------------------------------===//

class OMClassLikeOp<string mnemonic, list<Trait> traits = []>
    : OMOp<mnemonic, traits # [
        Symbol, RegionKindInterface, IsolatedFromAbove,
        DeclareOpInterfaceMethods<OpAsmOpInterface,
                                  ["getAsmBlockArgumentNames"]>,
        ClassLike]> {
  let arguments = (ins
    SymbolNameAttr:$sym_name,
    StrArrayAttr:$formalParamNames,
    ArrayAttr:$fieldNames,
    DictionaryAttr:$fieldTypes
  );
  let regions = (region SizedRegion<1>:$body);

  let builders = [
    OpBuilder<(ins "const llvm::Twine &":$name,
                   "llvm::ArrayRef<llvm::StringRef>":$formalParamNames,
                   "llvm::ArrayRef<mlir::Attribute>":$fieldNames,
                   "llvm::ArrayRef<mlir::NamedAttribute>":$fieldTypes), [{
      build($_builder, $_state, $_builder.getStringAttr(name),
            $_builder.getStrArrayAttr(formalParamNames),
            $_builder.getArrayAttr(fieldNames),
            $_builder.getDictionaryAttr(fieldTypes));
    }]>,
    OpBuilder<(ins "const llvm::Twine &":$name,
                   "llvm::ArrayRef<llvm::StringRef>":$formalParamNames), [{
      build($_builder, $_state, $_builder.getStringAttr(name),
            $_builder.getStrArrayAttr(formalParamNames),
            $_builder.getArrayAttr({}), $_builder.getDictionaryAttr({}));
    }]>,
    OpBuilder<(ins "mlir::StringAttr":$name,
                   "mlir::ArrayAttr":$formalParamNames), [{
      build($_builder, $_state, name, formalParamNames,
            $_builder.getArrayAttr({}), $_builder.getDictionaryAttr({}));
    }]>,
    OpBuilder<(ins "const llvm::Twine &":$name), [{
      build($_builder, $_state, $_builder.getStringAttr(name),
            $_builder.getStrArrayAttr({}), $_builder.getArrayAttr({}),
            $_builder.getDictionaryAttr({}));
    }]>,
    OpBuilder<(ins "const llvm::Twine &":$name, "mlir::ArrayAttr":$fieldNames,
                   "mlir::DictionaryAttr":$fieldTypes), [{
      build($_builder, $_state, $_builder.getStringAttr(name),
            $_builder.getStrArrayAttr({}), fieldNames, fieldTypes);
    }]>,
    OpBuilder<(ins "const llvm::Twine &":$name,
                   "llvm::ArrayRef<llvm::StringRef>":$formalParamNames,
                   "mlir::ArrayAttr":$fieldNames,
                   "mlir::DictionaryAttr":$fieldTypes), [{
      build($_builder, $_state, $_builder.getStringAttr(name),
            $_builder.getStrArrayAttr(formalParamNames), fieldNames,
            fieldTypes);
    }]>
  ];

  let hasCustomAssemblyFormat = 1;
  let hasVerifier = 1;

  code classLikeDeclaration = [{
    /// The body is a graph region.
    static mlir::RegionKind getRegionKind(unsigned index) {
      return mlir::RegionKind::Graph;
    }

    /// Return the type of field `name`, or nothing when `fieldTypes` has no
    /// type entry for it.
    std::optional<mlir::Type> getFieldType(mlir::StringAttr name) {
      return getClassLikeFieldType(*this, name);
    }

    /// Replace the types nested in `fieldTypes`; the body is left alone.
    void replaceFieldTypes(mlir::AttrTypeReplacer replacer) {
      replaceClassLikeFieldTypes(*this, replacer);
    }
  }];
  let extraClassDeclaration = classLikeDeclaration;
}

def ClassOp : OMClassLikeOp<"class", [
    SingleBlock, SingleBlockImplicitTerminator<"ClassFieldsOp">]> {
  let summary = "Define a class";
  let description = [{
    A class with formal parameters and fields. The body computes the field
    values and ends with `om.class.fields`, which returns them in field order:

    ```mlir
    om.class @Widget(%width: !om.integer)  -> (width: !om.integer) {
      om.class.fields %width : !om.integer
    }
    ```
  }];

  let hasRegionVerifier = 1;

  let extraClassDeclaration = classLikeDeclaration # [{
    /// Build a class whose fields are its parameters, passed through.
    static ClassOp buildSimpleClassOp(
        mlir::OpBuilder &odsBuilder, mlir::Location loc, const llvm::Twine &name,
        llvm::ArrayRef<llvm::StringRef> formalParamNames,
        llvm::ArrayRef<llvm::StringRef> fieldNames,
        llvm::ArrayRef<mlir::Type> fieldTypes);

    /// Create an `om.class.fields` returning `values` at the insertion point
    /// of `builder`, one location per field in `locs`.
    void addNewFieldsOp(mlir::OpBuilder &builder,
                        llvm::ArrayRef<mlir::Location> locs,
                        llvm::ArrayRef<mlir::Value> values);

    /// Append the fields `newNames` with the values `newValues`, defined at
    /// `newLocations`.
    void updateFields(llvm::ArrayRef<mlir::Location> newLocations,
                      llvm::ArrayRef<mlir::Value> newValues,
                      llvm::ArrayRef<mlir::Attribute> newNames);

    /// Return the location of field `i`.
    mlir::Location getFieldLocByIndex(size_t i);
  }];
}

def ClassExternOp : OMClassLikeOp<"class.extern", [NoTerminator]> {
  let summary = "Declare a class defined elsewhere";
  let description = [{
    The header of a class whose body is defined elsewhere. The body holds the
    formal parameters and no operations:

    ```mlir
    om.class.extern @Widget(%width: !om.integer)  -> (width: !om.integer) {}
    ```
  }];
}

def ClassFieldsOp : OMOp<"class.fields", [
    HasParent<"ClassOp">, Terminator, ReturnLike, Pure]> {
  let summary = "Return the field values of a class";
  let description = [{
    Ends the body of an `om.class`; its operands are the field values in field
    order. `field_locs` optionally holds one location per field.
  }];

  let arguments = (ins
    Variadic<OMAnyNonTokenType>:$fields,
    OptionalAttr<LocationArrayAttr>:$field_locs
  );

  let assemblyFormat = [{
    attr-dict ($fields^ `:` type($fields))? custom<FieldLocs>($field_locs)
  }];

  let hasVerifier = 1;
}

//===----------------------------------------------------------------------===//
// Objects
//===----------------------------------------------------------------------===//

//===----------------------------------------------------------------------===//
// Constants, unknown values and casts
//===----------------------------------------------------------------------===//

//===----------------------------------------------------------------------===//
// Lists
//===----------------------------------------------------------------------===//

//===----------------------------------------------------------------------===//
// Integer arithmetic
//===----------------------------------------------------------------------===//

//===----------------------------------------------------------------------===//
// String concatenation
//===----------------------------------------------------------------------===//

//===----------------------------------------------------------------------===//
// Equality and assertions
//===----------------------------------------------------------------------===//

//===----------------------------------------------------------------------===//
// Paths
//===----------------------------------------------------------------------===//

#endif // TESSARK_OM_OMOPS_TD

//===- OMOpInterfaces.td - Object model interfaces ---------*- tablegen -*-===//

#ifndef TESSARK_OM_OMOPINTERFACES_TD
#define TESSARK_OM_OMOPINTERFACES_TD

include "mlir/IR/OpBase.td"

//===----------------------------------------------------------------------===//
// ClassLike
//===----------------------------------------------------------------------===//

def ClassLike : OpInterface<"ClassLike"> {
  let cppNamespace = "::tessark::om";
  let description = [{
    A class of the object model: `om.class` or `om.class.extern`. Gives the
    class name, the formal parameter names, the field names and types and the
    body without caring which of the two operations it is.
  }];

  let methods = [
    InterfaceMethod<"Return the class name.",
      "llvm::StringRef", "getSymName">,
    InterfaceMethod<"Return the class name attribute.",
      "mlir::StringAttr", "getSymNameAttr">,
    InterfaceMethod<"Return the name of the class name property.",
      "mlir::StringAttr", "getSymNameAttrName">,
    InterfaceMethod<"Return the formal parameter names.",
      "mlir::ArrayAttr", "getFormalParamNames">,
    InterfaceMethod<"Return the name of the formal parameter names property.",
      "mlir::StringAttr", "getFormalParamNamesAttrName">,
    InterfaceMethod<"Return the field types, keyed by field name.",
      "mlir::DictionaryAttr", "getFieldTypes">,
    InterfaceMethod<"Return the body region.",
      "mlir::Region &", "getBody">,
    InterfaceMethod<"Return the body block.",
      "mlir::Block *", "getBodyBlock", (ins), [{}],
      /*defaultImplementation=*/[{ return &$_op.getBody().front(); }]>,
    InterfaceMethod<[{
        Return the type of the field `name`, or nothing when `fieldTypes` has
        no type entry for it.
      }],
      "std::optional<mlir::Type>", "getFieldType",
      (ins "mlir::StringAttr":$name)>,
    InterfaceMethod<"Return the field names in field order.",
      "mlir::ArrayAttr", "getFieldNames">,
    InterfaceMethod<[{
        Replace the types nested in `fieldTypes` with `replacer`. The body is
        left alone.
      }],
      "void", "replaceFieldTypes", (ins "mlir::AttrTypeReplacer":$replacer)>,
  ];
}

//===----------------------------------------------------------------------===//
// IntegerBinaryOp
//===----------------------------------------------------------------------===//

//===----------------------------------------------------------------------===//
// BinaryEqualityOp
//===----------------------------------------------------------------------===//

#endif // TESSARK_OM_OMOPINTERFACES_TD

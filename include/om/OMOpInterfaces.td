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
    InterfaceMethod<[{
        Set the field names, in field order. The field types and the body
        are left alone.
      }],
      "void", "setFieldNames", (ins "mlir::ArrayAttr":$fieldNames), [{}],
      /*defaultImplementation=*/[{
        $_op->setAttr("fieldNames", fieldNames);
      }]>,
    InterfaceMethod<[{
        Set the field types, keyed by field name. The field names and the
        body are left alone.
      }],
      "void", "setFieldTypes", (ins "mlir::DictionaryAttr":$fieldTypes), [{}],
      /*defaultImplementation=*/[{
        $_op->setAttr("fieldTypes", fieldTypes);
      }]>,
  ];
}

//===----------------------------------------------------------------------===//
// IntegerBinaryOp
//===----------------------------------------------------------------------===//

def IntegerBinaryOpInterface : OpInterface<"IntegerBinaryOp"> {
  let cppNamespace = "::tessark::om";
  let description = [{
    A binary operation on integers that can compute its result from two
    constant operands, for folding and for evaluating object models.
  }];
  let methods = [
    InterfaceMethod<"Returns the left operand.", "::mlir::Value", "getLhs",
      (ins), [{ return $_op.getLhs(); }]>,
    InterfaceMethod<"Returns the right operand.", "::mlir::Value", "getRhs",
      (ins), [{ return $_op.getRhs(); }]>,
    InterfaceMethod<"Returns the result.", "::mlir::Value", "getResult",
      (ins), [{ return $_op.getResult(); }]>,
    InterfaceMethod<[{
        Applies the operation to `lhs` and `rhs`. Additions, multiplications
        and bitwise operations expect operands of one bit width; shifts take
        any widths. Fails, after emitting an error on the operation, when the
        result cannot be computed.
      }],
      "::mlir::FailureOr<::llvm::APSInt>", "evaluateIntegerOperation",
      (ins "const ::llvm::APSInt &":$lhs, "const ::llvm::APSInt &":$rhs),
      [{}], /*defaultImplementation=*/[{
        return ::tessark::om::emitIntegerRuleResult(
            $_op, ::tessark::om::applyIntegerRule(
                      ConcreteOp::getIntegerOpKind(), lhs, rhs));
      }]>,
    StaticInterfaceMethod<[{
        Returns the rule of the operation, which `applyIntegerRule` applies
        without a context and without diagnostics.
      }],
      "::tessark::om::IntegerOpKind", "getIntegerOpKind">
  ];
}

//===----------------------------------------------------------------------===//
// BinaryEqualityOp
//===----------------------------------------------------------------------===//

def BinaryEqualityOpInterface : OpInterface<"BinaryEqualityOp"> {
  let cppNamespace = "::tessark::om";
  let description = [{
    A binary comparison of two property values that can be computed from
    their constant attributes.
  }];
  let methods = [
    InterfaceMethod<"Returns the left operand.", "::mlir::Value", "getLhs",
      (ins), [{ return $_op.getLhs(); }]>,
    InterfaceMethod<"Returns the right operand.", "::mlir::Value", "getRhs",
      (ins), [{ return $_op.getRhs(); }]>,
    InterfaceMethod<"Returns the result.", "::mlir::Value", "getResult",
      (ins), [{ return $_op.getResult(); }]>,
    InterfaceMethod<[{
        Compares the constant values `lhs` and `rhs`. Fails, without a
        diagnostic, when the comparison cannot be computed from them.
      }],
      "::mlir::FailureOr<::mlir::Attribute>", "evaluateBinaryEquality",
      (ins "::mlir::Attribute":$lhs, "::mlir::Attribute":$rhs)>
  ];
}

#endif // TESSARK_OM_OMOPINTERFACES_TD

//===- OMOpInterfaces.td - Object model interfaces ---------*- tablegen -*-===//

#ifndef TESSARK_OM_OMOPINTERFACES_TD
#define TESSARK_OM_OMOPINTERFACES_TD

include "mlir/IR/OpBase.td"

//===----------------------------------------------------------------------===//
// ClassLike
//===----------------------------------------------------------------------===//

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
    InterfaceMethod<"Returns the left operand.", "::mlir::Value", "getLhs", (ins),
      [{ return $_op.getLhs(); }]>,
    InterfaceMethod<"Returns the right operand.", "::mlir::Value", "getRhs", (ins),
      [{ return $_op.getRhs(); }]>,
    InterfaceMethod<"Returns the result.", "::mlir::Value", "getResult", (ins),
      [{ return $_op.getResult(); }]>,
    InterfaceMethod<[{
        Applies the operation to `lhs` and `rhs`. Additions, multiplications
        and bitwise operations expect operands of one bit width; shifts take
        any widths. Fails, after emitting an error on the operation, when the
        result cannot be computed.
      }],
      "::mlir::FailureOr<::llvm::APSInt>", "evaluateIntegerOperation",
      (ins "const ::llvm::APSInt &":$lhs, "const ::llvm::APSInt &":$rhs)>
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
    InterfaceMethod<"Returns the left operand.", "::mlir::Value", "getLhs", (ins),
      [{ return $_op.getLhs(); }]>,
    InterfaceMethod<"Returns the right operand.", "::mlir::Value", "getRhs", (ins),
      [{ return $_op.getRhs(); }]>,
    InterfaceMethod<"Returns the result.", "::mlir::Value", "getResult", (ins),
      [{ return $_op.getResult(); }]>,
    InterfaceMethod<[{
        Compares the constant values `lhs` and `rhs`. Fails, without a
        diagnostic, when the comparison cannot be computed from them.
      }],
      "::mlir::FailureOr<::mlir::Attribute>", "evaluateBinaryEquality",
      (ins "::mlir::Attribute":$lhs, "::mlir::Attribute":$rhs)>
  ];
}

#endif // TESSARK_OM_OMOPINTERFACES_TD

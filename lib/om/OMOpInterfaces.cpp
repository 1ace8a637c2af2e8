//===- OMOpInterfaces.cpp - Object model interfaces -----------------------===//

#include "om/OMOpInterfaces.h"
#include "OMUtilsInternal.h"
#include "om/OMOps.h"
#include "mlir/IR/Builders.h"
#include "llvm/ADT/TypeSwitch.h"

using namespace mlir;
using namespace tessark::om;

//===----------------------------------------------------------------------===//
// ClassLike
//===----------------------------------------------------------------------===//

std::optional<Type> getClassLikeFieldType(ClassLike classLike,
                                          StringAttr name) {
  DictionaryAttr fieldTypes = classLike.getFieldTypes();
  if (!fieldTypes)
    return std::nullopt;
  auto typeAttr = dyn_cast_or_null<TypeAttr>(fieldTypes.get(name));
  if (!typeAttr)
    return std::nullopt;
  return typeAttr.getValue();
}

void replaceClassLikeFieldTypes(ClassLike classLike,
                                AttrTypeReplacer &replacer) {
  DictionaryAttr fieldTypes = classLike.getFieldTypes();
  if (!fieldTypes)
    return;
  classLike->setAttr("fieldTypes", replacer.replace(fieldTypes));
}

NamedAttribute makeFieldType(StringAttr name, Type type) {
  return NamedAttribute(name, TypeAttr::get(type));
}

NamedAttribute makeFieldIdx(MLIRContext *context, StringAttr name,
                            unsigned index) {
  return NamedAttribute(name,
                        mlir::IntegerAttr::get(IndexType::get(context), index));
}

LogicalResult verifyClassLike(ClassLike classLike) {
  ArrayAttr names = classLike.getFormalParamNames();
  Region &body = classLike.getBody();
  Block::BlockArgListType args =
      body.empty() ? Block::BlockArgListType() : body.front().getArguments();
  if ((names ? names.size() : 0) == args.size())
    return success();

  auto diag = classLike.emitOpError(
      "formal parameter name list doesn't match formal parameter value list");
  diag.attachNote(classLike.getLoc()) << "formal parameter names: " << names;
  diag.attachNote(classLike.getLoc()) << "formal parameter values: " << args;
  return diag;
}

void getClassLikeAsmBlockArgumentNames(ClassLike classLike, Region &region,
                                       OpAsmSetValueNameFn setNameFn) {
  ArrayAttr names = classLike.getFormalParamNames();
  if (!names || region.empty())
    return;
  // Pairs by position; extra arguments or names of a class that fails the
  // parameter check are left alone. An empty name would leave the argument
  // numbered (%0), which reads back as the name "0" and prints as %_0, so it
  // is named as MLIR names an unnamed entry argument, by its index.
  for (auto [arg, name] : llvm::zip(region.front().getArguments(), names)) {
    auto str = dyn_cast<StringAttr>(name);
    if (!str)
      continue;
    if (str.empty())
      setNameFn(arg, ("arg" + Twine(arg.getArgNumber())).str());
    else
      setNameFn(arg, str.getValue());
  }
}

//===----------------------------------------------------------------------===//
// IntegerBinaryOp
//===----------------------------------------------------------------------===//

/// Add, mul and the bitwise operations combine operands of one width.
static LogicalResult checkSameWidth(Operation *op, const APSInt &lhs,
                                    const APSInt &rhs) {
  if (lhs.getBitWidth() == rhs.getBitWidth())
    return success();
  return op->emitOpError("operands must have the same bit width, but got ")
         << lhs.getBitWidth() << " and " << rhs.getBitWidth();
}

FailureOr<uint64_t> tessark::om::checkShiftAmount(Operation *op,
                                                  unsigned lhsWidth,
                                                  const APSInt &rhs,
                                                  bool emitErrors) {
  auto fail = [&](const Twine &message) -> FailureOr<uint64_t> {
    if (emitErrors)
      return op->emitOpError(message);
    return failure();
  };
  // A 0-bit amount has no sign bit to test.
  if (rhs.getBitWidth() == 0)
    return 0;
  if (rhs.isSigned() && rhs.isNegative())
    return fail("shift amount must be non-negative");
  if (!rhs.isRepresentableByInt64())
    return fail("shift amount must be representable in 64 bits");
  auto amount = static_cast<uint64_t>(rhs.getExtValue());
  // A left shift widens the result by the amount; it must stay within the
  // widest integer an attribute can hold.
  if (isa<IntegerShlOp>(op) &&
      uint64_t(lhsWidth) + amount > IntegerType::kMaxWidth)
    return fail("shift amount too large: the result would be wider than " +
                Twine(IntegerType::kMaxWidth) + " bits");
  return amount;
}

FailureOr<APSInt> IntegerAddOp::evaluateIntegerOperation(const APSInt &lhs,
                                                         const APSInt &rhs) {
  if (failed(checkSameWidth(*this, lhs, rhs)))
    return failure();
  return APSInt(static_cast<const APInt &>(lhs) + rhs, lhs.isUnsigned());
}

FailureOr<APSInt> IntegerMulOp::evaluateIntegerOperation(const APSInt &lhs,
                                                         const APSInt &rhs) {
  if (failed(checkSameWidth(*this, lhs, rhs)))
    return failure();
  return APSInt(static_cast<const APInt &>(lhs) * rhs, lhs.isUnsigned());
}

FailureOr<APSInt> IntegerShrOp::evaluateIntegerOperation(const APSInt &lhs,
                                                         const APSInt &rhs) {
  FailureOr<uint64_t> amount =
      checkShiftAmount(*this, lhs.getBitWidth(), rhs, /*emitErrors=*/true);
  if (failed(amount))
    return failure();
  // Shifting by more than the width gives the same as shifting by the width.
  unsigned shift = std::min<uint64_t>(*amount, lhs.getBitWidth());
  return APSInt(lhs.isUnsigned() ? lhs.lshr(shift) : lhs.ashr(shift),
                lhs.isUnsigned());
}

FailureOr<APSInt> IntegerShlOp::evaluateIntegerOperation(const APSInt &lhs,
                                                         const APSInt &rhs) {
  FailureOr<uint64_t> amount =
      checkShiftAmount(*this, lhs.getBitWidth(), rhs, /*emitErrors=*/true);
  if (failed(amount))
    return failure();
  unsigned shift = *amount;
  return APSInt(lhs.extend(lhs.getBitWidth() + shift).shl(shift),
                lhs.isUnsigned());
}

FailureOr<APSInt> IntegerAndOp::evaluateIntegerOperation(const APSInt &lhs,
                                                         const APSInt &rhs) {
  if (failed(checkSameWidth(*this, lhs, rhs)))
    return failure();
  return APSInt(lhs & rhs, /*isUnsigned=*/false);
}

FailureOr<APSInt> IntegerOrOp::evaluateIntegerOperation(const APSInt &lhs,
                                                        const APSInt &rhs) {
  if (failed(checkSameWidth(*this, lhs, rhs)))
    return failure();
  return APSInt(lhs | rhs, /*isUnsigned=*/false);
}

FailureOr<APSInt> IntegerXorOp::evaluateIntegerOperation(const APSInt &lhs,
                                                         const APSInt &rhs) {
  if (failed(checkSameWidth(*this, lhs, rhs)))
    return failure();
  return APSInt(lhs ^ rhs, /*isUnsigned=*/false);
}

//===----------------------------------------------------------------------===//
// BinaryEqualityOp
//===----------------------------------------------------------------------===//

FailureOr<Attribute> PropEqOp::evaluateBinaryEquality(Attribute lhs,
                                                      Attribute rhs) {
  if (!lhs || !rhs)
    return failure();
  auto i1 = IntegerType::get(getContext(), 1);
  auto makeResult = [&](bool equal) -> FailureOr<Attribute> {
    return Attribute(mlir::IntegerAttr::get(i1, equal));
  };

  return llvm::TypeSwitch<Attribute, FailureOr<Attribute>>(lhs)
      .Case([&](StringAttr lhsString) -> FailureOr<Attribute> {
        if (!isa<StringAttr>(rhs))
          return failure();
        return makeResult(lhsString == rhs);
      })
      .Case([&](tessark::om::IntegerAttr lhsInteger) -> FailureOr<Attribute> {
        auto rhsInteger = dyn_cast<tessark::om::IntegerAttr>(rhs);
        if (!rhsInteger)
          return failure();
        auto read = [](mlir::IntegerAttr attr) {
          return APSInt(attr.getValue(), attr.getType().isUnsignedInteger());
        };
        APSInt lhsValue = read(lhsInteger.getValue());
        APSInt rhsValue = read(rhsInteger.getValue());
        unsigned width =
            std::max(lhsValue.getBitWidth(), rhsValue.getBitWidth());
        return makeResult(static_cast<const APInt &>(lhsValue.extend(width)) ==
                          static_cast<const APInt &>(rhsValue.extend(width)));
      })
      .Case([&](mlir::IntegerAttr lhsInteger) -> FailureOr<Attribute> {
        if (!isa<mlir::IntegerAttr>(rhs))
          return failure();
        return makeResult(lhsInteger == rhs);
      })
      .Default([](Attribute) { return failure(); });
}

#include "om/OMOpInterfaces.cpp.inc"

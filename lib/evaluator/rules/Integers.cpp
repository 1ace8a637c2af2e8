//===- Integers.cpp - Rules of the integer operations ---------------------===//
//
// The dialect's own rule (`applyIntegerRule`) computes the value; this file
// adds the width rule of `!om.integer` operands, the size limits and the
// budget, and reports a rule's error with the object path.
//
//===----------------------------------------------------------------------===//

#include "Rules.h"

using namespace mlir;
using namespace tessark::om;
using namespace tessark::om::evaluator;
using llvm::APSInt;

namespace {

FailureOr<ValueNode *> reportRuleError(RuleContext &context, Operation *op,
                                       const IntegerRuleError &error) {
  return context.fail(op) << "'" << op->getName() << "' op " << error.str();
}

using Bits = unsigned __int128;
/// The widest integers the narrow rules compute.
constexpr unsigned kNarrowBits = 128;

/// `value`, of 1 to 128 bits, extended by its signedness to 128 bits.
Bits extendBits(const llvm::APInt &value, bool isSigned) {
  unsigned width = value.getBitWidth();
  Bits bits = value.getRawData()[0];
  if (width > 64)
    bits |= Bits(value.getRawData()[1]) << 64;
  if (isSigned && width < kNarrowBits) {
    unsigned unused = kNarrowBits - width;
    bits = Bits(static_cast<__int128>(bits << unused) >> unused);
  }
  return bits;
}

/// The low `width` bits of `bits`.
Bits truncateBits(Bits bits, unsigned width) {
  return width == kNarrowBits ? bits : bits & ((Bits(1) << width) - 1);
}

APSInt makeInteger(unsigned width, Bits bits, bool isUnsigned) {
  uint64_t words[2] = {uint64_t(bits), uint64_t(bits >> 64)};
  if (width <= 64)
    return APSInt(llvm::APInt(width, words[0], /*isSigned=*/false,
                              /*implicitTrunc=*/true),
                  isUnsigned);
  return APSInt(llvm::APInt(width, llvm::ArrayRef(words)), isUnsigned);
}

/// `applyIntegerRule` for `!om.integer` operands of 1 to 128 bits extended
/// to their common width `width`, computed on machine words; none where the
/// result would be wider than 128 bits or the general rule reports an error.
std::optional<APSInt> applyNarrowRule(IntegerOpKind kind, const APSInt &left,
                                      const APSInt &right, unsigned width) {
  Bits lhs = extendBits(left, left.isSigned());
  Bits rhs = extendBits(right, right.isSigned());
  bool isUnsigned = left.isUnsigned();
  switch (kind) {
  case IntegerOpKind::Add:
    return makeInteger(width, lhs + rhs, isUnsigned);
  case IntegerOpKind::Mul:
    return makeInteger(width, lhs * rhs, isUnsigned);
  case IntegerOpKind::And:
    return makeInteger(width, lhs & rhs, false);
  case IntegerOpKind::Or:
    return makeInteger(width, lhs | rhs, false);
  case IntegerOpKind::Xor:
    return makeInteger(width, lhs ^ rhs, false);
  case IntegerOpKind::Shr:
  case IntegerOpKind::Shl: {
    // The amount at the common width; a negative one, or one of 63 bits or
    // more, is the general rule's error.
    Bits amount = truncateBits(rhs, width);
    if (right.isSigned() && (amount >> (width - 1)) & 1)
      return std::nullopt;
    if (amount >> 63)
      return std::nullopt;
    if (kind == IntegerOpKind::Shl) {
      if (amount > kNarrowBits - width)
        return std::nullopt;
      unsigned shift = unsigned(amount);
      return makeInteger(width + shift,
                         shift == kNarrowBits ? Bits(0) : lhs << shift,
                         isUnsigned);
    }
    unsigned shift = unsigned(std::min<Bits>(amount, width));
    Bits shifted;
    if (isUnsigned)
      shifted =
          shift >= kNarrowBits ? Bits(0) : truncateBits(lhs, width) >> shift;
    else
      shifted =
          Bits(static_cast<__int128>(lhs) >> std::min(shift, kNarrowBits - 1));
    return makeInteger(width, shifted, isUnsigned);
  }
  }
  return std::nullopt;
}

FailureOr<ValueNode *> evaluateInteger(RuleContext &context, Operation *op,
                                       IntegerOpKind kind,
                                       const IntegerValue &lhs,
                                       const IntegerValue &rhs) {
  const APSInt &left = lhs.getValue(), &right = rhs.getValue();
  if (!lhs.isOMInteger()) {
    // Bitwise operations of builtin integers of one type.
    unsigned width = left.getBitWidth();
    if (failed(context.charge(op, ValueCost::integer(width))))
      return failure();
    IntegerRuleResult result = applyIntegerRule(kind, left, right);
    if (!result)
      return reportRuleError(context, op, result.getError());
    Type type = op->getResult(0).getType();
    return context.getOwner().createBuiltinInteger(
        context.getValueType(type),
        APSInt((*result).extOrTrunc(width), type.isUnsignedInteger()));
  }
  unsigned width = std::max(left.getBitWidth(), right.getBitWidth());
  uint64_t resultWidth = width;
  // A 0-bit amount has no sign bit to test.
  if (kind == IntegerOpKind::Shl && right.getBitWidth() != 0 &&
      !(right.isSigned() && right.isNegative()) && right.getActiveBits() <= 64)
    resultWidth += right.getZExtValue();
  if (failed(context.checkIntegerWidth(op, resultWidth)) ||
      failed(context.charge(op, ValueCost::integer(resultWidth))))
    return failure();
  if (resultWidth <= kNarrowBits && left.getBitWidth() != 0 &&
      right.getBitWidth() != 0)
    if (std::optional<APSInt> narrow =
            applyNarrowRule(kind, left, right, width))
      return context.getOwner().createOMInteger(std::move(*narrow));
  IntegerRuleResult result =
      left.getBitWidth() == width && right.getBitWidth() == width
          ? applyIntegerRule(kind, left, right)
          : applyIntegerRule(kind, extendToWidth(left, width),
                             extendToWidth(right, width));
  if (!result)
    return reportRuleError(context, op, result.getError());
  return context.getOwner().createOMInteger(std::move(*result));
}

template <typename OpT>
struct IntegerRule
    : EvaluationOpInterface::ExternalModel<IntegerRule<OpT>, OpT> {
  FailureOr<ValueNode *> evaluate(Operation *op, RuleContext &context,
                                  ArrayRef<ValueNode *> operands) const {
    return evaluateInteger(context, op, OpT::getIntegerOpKind(),
                           *cast<IntegerValue>(operands[0]),
                           *cast<IntegerValue>(operands[1]));
  }
};

template <typename... OpTs> void attach(MLIRContext &context) {
  (OpTs::template attachInterface<IntegerRule<OpTs>>(context), ...);
}

} // namespace

void tessark::om::evaluator::registerIntegerRules(DialectRegistry &registry) {
  registry.addExtension(+[](MLIRContext *context, OMDialect *) {
    attach<IntegerAddOp, IntegerMulOp, IntegerShrOp, IntegerShlOp, IntegerAndOp,
           IntegerOrOp, IntegerXorOp>(*context);
  });
}

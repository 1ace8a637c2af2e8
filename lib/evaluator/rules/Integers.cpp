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
Bits extendBits(const IntegerValue &value) {
  unsigned width = value.getBitWidth();
  llvm::ArrayRef<uint64_t> words = value.getWords();
  Bits bits = words[0];
  if (width > 64)
    bits |= Bits(words[1]) << 64;
  if (!value.isUnsigned() && width < kNarrowBits) {
    unsigned unused = kNarrowBits - width;
    bits = Bits(static_cast<__int128>(bits << unused) >> unused);
  }
  return bits;
}

/// The low `width` bits of `bits`.
Bits truncateBits(Bits bits, unsigned width) {
  return width == kNarrowBits ? bits : bits & ((Bits(1) << width) - 1);
}

/// An `!om.integer` of `width` bits, the low ones of `bits`.
IntegerValue *makeInteger(RuleContext &context, unsigned width, Bits bits,
                          bool isUnsigned) {
  return context.getOwner().createOMInteger(width, isUnsigned, uint64_t(bits),
                                            uint64_t(bits >> 64));
}

/// `applyIntegerRule` for `!om.integer` operands of 1 to 128 bits extended
/// to their common width `width`, computed on machine words; none where the
/// result would be wider than 128 bits or the general rule reports an error.
IntegerValue *applyNarrowRule(RuleContext &context, IntegerOpKind kind,
                              const IntegerValue &left,
                              const IntegerValue &right, unsigned width) {
  Bits lhs = extendBits(left);
  Bits rhs = extendBits(right);
  bool isUnsigned = left.isUnsigned();
  switch (kind) {
  case IntegerOpKind::Add:
    return makeInteger(context, width, lhs + rhs, isUnsigned);
  case IntegerOpKind::Mul:
    return makeInteger(context, width, lhs * rhs, isUnsigned);
  case IntegerOpKind::And:
    return makeInteger(context, width, lhs & rhs, false);
  case IntegerOpKind::Or:
    return makeInteger(context, width, lhs | rhs, false);
  case IntegerOpKind::Xor:
    return makeInteger(context, width, lhs ^ rhs, false);
  case IntegerOpKind::Shr:
  case IntegerOpKind::Shl: {
    // The amount at the common width; a negative one, or one of 63 bits or
    // more, is the general rule's error.
    Bits amount = truncateBits(rhs, width);
    if (!right.isUnsigned() && (amount >> (width - 1)) & 1)
      return nullptr;
    if (amount >> 63)
      return nullptr;
    if (kind == IntegerOpKind::Shl) {
      if (amount > kNarrowBits - width)
        return nullptr;
      unsigned shift = unsigned(amount);
      return makeInteger(context, width + shift,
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
    return makeInteger(context, width, shifted, isUnsigned);
  }
  }
  return nullptr;
}

/// The number of bits `value` needs as an unsigned number, at most 65 (for
/// any wider one).
unsigned activeBitsUpTo65(const IntegerValue &value) {
  llvm::ArrayRef<uint64_t> words = value.getWords();
  for (uint64_t word : words.drop_front())
    if (word)
      return 65;
  return 64 - llvm::countl_zero(words[0]);
}

FailureOr<ValueNode *> evaluateInteger(RuleContext &context, Operation *op,
                                       IntegerOpKind kind,
                                       const IntegerValue &lhs,
                                       const IntegerValue &rhs) {
  if (!lhs.isOMInteger()) {
    // Bitwise operations of builtin integers of one type.
    APSInt left = lhs.getValue(), right = rhs.getValue();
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
  unsigned leftWidth = lhs.getBitWidth(), rightWidth = rhs.getBitWidth();
  unsigned width = std::max(leftWidth, rightWidth);
  uint64_t resultWidth = width;
  // A 0-bit amount has no sign bit to test.
  if (kind == IntegerOpKind::Shl && rightWidth != 0 && !rhs.isNegative() &&
      activeBitsUpTo65(rhs) <= 64)
    resultWidth += rhs.getWords()[0];
  if (failed(context.checkIntegerWidth(op, resultWidth)) ||
      failed(context.charge(op, ValueCost::integer(resultWidth))))
    return failure();
  if (resultWidth <= kNarrowBits && leftWidth != 0 && rightWidth != 0)
    if (IntegerValue *narrow = applyNarrowRule(context, kind, lhs, rhs, width))
      return narrow;
  APSInt left = lhs.getValue(), right = rhs.getValue();
  IntegerRuleResult result =
      leftWidth == width && rightWidth == width
          ? applyIntegerRule(kind, left, right)
          : applyIntegerRule(kind, extendToWidth(left, width),
                             extendToWidth(right, width));
  if (!result)
    return reportRuleError(context, op, result.getError());
  return context.getOwner().createOMInteger(*result);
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

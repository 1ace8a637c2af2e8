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

//===- Equality.cpp - Rule of om.prop.eq ----------------------------------===//

#include "Rules.h"

using namespace mlir;
using namespace tessark::om;
using namespace tessark::om::evaluator;

namespace {

/// `value` as the dialect's equality rule compares it. Compares the values
/// themselves: building attributes of them would keep every operand in the
/// context.
EqualityOperand getEqualityOperand(const ValueNode *value) {
  if (auto *string = dyn_cast<StringValue>(value))
    return EqualityOperand::ofString(string->getValue());
  if (auto *integer = dyn_cast<IntegerValue>(value)) {
    if (integer->isOMInteger())
      return EqualityOperand::ofOMInteger(integer->getValue(),
                                          integer->isUnsigned());
    return EqualityOperand::ofBuiltinInteger(integer->getValue());
  }
  return EqualityOperand::other();
}

struct EqualityRule
    : EvaluationOpInterface::ExternalModel<EqualityRule, PropEqOp> {
  FailureOr<ValueNode *> evaluate(Operation *op, RuleContext &context,
                                  ArrayRef<ValueNode *> operands) const {
    if (failed(context.charge(op, ValueCost::integer(1))))
      return failure();
    auto *lhs = dyn_cast<StringValue>(operands[0]);
    auto *rhs = dyn_cast<StringValue>(operands[1]);
    // Strings of different lengths differ without being flattened.
    if (lhs && rhs && lhs->getSize() != rhs->getSize())
      return context.getOwner().createBool(false);
    std::optional<bool> equal = evaluateEquality(
        getEqualityOperand(operands[0]), getEqualityOperand(operands[1]));
    if (!equal)
      return context.fail(op) << "cannot compare values of type "
                              << cast<PropEqOp>(op).getLhs().getType();
    return context.getOwner().createBool(*equal);
  }
};

} // namespace

void tessark::om::evaluator::registerEqualityRules(DialectRegistry &registry) {
  registry.addExtension(+[](MLIRContext *context, OMDialect *) {
    PropEqOp::attachInterface<EqualityRule>(*context);
  });
}

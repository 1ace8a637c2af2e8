//===- Lists.cpp - Rules of om.list_create and om.list_concat -------------===//

#include "Rules.h"

using namespace mlir;
using namespace tessark::om;
using namespace tessark::om::evaluator;

namespace {

/// Concatenations up to this many elements are copied; longer ones share
/// their operands.
constexpr uint64_t kMaxCopiedElements = 8;

/// A list of values, known or not: its elements are not looked into.
struct CreateRule
    : EvaluationOpInterface::ExternalModel<CreateRule, ListCreateOp> {
  FailureOr<ValueNode *> evaluate(Operation *op, RuleContext &context,
                                  ArrayRef<ValueNode *> operands) const {
    // The size limit and the budget are both checked before the list is built. The charge covers
    // the list by its element count, not the elements' own contents.
    if (failed(context.checkListSize(op, operands.size())) ||
        failed(context.charge(op, ValueCost::list(operands.size()))))
      return failure();
    return context.getOwner().createList(
        context.getValueType(op->getResult(0).getType()), operands);
  }
  // An unknown operand becomes an element and does not make the whole list unknown.
  bool propagatesUnknown(Operation *) const { return false; }
};

// Drops empty operands, then returns the only one left, copies a short result or shares the
// operands of a long one.
struct ConcatRule
    : EvaluationOpInterface::ExternalModel<ConcatRule, ListConcatOp> {
  FailureOr<ValueNode *> evaluate(Operation *op, RuleContext &context,
                                  ArrayRef<ValueNode *> operands) const {
    uint64_t size = 0;
    SmallVector<const ListValue *, 8> parts;
    for (ValueNode *operand : operands) {
      auto *list = cast<ListValue>(operand);
      size += list->getSize();
      if (list->getSize())
        parts.push_back(list);
      // Checked at each step, so that the sum cannot overflow.
      if (failed(context.checkListSize(op, size)))
        return failure();
    }
    // [] + [a, b] + [] is the middle operand itself, with no new value and no charge. With no
    // parts at all, the code goes on to create an empty list.
    if (parts.size() == 1)
      return const_cast<ListValue *>(parts[0]);
    const ValueType *type = context.getValueType(op->getResult(0).getType());
    ValueOwner &owner = context.getOwner();
    // Parts of 5 and 3 elements make 8 and are copied; 5 and 4 make 9 and are shared, charged for
    // 2 parts and not for 9 elements.
    if (size > kMaxCopiedElements) {
      if (failed(context.charge(op, ValueCost::concatenation(parts.size()))))
        return failure();
      return owner.createConcatenation(type, parts);
    }
    if (failed(context.charge(op, ValueCost::list(size))))
      return failure();
    // At most kMaxCopiedElements get here, so the inline storage always suffices.
    SmallVector<ValueNode *, kMaxCopiedElements> elements;
    for (const ListValue *part : parts)
      llvm::append_range(elements, part->getElements());
    return owner.createList(type, elements);
  }
};

} // namespace

void tessark::om::evaluator::registerListRules(DialectRegistry &registry) {
  registry.addExtension(+[](MLIRContext *context, OMDialect *) {
    ListCreateOp::attachInterface<CreateRule>(*context);
    ListConcatOp::attachInterface<ConcatRule>(*context);
  });
}

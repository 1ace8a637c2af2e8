//===- RuleContext.cpp - What evaluation rules see ------------------------===//

#include "RuleContext.h"

using namespace mlir;
using namespace tessark::om;
using namespace tessark::om::evaluator;

// Backs the context that evaluation rules work through: the cold failure paths and the cache of
// unknown values. The inline charge and checkIntegerWidth in the header call in here only once a
// limit is passed. Sizes equal to a limit still succeed.
RuleContext::~RuleContext() = default;

LogicalResult RuleContext::exceedsBudget(Operation *op) {
  return fail(op) << "evaluation exceeds the size limit of "
                  << options.maxTotalBytes << " bytes";
}

LogicalResult RuleContext::integerTooWide(Operation *op, uint64_t width) {
  return fail(op) << "integer of " << width << " bits exceeds the limit of "
                  << options.maxIntegerBits << " bits";
}

LogicalResult RuleContext::checkStringSize(Operation *op, uint64_t bytes) {
  if (bytes <= options.maxStringBytes)
    return success();
  return fail(op) << "string of " << bytes << " bytes exceeds the limit of "
                  << options.maxStringBytes << " bytes";
}

LogicalResult RuleContext::checkListSize(Operation *op, uint64_t size) {
  if (size <= options.maxListElements)
    return success();
  return op->emitError("list of ") << size << " elements exceeds the limit of "
                                   << options.maxListElements << " elements";
}

ValueNode *RuleContext::getUnknown(Type type) {
  // The reference points into the map itself, so nothing may insert into unknowns before the
  // assignment below: a DenseMap that grows moves its entries.
  ValueNode *&unknown = unknowns[type];
  if (!unknown)
    unknown = owner->createUnknown(getValueType(type));
  return unknown;
}

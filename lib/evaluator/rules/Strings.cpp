//===- Strings.cpp - Rule of om.string.concat -----------------------------===//

#include "Rules.h"
#include "llvm/ADT/SmallString.h"

using namespace mlir;
using namespace tessark::om;
using namespace tessark::om::evaluator;

namespace {

/// Concatenations up to this many bytes are copied; longer ones share their
/// operands.
constexpr uint64_t kMaxCopiedBytes = 64;

struct ConcatRule
    : EvaluationOpInterface::ExternalModel<ConcatRule, StringConcatOp> {
  FailureOr<ValueNode *> evaluate(Operation *op, RuleContext &context,
                                  ArrayRef<ValueNode *> operands) const {
    uint64_t size = 0;
    SmallVector<const StringValue *, 8> parts;
    for (ValueNode *operand : operands) {
      auto *string = cast<StringValue>(operand);
      size += string->getSize();
      // Empty operands are dropped, so "a", "", "b" leaves two parts; when none remain, size is 0
      // and the copying path makes the result.
      if (string->getSize())
        parts.push_back(string);
    }
    if (failed(context.checkStringSize(op, size)))
      return failure();
    // The one non-empty operand already is the result, so its own node is returned and nothing is
    // charged here.
    if (parts.size() == 1)
      return const_cast<StringValue *>(parts[0]);
    ValueOwner &owner = context.getOwner();
    // Exactly 64 bytes are still copied; from 65 on, the charge is computed from the number of
    // parts, not the bytes.
    if (size > kMaxCopiedBytes) {
      if (failed(context.charge(op, ValueCost::concatenation(parts.size()))))
        return failure();
      return owner.createStringConcat(parts, size);
    }
    if (failed(context.charge(op, ValueCost::string(size))))
      return failure();
    // At most 64 bytes get here, so the text fits the inline buffer without a heap allocation.
    llvm::SmallString<kMaxCopiedBytes> text;
    for (const StringValue *part : parts)
      text += part->getValue();
    return owner.createString(text);
  }
};

} // namespace

void tessark::om::evaluator::registerStringRules(DialectRegistry &registry) {
  // The callback attaches the rule once the om dialect is loaded in a context.
  registry.addExtension(+[](MLIRContext *context, OMDialect *) {
    StringConcatOp::attachInterface<ConcatRule>(*context);
  });
}

//===- Constants.cpp - Rules of constants, unknown values and casts -------===//

#include "Rules.h"

using namespace mlir;
using namespace tessark::om;
using namespace tessark::om::evaluator;
using llvm::APSInt;

namespace {

/// What a constant costs: its value and, for a list, the values within,
/// which no other value shares yet.
uint64_t constantCost(const ValueNode &value) {
  // For a list of two integers the sum is the cost of the list itself plus the cost of each
  // integer, and nested lists add theirs the same way. The recursion goes no deeper than the
  // nesting limit in evaluateAttr, which built the value.
  uint64_t cost = ValueCost::of(value);
  if (auto *list = dyn_cast<ListValue>(&value))
    for (const ValueNode *element : list->getElements())
      cost += constantCost(*element);
  return cost;
}

// Builds the value of `attr`, calling itself for the elements of a list; one failing element fails
// the whole constant. Nothing is charged here: ConstantRule charges the finished value once.
FailureOr<ValueNode *> evaluateAttr(RuleContext &context, Operation *op,
                                    Attribute attr, unsigned depth) {
  // Bounds the recursion so that deep nesting ends in an error and not in a stack overflow. The
  // outermost attribute has depth 0, so depth 512 is still accepted and 513 fails.
  constexpr unsigned kMaxConstantDepth = 512;
  if (depth > kMaxConstantDepth)
    return context.fail(op) << "constant nested more than " << kMaxConstantDepth
                            << " levels deep";
  ValueOwner &owner = context.getOwner();
  // Both the mlir and the om namespace are open and each has an IntegerAttr, so the name must be
  // qualified.
  if (auto integer = dyn_cast<tessark::om::IntegerAttr>(attr)) {
    mlir::IntegerAttr value = integer.getValue();
    // Only an explicitly unsigned type gives an unsigned value; signless counts as signed. The 8
    // bits 0xFF read as 255 for ui8 but as -1 for i8 and si8.
    APSInt bits(value.getValue(), value.getType().isUnsignedInteger());
    if (failed(context.checkIntegerWidth(op, bits.getBitWidth())))
      return failure();
    return owner.createOMInteger(bits);
  }
  if (auto integer = dyn_cast<mlir::IntegerAttr>(attr)) {
    if (failed(context.checkIntegerWidth(op, integer.getValue().getBitWidth())))
      return failure();
    return owner.createBuiltinInteger(
        context.getValueType(integer.getType()),
        APSInt(integer.getValue(), integer.getType().isUnsignedInteger()));
  }
  if (auto string = dyn_cast<StringAttr>(attr)) {
    if (failed(context.checkStringSize(op, string.size())))
      return failure();
    return owner.createString(string.getValue());
  }
  if (auto list = dyn_cast<ListAttr>(attr)) {
    std::vector<ValueNode *> elements;
    for (Attribute element : list.getElements()) {
      FailureOr<ValueNode *> value =
          evaluateAttr(context, op, element, depth + 1);
      if (failed(value))
        return failure();
      elements.push_back(*value);
    }
    return owner.createList(context.getValueType(list.getType()),
                            std::move(elements));
  }
  if (auto ref = dyn_cast<ReferenceAttr>(attr))
    return owner.createReference(ref.getInnerRef().getModuleRef().getValue(),
                                 ref.getInnerRef().getName().getValue());
  if (auto ref = dyn_cast<tessark::om::SymbolRefAttr>(attr))
    return owner.createSymbolRef(ref.getRef().getValue());
  // An attribute that carries no type is reported with a null Type, since getType() cannot be
  // called on a failed cast.
  auto typed = dyn_cast<TypedAttr>(attr);
  return context.fail(op) << "cannot evaluate a constant of type "
                          << (typed ? typed.getType() : Type());
}

/// A constant is made once per evaluation and shared by all objects.
struct ConstantRule
    : EvaluationOpInterface::ExternalModel<ConstantRule, ConstantOp> {
  FailureOr<ValueNode *> evaluate(Operation *op, RuleContext &context,
                                  ArrayRef<ValueNode *>) const {
    FailureOr<ValueNode *> value =
        evaluateAttr(context, op, cast<ConstantOp>(op).getValue(), 0);
    // The failure test must come first, as `**value` is only valid on success.
    if (failed(value) || failed(context.charge(op, constantCost(**value))))
      return failure();
    return value;
  }
  // The result depends on the op's attribute alone, so it is the same for every object.
  bool isSharedByObjects(Operation *) const { return true; }
};

struct UnknownRule
    : EvaluationOpInterface::ExternalModel<UnknownRule, UnknownValueOp> {
  FailureOr<ValueNode *> evaluate(Operation *op, RuleContext &context,
                                  ArrayRef<ValueNode *>) const {
    return context.getUnknown(op->getResult(0).getType());
  }
};

/// A cast to `!om.any` is its operand, known or not.
struct AnyCastRule
    : EvaluationOpInterface::ExternalModel<AnyCastRule, AnyCastOp> {
  FailureOr<ValueNode *> evaluate(Operation *, RuleContext &,
                                  ArrayRef<ValueNode *> operands) const {
    // Passes on the same node, so nothing is created and nothing is charged.
    return operands[0];
  }
  bool propagatesUnknown(Operation *) const { return false; }
};

} // namespace

void tessark::om::evaluator::registerConstantRules(DialectRegistry &registry) {
  // The unary plus turns the lambda into the function pointer from which addExtension deduces the
  // dialect. The callback runs once that dialect is loaded, when its operations exist to attach
  // to.
  registry.addExtension(+[](MLIRContext *context, OMDialect *) {
    ConstantOp::attachInterface<ConstantRule>(*context);
    UnknownValueOp::attachInterface<UnknownRule>(*context);
    AnyCastOp::attachInterface<AnyCastRule>(*context);
  });
}

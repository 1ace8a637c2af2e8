//===- Objects.cpp - Rules of objects and field reads ---------------------===//
//
// Objects shape the graph, so their rules ask the engine: an object is
// allocated before its actual parameters are known (objects may refer to
// each other in a cycle), and a field read may have to wait for the field's
// value.
//
//===----------------------------------------------------------------------===//

#include "Rules.h"

using namespace mlir;
using namespace tessark::om;
using namespace tessark::om::evaluator;

namespace {

struct ObjectRule : EvaluationOpInterface::ExternalModel<ObjectRule, ObjectOp> {
  FailureOr<ValueNode *> evaluate(Operation *op, RuleContext &context,
                                  ArrayRef<ValueNode *>) const {
    return context.instantiate(cast<ObjectOp>(op));
  }
  bool propagatesUnknown(Operation *) const { return false; }
  bool needsOperands(Operation *) const { return false; }
};

struct ElaboratedRule
    : EvaluationOpInterface::ExternalModel<ElaboratedRule, ElaboratedObjectOp> {
  FailureOr<ValueNode *> evaluate(Operation *op, RuleContext &context,
                                  ArrayRef<ValueNode *>) const {
    return context.elaborate(cast<ElaboratedObjectOp>(op));
  }
  bool propagatesUnknown(Operation *) const { return false; }
  bool needsOperands(Operation *) const { return false; }
};

struct FieldRule
    : EvaluationOpInterface::ExternalModel<FieldRule, ObjectFieldOp> {
  FailureOr<ValueNode *> evaluate(Operation *op, RuleContext &context,
                                  ArrayRef<ValueNode *> operands) const {
    return context.readField(cast<ObjectFieldOp>(op),
                             *cast<ObjectValue>(operands[0]));
  }
};

} // namespace

void tessark::om::evaluator::registerObjectRules(DialectRegistry &registry) {
  registry.addExtension(+[](MLIRContext *context, OMDialect *) {
    ObjectOp::attachInterface<ObjectRule>(*context);
    ElaboratedObjectOp::attachInterface<ElaboratedRule>(*context);
    ObjectFieldOp::attachInterface<FieldRule>(*context);
  });
}

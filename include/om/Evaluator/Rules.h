//===- Rules.h - The evaluation rules of the om operations ------*- C++ -*-===//
//
// The evaluator computes each operation by a rule attached to it as an
// external model of its evaluation interface. Every `Evaluator` adds them to
// its module's context; a tool that shares a context between threads adds
// them up front, with the dialects.
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_OM_EVALUATOR_RULES_H
#define TESSARK_OM_EVALUATOR_RULES_H

namespace mlir {
class DialectRegistry;
} // namespace mlir

namespace tessark::om::evaluator {

/// Adds the rules of every family of om operations to `registry`.
void registerEvaluationRules(mlir::DialectRegistry &registry);

} // namespace tessark::om::evaluator

#endif // TESSARK_OM_EVALUATOR_RULES_H

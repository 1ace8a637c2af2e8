//===- Rules.h - The families of evaluation rules ---------------*- C++ -*-===//
//
// One file per family of operations; each attaches its rules to the
// operations of the family when the om dialect is loaded.
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_OM_EVALUATOR_RULES_RULES_H
#define TESSARK_OM_EVALUATOR_RULES_RULES_H

#include "../RuleContext.h"
#include "mlir/IR/DialectRegistry.h"

namespace tessark::om::evaluator {

void registerConstantRules(mlir::DialectRegistry &registry);
void registerIntegerRules(mlir::DialectRegistry &registry);
void registerEqualityRules(mlir::DialectRegistry &registry);
void registerStringRules(mlir::DialectRegistry &registry);
void registerListRules(mlir::DialectRegistry &registry);
void registerPathRules(mlir::DialectRegistry &registry);
void registerObjectRules(mlir::DialectRegistry &registry);

} // namespace tessark::om::evaluator

#endif // TESSARK_OM_EVALUATOR_RULES_RULES_H

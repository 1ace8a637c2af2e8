//===- Rules.cpp - The evaluation rules of the om operations --------------===//

#include "Rules.h"
#include "om/Evaluator/Rules.h"

using namespace tessark::om::evaluator;

// Passes the caller's registry to one function per family in turn; a family left out here would
// leave its operations without evaluation rules.
void tessark::om::evaluator::registerEvaluationRules(
    mlir::DialectRegistry &registry) {
  registerConstantRules(registry);
  registerIntegerRules(registry);
  registerEqualityRules(registry);
  registerStringRules(registry);
  registerListRules(registry);
  registerPathRules(registry);
  registerObjectRules(registry);
}

//===- EvaluationOpInterface.cpp - Evaluation rules -----------------------===//

#include "RuleContext.h"

#include "EvaluationOpInterface.cpp.inc"

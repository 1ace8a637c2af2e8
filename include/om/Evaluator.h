//===- Evaluator.h - Object model evaluator ---------------------*- C++ -*-===//
//
// The whole evaluator: values, actual parameters, the engine and the
// writers. A client that needs less includes the header of its part.
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_OM_EVALUATOR_H
#define TESSARK_OM_EVALUATOR_H

#include "om/Evaluator/Engine.h"
#include "om/Evaluator/Evaluate.h"
#include "om/Evaluator/Parameters.h"
#include "om/Evaluator/Rules.h"
#include "om/Evaluator/Schema.h"
#include "om/Evaluator/Values.h"
#include "om/Evaluator/Writers.h"

#endif // TESSARK_OM_EVALUATOR_H

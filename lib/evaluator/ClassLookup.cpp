//===- ClassLookup.cpp - Classes by name, with suggestions ----------------===//
//
// The one place that reports a class name that is not in the model, for
// om-eval, the C API and Python alike.
//
//===----------------------------------------------------------------------===//

#include "om/Diagnostics.h"
#include "om/Evaluator/Engine.h"

using namespace tessark::om;
using namespace tessark::om::evaluator;

ClassLike Evaluator::lookupClass(llvm::StringRef name,
                                 mlir::Location loc) const {
  if (ClassLike cls = lookupClass(name))
    return cls;
  mlir::emitError(loc) << "unknown class '" << name << "'"
                       << tessark::suggestName(name, getClassNames(),
                                               "classes");
  return {};
}

//===- ClassLookup.cpp - Classes by name, with suggestions ----------------===//
//
// The classes of the evaluator's module, and the one place that reports a
// class name that is not in the model, for om-eval, the C API and Python
// alike.
//
//===----------------------------------------------------------------------===//

#include "ClassPlan.h"
#include "om/Diagnostics.h"
#include "om/Evaluator/Engine.h"

using namespace mlir;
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

std::vector<ClassDescription> Evaluator::getClasses() const {
  std::vector<ClassDescription> classes;
  auto types = std::make_shared<ValueTypeCache>();
  ModuleOp moduleOp = module;
  for (Operation &op : *moduleOp.getBody()) {
    if (auto cls = dyn_cast<ClassLike>(op)) {
      classes.push_back(describeClass(cls, *types));
      classes.back().typeHolder = types;
    }
  }
  return classes;
}

std::vector<llvm::StringRef> Evaluator::getClassNames() const {
  std::vector<llvm::StringRef> names;
  ModuleOp moduleOp = module;
  for (Operation &op : *moduleOp.getBody())
    if (auto cls = dyn_cast<ClassLike>(op))
      names.push_back(cls.getSymName());
  return names;
}

ClassLike Evaluator::lookupClass(llvm::StringRef name) const {
  ModuleOp moduleOp = module;
  return symbolTables->lookupSymbolIn<ClassLike>(
      moduleOp, StringAttr::get(moduleOp.getContext(), name));
}

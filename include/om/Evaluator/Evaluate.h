//===- Evaluate.h - Evaluation in one call ----------------------*- C++ -*-===//
//
// The common case of evaluation in one call: a verified module, a class
// name and the actual parameters as attributes, such as a client that built
// the module has at hand.
//
//   mlir::FailureOr<std::shared_ptr<ObjectValue>> chip =
//       evaluate(module, "Chip", {IntegerAttr::get(context, int64_t(4))});
//
// The rules that read an attribute as a parameter are those of the C API.
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_OM_EVALUATOR_EVALUATE_H
#define TESSARK_OM_EVALUATOR_EVALUATE_H

#include "mlir/IR/Attributes.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Location.h"
#include "om/Evaluator/Engine.h"
#include "om/Evaluator/Parameters.h"
#include "om/Evaluator/Values.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringRef.h"
#include <memory>

namespace tessark::om::evaluator {

/// Builds with `builder` the value of `attr` for a parameter of type
/// `type`. A null attribute is unknown; `#om.integer` and builtin integer
/// attributes are integers (an `i1` one is a boolean for an `i1`
/// parameter); a string attribute is a string for a string or `!om.any`
/// parameter and is read in the text notation of the type otherwise
/// (Parameters.h); `#om.list` is a list, `#om.sym_ref` and flat symbol
/// references are symbols, `#om.ref` is a reference and `#om<path[...]>` a
/// base path. A value that does not fit the type, and any other attribute,
/// is reported (the other attributes at `loc`) and gives null.
ValueNode *buildParameter(ParameterBuilder &builder, mlir::Attribute attr,
                          const ValueType &type, mlir::Location loc);

/// Evaluates the class `className` of the verified `module` with `params`,
/// the actual parameters in formal order, read as `buildParameter` reads
/// them. Base path and path parameters left out at the end are empty; other
/// parameters left out are an error. Returns the root object, which needs
/// neither the module nor its context; on failure the errors have been
/// emitted as diagnostics through the module's context.
mlir::FailureOr<std::shared_ptr<ObjectValue>>
evaluate(mlir::ModuleOp module, llvm::StringRef className,
         llvm::ArrayRef<mlir::Attribute> params = {},
         const EvaluatorOptions &options = {});

} // namespace tessark::om::evaluator

#endif // TESSARK_OM_EVALUATOR_EVALUATE_H

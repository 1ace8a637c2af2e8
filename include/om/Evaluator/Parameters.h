//===- Parameters.h - Actual parameters from outside input ------*- C++ -*-===//
//
// Reads the actual parameters of a class from command-line text and JSON.
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_OM_EVALUATOR_PARAMETERS_H
#define TESSARK_OM_EVALUATOR_PARAMETERS_H

#include "mlir/IR/Types.h"
#include "om/Evaluator/Engine.h"
#include "om/Evaluator/Values.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Support/Error.h"
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tessark::om::evaluator {

/// Reads a value of `type` from its command-line text: `!om.integer` and
/// builtin integers a decimal integer, `i1` true or false, `!om.string`
/// the text itself, `!om.basepath` and `!om.frozenbasepath` a base path
/// string, `!om.path` and `!om.frozenpath` a target kind keyword, a blank
/// and a path string (empty text: the empty path), `!om.sym_ref` a symbol
/// name, `!om.ref` `@Module::@name`, lists a JSON array.
llvm::Expected<std::shared_ptr<ValueNode>> parseValue(mlir::Type type,
                                                      llvm::StringRef text);

/// Reads a value of `type` from JSON text: numbers of any size are read
/// exactly, and a decimal string is an integer too; strings for strings and
/// paths as in `parseValue`; true/false for `i1`; arrays for lists; null
/// for unknown.
llvm::Expected<std::shared_ptr<ValueNode>> parseJSONValue(mlir::Type type,
                                                          llvm::StringRef json);

/// Builds the actual parameters of `className`, a class of the module of
/// `evaluator`, from parameters given by name: `textParams` as (name, text)
/// pairs read by `parseValue`, and `jsonParams`, the text of a JSON object
/// (or empty) read by `parseJSONValue`; a `textParams` entry wins over a
/// JSON one. Path
/// parameters not given are empty; other missing parameters are unknown
/// when `allowUnknown` is set and an error listing them with their types
/// otherwise.
llvm::Expected<std::vector<std::shared_ptr<ValueNode>>>
readActualParams(const Evaluator &evaluator, llvm::StringRef className,
                 llvm::ArrayRef<std::pair<std::string, std::string>> textParams,
                 llvm::StringRef jsonParams, bool allowUnknown);

} // namespace tessark::om::evaluator

#endif // TESSARK_OM_EVALUATOR_PARAMETERS_H

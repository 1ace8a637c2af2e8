//===- ParameterBuilderImpl.h - The state of a ParameterBuilder -*- C++ -*-===//
//
// What a `ParameterBuilder` holds while it builds, and the typed builders
// that check each value against its type and the limits. The text and JSON
// reader (ParameterReader.h) works on it directly, so that neither its
// position in the input nor these fields are part of the public header.
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_LIB_EVALUATOR_PARAMETERBUILDERIMPL_H
#define TESSARK_LIB_EVALUATOR_PARAMETERBUILDERIMPL_H

#include "om/Evaluator/Parameters.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/Twine.h"
#include <functional>

namespace tessark::om::evaluator {

/// `text` in quotes for a message, cut when long.
std::string quoteForMessage(llvm::StringRef text);

namespace detail {

class ParameterBuilderImpl {
public:
  ParameterBuilderImpl(const FormalParameters &formals,
                       const EvaluatorOptions &options,
                       mlir::Location requestLoc, DiagnosticSink sink);

  /// The name of the value being built, such as `l[0][1]`.
  std::string getPositionName() const;
  void report(mlir::Location loc, const llvm::Twine &message);
  void reportUnknown(mlir::Location loc, llvm::StringRef name);
  /// Reports an error about the value being built; returns null.
  std::nullptr_t fail(const llvm::Twine &message);
  /// Fails unless `type` is of `kind` (or `!om.any`, when `any` is set);
  /// `what` names the value given.
  bool mismatch(const ValueType &type, ValueType::Kind kind,
                llvm::StringRef what, bool any = true);
  mlir::LogicalResult charge(uint64_t size);
  void retain(std::shared_ptr<const void> other);

  // The typed builders of `ParameterBuilder`.
  mlir::LogicalResult checkIntegerBits(uint64_t bits);
  ValueNode *integer(const ValueType &type, const llvm::APSInt &value);
  ValueNode *boolean(const ValueType &type, bool value);
  ValueNode *string(const ValueType &type, llvm::StringRef value);
  ValueNode *list(const ValueType &type, std::vector<ValueNode *> elements);
  ValueNode *basePath(const ValueType &type, std::vector<PathStep> steps);
  ValueNode *path(const ValueType &type, std::optional<TargetKind> kind,
                  std::vector<PathStep> steps, llvm::StringRef module,
                  llvm::StringRef ref, llvm::StringRef field);
  ValueNode *reference(const ValueType &type, llvm::StringRef module,
                       llvm::StringRef name);
  ValueNode *symbol(const ValueType &type, llvm::StringRef name);
  ValueNode *unknown(const ValueType &type);
  ValueNode *object(const ValueType &type,
                    std::shared_ptr<const ObjectValue> object);

  const FormalParameters &formals;
  EvaluatorOptions options;
  mlir::Location requestLoc;
  DiagnosticSink sink;
  std::shared_ptr<ValueOwner> owner;
  std::vector<ValueNode *> values;
  /// Per parameter, whether `setText` set it.
  std::vector<bool> fromTextParams;
  llvm::DenseMap<const ValueType *, ValueNode *> unknowns;
  /// The control block retained last, so that objects of one evaluation are
  /// retained once.
  std::shared_ptr<const void> lastRetained;
  uint64_t bytes = 0;
  bool sizeLimitExceeded = false;
  /// The position: a formal parameter and the list indices inside it.
  std::optional<size_t> positionParam;
  std::vector<size_t> positionIndices;
  /// Set while JSON text is read: the location of the value being read.
  std::function<mlir::Location()> valueLoc;
  /// The position in the JSON text, for the next error, when its location
  /// cannot show it.
  std::string locSuffix;
};

} // namespace detail
} // namespace tessark::om::evaluator

#endif // TESSARK_LIB_EVALUATOR_PARAMETERBUILDERIMPL_H

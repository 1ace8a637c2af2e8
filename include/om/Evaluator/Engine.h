//===- Engine.h - Object model evaluation -----------------------*- C++ -*-===//
//
// Elaborates the classes of a verified object model into objects and values.
//
// Evaluation. `Evaluator::instantiate` binds the actual parameters to the
// formal parameters of a class and evaluates every operation of its body and,
// transitively, of the body of every object it creates. Class bodies are graph
// regions: values may be used before they are defined, and objects may
// reference each other in a cycle. A value that depends on itself without an
// object in between is an "evaluation cycle" error. The evaluation runs on an
// explicit work stack, so the depth of the object hierarchy does not consume
// machine stack; nested instantiations beyond `maxDepth` are an error. Sizes
// are checked before a value is built. Every object with a failed
// `om.property_assert` is reported; the other errors end the evaluation at
// once. Errors are emitted as diagnostics through the module's context; an
// error found while evaluating starts with the path of its object
// (`Chip.cores[1].l1`), which its location also carries (`getObjectPath`),
// and has a note at the `om.object` that created each enclosing object.
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_OM_EVALUATOR_ENGINE_H
#define TESSARK_OM_EVALUATOR_ENGINE_H

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/SymbolTable.h"
#include "om/Evaluator/Values.h"
#include "om/OMOpInterfaces.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringRef.h"
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessark::om::evaluator {

struct EvaluatorOptions {
  /// The most nested instantiations (objects inside objects).
  unsigned maxDepth = 10000;
  /// The widest integer a value may have.
  uint64_t maxIntegerBits = 65536;
  /// The longest string a value may have.
  uint64_t maxStringBytes = uint64_t(64) << 20;
  /// The most elements a list may have.
  uint64_t maxListElements = uint64_t(1) << 27;
  /// The most bytes all values of one evaluation may take. Values share what
  /// they are built from (a concatenation its operands, a list its
  /// elements), and each is counted once.
  uint64_t maxTotalBytes = uint64_t(1) << 30;
  /// Asked on the evaluating thread when an evaluation starts and then every
  /// few thousand steps (sooner after large values) whether to stop; when it
  /// returns true, the evaluation fails with the error "evaluation
  /// cancelled". Empty: never stops.
  std::function<bool()> cancelRequested;
  /// Whether each object keeps where it was created and its actual
  /// parameters (`ObjectValue::getOrigin`), as the HTML page shows them.
  bool recordOrigins = false;
};

/// Evaluates the classes of one verified module. The module must outlive the
/// evaluator, not the values it returns, and must not change while the
/// evaluator lives; one thread at a time uses an evaluator.
class Evaluator {
public:
  explicit Evaluator(mlir::ModuleOp module, EvaluatorOptions options = {});
  ~Evaluator();

  mlir::ModuleOp getModule() const { return module; }
  const EvaluatorOptions &getOptions() const { return options; }

  /// The classes of the module, in module order.
  std::vector<ClassDescription> getClasses() const;
  /// The class named `name`, or null.
  ClassLike lookupClass(llvm::StringRef name) const;
  /// The class named `name`; else null, after emitting at `loc` the error
  /// "unknown class 'NAME'" with a "did you mean" and the class names
  /// (`tessark::suggestName`).
  ClassLike lookupClass(llvm::StringRef name, mlir::Location loc) const;
  /// The names of the classes of the module, in module order.
  std::vector<llvm::StringRef> getClassNames() const;

  /// Instantiates `className` with `actualParams`, one per formal parameter
  /// in order, and evaluates the whole object graph. On failure emits the
  /// errors as diagnostics and returns failure. An actual is accepted when
  /// its type is that of the formal parameter (any type for `!om.any`).
  /// `actualBytes`, the bytes the actuals take (`ActualParameters::bytes`),
  /// count against `maxTotalBytes`.
  mlir::FailureOr<std::shared_ptr<ObjectValue>>
  instantiate(llvm::StringRef className,
              llvm::ArrayRef<std::shared_ptr<ValueNode>> actualParams,
              uint64_t actualBytes = 0);
  /// Instantiates `cls`, a class of the module, as above.
  mlir::FailureOr<std::shared_ptr<ObjectValue>>
  instantiate(ClassLike cls,
              llvm::ArrayRef<std::shared_ptr<ValueNode>> actualParams,
              uint64_t actualBytes = 0);

private:
  mlir::ModuleOp module;
  EvaluatorOptions options;
  /// Resolves class names; shared with each evaluation.
  std::unique_ptr<mlir::SymbolTableCollection> symbolTables;
};

/// The path of the object an evaluation error or note is about, such as
/// `Chip.cores[1].l1`, which its location carries; none for other
/// diagnostics.
std::optional<std::string> getObjectPath(mlir::Location loc);

} // namespace tessark::om::evaluator

#endif // TESSARK_OM_EVALUATOR_ENGINE_H

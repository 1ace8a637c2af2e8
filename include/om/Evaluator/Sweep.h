//===- Sweep.h - Many evaluations of one class ------------------*- C++ -*-===//
//
// Evaluates one class of a module once per parameter set, on several threads.
// The module and its classes are shared read-only; each evaluation has an
// evaluator, a budget and diagnostics of its own: what one evaluation emits
// (while its parameters are built or while it runs) is captured into its
// outcome and reported nowhere else.
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_OM_EVALUATOR_SWEEP_H
#define TESSARK_OM_EVALUATOR_SWEEP_H

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "om/Evaluator/Engine.h"
#include "om/Evaluator/Parameters.h"
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessark::om::evaluator {

/// What one evaluation of a sweep gave.
struct SweepOutcome {
  /// The root object; null when the evaluation failed (and free for
  /// `SweepOptions::finish` to release once it is written).
  std::shared_ptr<ObjectValue> value;
  /// Whether the evaluation succeeded.
  bool succeeded = false;
  /// Everything it emitted, errors with their notes, in order.
  std::vector<mlir::Diagnostic> diagnostics;
  /// Free for the caller's per-evaluation work (`SweepOptions::finish`).
  std::string text;

  bool failed() const { return !succeeded; }
};

struct SweepOptions {
  /// Evaluations at once: 0 for every core, 1 for one at a time on the
  /// calling thread.
  unsigned threads = 0;
  /// Parameters not given are unknown values rather than an error.
  bool allowUnknown = false;
  /// The limits of each evaluation; `cancelRequested` stops them all.
  EvaluatorOptions evaluatorOptions;
  /// Where errors about the parameters as a whole are reported.
  std::optional<mlir::Location> requestLoc;
  /// Sets the parameters of evaluation `index`; runs on any thread, and
  /// what it emits belongs to that evaluation.
  std::function<mlir::LogicalResult(size_t index, ParameterBuilder &)> build;
  /// Instead of `build`: the parameters of evaluation `index`, made
  /// beforehand.
  std::function<ActualParameters(size_t index)> actuals;
  /// Optional work on an outcome on the thread that evaluated it (writing
  /// its value, say), before `done`.
  std::function<void(size_t index, SweepOutcome &)> finish;
  /// Takes each outcome, in index order, on the calling thread.
  std::function<void(size_t index, SweepOutcome &&)> done;
};

/// Evaluates `cls` of the verified `module` `count` times. Outcomes are held
/// only until `done` takes them, a few per thread at a time. Evaluations not
/// started when cancellation is requested fail with "evaluation cancelled".
void evaluateMany(mlir::ModuleOp module, ClassLike cls, size_t count,
                  const SweepOptions &options);

} // namespace tessark::om::evaluator

#endif // TESSARK_OM_EVALUATOR_SWEEP_H

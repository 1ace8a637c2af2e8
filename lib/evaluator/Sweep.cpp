//===- Sweep.cpp - Many evaluations of one class --------------------------===//
//
// Each evaluation runs on one pool thread from start to end, so a
// thread-local pointer tells the one diagnostic handler whose outcome a
// diagnostic belongs to. Outcomes are taken in order from a window of
// evaluations in flight, which bounds the memory to a few outcomes per
// thread whatever the number of parameter sets.
//
//===----------------------------------------------------------------------===//

#include "om/Evaluator/Sweep.h"
#include "mlir/IR/MLIRContext.h"
#include "llvm/Support/ThreadPool.h"
#include "llvm/Support/Threading.h"
#include <deque>
#include <future>

using namespace mlir;
using namespace tessark::om;
using namespace tessark::om::evaluator;

/// The diagnostics of the evaluation running on this thread, if any.
static thread_local std::vector<Diagnostic> *currentDiagnostics = nullptr;

static void runOne(ModuleOp module, ClassLike cls, size_t index,
                   const SweepOptions &options, SweepOutcome &outcome) {
  currentDiagnostics = &outcome.diagnostics;
  {
    FormalParameters formals(cls);
    ParameterBuilder builder(formals, options.evaluatorOptions,
                             options.requestLoc.value_or(cls.getLoc()));
    if (succeeded(options.build(index, builder))) {
      FailureOr<ActualParameters> actuals =
          builder.finish(options.allowUnknown);
      if (succeeded(actuals)) {
        Evaluator evaluator(module, options.evaluatorOptions);
        FailureOr<std::shared_ptr<ObjectValue>> object =
            evaluator.instantiate(cls, actuals->values, actuals->bytes);
        if (succeeded(object))
          outcome.value = std::move(*object);
      }
    }
  }
  currentDiagnostics = nullptr;
  if (options.finish)
    options.finish(index, outcome);
}

void tessark::om::evaluator::evaluateMany(ModuleOp module, ClassLike cls,
                                          size_t count,
                                          const SweepOptions &options) {
  MLIRContext *context = module.getContext();
  ScopedDiagnosticHandler handler(context, [](Diagnostic &diag) {
    if (!currentDiagnostics)
      return failure(); // not ours: on to the next handler
    currentDiagnostics->push_back(std::move(diag));
    return success();
  });
  // Evaluations on several threads need the context's locking uniquer.
  unsigned threads = context->isMultithreadingEnabled() ? options.threads : 1;
  if (threads == 1 || count <= 1) {
    for (size_t i = 0; i != count; ++i) {
      SweepOutcome outcome;
      runOne(module, cls, i, options, outcome);
      options.done(i, std::move(outcome));
    }
    return;
  }
  llvm::StdThreadPool pool(llvm::hardware_concurrency(threads));
  size_t window = 4 * size_t(pool.getMaxConcurrency());
  struct InFlight {
    std::unique_ptr<SweepOutcome> outcome;
    std::shared_future<void> ready;
  };
  std::deque<InFlight> inFlight;
  size_t next = 0;
  auto launch = [&] {
    auto outcome = std::make_unique<SweepOutcome>();
    SweepOutcome *target = outcome.get();
    size_t index = next++;
    std::shared_future<void> ready = pool.async(
        [&, target, index] { runOne(module, cls, index, options, *target); });
    inFlight.push_back({std::move(outcome), std::move(ready)});
  };
  while (next < count && inFlight.size() < window)
    launch();
  for (size_t taken = 0; taken != count; ++taken) {
    InFlight front = std::move(inFlight.front());
    inFlight.pop_front();
    front.ready.wait();
    options.done(taken, std::move(*front.outcome));
    if (next < count)
      launch();
  }
}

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
#include "om/Evaluator/Rules.h"
#include "mlir/IR/DialectRegistry.h"
#include "mlir/IR/MLIRContext.h"
#include "llvm/Support/Threading.h"
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace mlir;
using namespace tessark::om;
using namespace tessark::om::evaluator;

/// The diagnostics of the evaluation running on this thread, if any.
static thread_local std::vector<Diagnostic> *currentDiagnostics = nullptr;

/// The parameters of evaluation `index`, made or built as `options` says.
static FailureOr<ActualParameters> actualsOf(ClassLike cls, size_t index,
                                             const SweepOptions &options) {
  if (options.actuals)
    return options.actuals(index);
  FormalParameters formals(cls);
  ParameterBuilder builder(formals, options.evaluatorOptions,
                           options.requestLoc.value_or(cls.getLoc()));
  if (failed(options.build(index, builder)))
    return failure();
  return builder.finish(options.allowUnknown);
}

static void runOne(ModuleOp module, ClassLike cls, size_t index,
                   const SweepOptions &options, SweepOutcome &outcome) {
  currentDiagnostics = &outcome.diagnostics;
  FailureOr<ActualParameters> actuals = actualsOf(cls, index, options);
  if (succeeded(actuals)) {
    Evaluator evaluator(module, options.evaluatorOptions);
    FailureOr<std::shared_ptr<ObjectValue>> object =
        evaluator.instantiate(cls, actuals->values, actuals->bytes);
    if (succeeded(object)) {
      outcome.value = std::move(*object);
      outcome.succeeded = true;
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
  // The rules are added to the context here, before any thread reads it.
  DialectRegistry rules;
  registerEvaluationRules(rules);
  context->appendDialectRegistry(rules);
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
  // Threads of its own rather than a thread pool: the pool's futures are
  // templates that this library and MLIR's would each instantiate.
  unsigned poolSize =
      llvm::hardware_concurrency(threads).compute_thread_count();
  size_t window = 4 * size_t(poolSize);
  std::vector<std::unique_ptr<SweepOutcome>> slots(window);
  std::mutex mutex;
  std::condition_variable changed;
  size_t next = 0, taken = 0;
  auto work = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    while (true) {
      changed.wait(lock, [&] { return next == count || next < taken + window; });
      if (next == count)
        return;
      size_t index = next++;
      lock.unlock();
      auto outcome = std::make_unique<SweepOutcome>();
      runOne(module, cls, index, options, *outcome);
      lock.lock();
      slots[index % window] = std::move(outcome);
      changed.notify_all();
    }
  };
  std::vector<std::thread> workers;
  for (unsigned i = 0; i != poolSize; ++i)
    workers.emplace_back(work);
  for (; taken != count;) {
    std::unique_ptr<SweepOutcome> outcome;
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return slots[taken % window] != nullptr; });
      outcome = std::move(slots[taken % window]);
    }
    options.done(taken, std::move(*outcome));
    {
      std::lock_guard<std::mutex> lock(mutex);
      ++taken;
    }
    changed.notify_all();
  }
  for (std::thread &worker : workers)
    worker.join();
}

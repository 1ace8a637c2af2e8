//===- Sweep.cpp - Many evaluations in Python -----------------------------===//
//
// `Model.instantiate_many` converts every parameter set with the GIL, as
// `instantiate` does, then evaluates them with the evaluator's
// `evaluateMany` without it, on the threads asked for; each evaluation's
// diagnostics become its own `tessark_om.Error`. Ctrl-C is seen between
// results and cancels the evaluations still running.
//
//===----------------------------------------------------------------------===//

#include "Sweep.h"

#include "Diagnostics.h"
#include "Model.h"
#include "Objects.h"

#include "om/Evaluator/Sweep.h"

#include <atomic>
#include <optional>

using namespace tessark::python;

namespace {
// State that the callbacks given to `evaluateMany` share with `instantiateMany`, whose stack holds
// it. `outcomes` grows without a lock, so calls of `done` must not overlap. `cancelled` is atomic
// because evaluations may poll it while `done` sets it.
struct SweepRun {
  std::vector<ev::ActualParameters> actuals;
  std::vector<ev::SweepOutcome> outcomes;
  std::atomic<bool> cancelled{false};
  bool interrupted = false;
};
} // namespace

static py::list instantiateMany(Model &model, const std::string &className,
                                py::iterable paramSets,
                                std::optional<unsigned> threads) {
  ModelState &state = *model.state;
  auto it = state.signatures.find(className);
  if (it == state.signatures.end())
    throw py::value_error(unknownClass(state, className));
  const ev::FormalParameters &formals = *it->second;
  ev::EvaluatorOptions options = model.options;
  // Object.to_html() shows where each object was created.
  options.recordOrigins = true;

  SweepRun run;
  for (py::handle set : paramSets) {
    if (!py::isinstance<py::dict>(set))
      throw py::type_error(
          "instantiate_many() takes parameter sets as "
          "dicts, got " +
          std::string(py::str(set.get_type().attr("__name__"))));
    py::kwargs kwargs = py::reinterpret_borrow<py::kwargs>(set);
    std::vector<py::handle> given = bindArguments(formals, py::args(), kwargs);
    // A set that does not convert throws here, so one bad set ends the call before anything is
    // evaluated.
    run.actuals.push_back(convertActuals(formals, given, options));
  }
  // Has to be set before `options` is copied into `sweep`, or the evaluations would not see the
  // flag.
  options.cancelRequested = [&run] { return run.cancelled.load(); };
  // Asked now, while the GIL is held; Python runs signal handlers only on the main thread.
  bool checkSignals = onMainThread();

  ev::SweepOptions sweep;
  sweep.threads = threads.value_or(0);
  sweep.evaluatorOptions = options;
  // Moves the set out, so an index can be asked for only once.
  sweep.actuals = [&](size_t i) { return std::move(run.actuals[i]); };
  sweep.done = [&](size_t, ev::SweepOutcome &&outcome) {
    run.outcomes.push_back(std::move(outcome));
    // After an interruption the handlers are not run again, as the first exception is still set
    // and waits to be raised below.
    if (!checkSignals || run.interrupted)
      return;
    py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() != 0) {
      run.interrupted = true;
      run.cancelled = true;
    }
  };
  {
    py::gil_scoped_release release;
    // Taken after the GIL is released: `done` acquires the GIL under this lock, so a thread
    // waiting here with the GIL would deadlock.
    std::lock_guard<std::mutex> lock(state.mutex);
    auto cls = ev::Evaluator(*state.module).lookupClass(className);
    // With `threads` None and three sets, 0 != 1 and 3 > 1 turn context threading on; `threads=1`
    // or a single set leaves it off.
    bool threaded = sweep.threads != 1 && run.actuals.size() > 1;
    if (threaded)
      state.context->enableMultithreading();
    ev::evaluateMany(*state.module, cls, run.actuals.size(), sweep);
    if (threaded)
      state.context->disableMultithreading();
  }
  // What a signal handler raised, such as KeyboardInterrupt.
  if (run.interrupted)
    throw py::error_already_set();

  py::list result;
  for (ev::SweepOutcome &outcome : run.outcomes) {
    if (outcome.succeeded) {
      // Read before `outcome.value` is moved into the keeper.
      ev::ObjectValue *root = outcome.value.get();
      result.append(wrapObject(
          root, std::make_shared<Evaluation>(std::move(outcome.value), root)));
      continue;
    }
    std::vector<DiagnosticRecord> records;
    for (const mlir::Diagnostic &diag : outcome.diagnostics)
      record(diag, records);
    // Appended rather than raised, so a failed set keeps its place and the other results survive.
    result.append(
        makeError(std::move(records), "cannot instantiate " + className));
  }
  return result;
}

void tessark::python::populateSweep(py::module_ &m) {
  auto model = py::reinterpret_borrow<py::class_<Model>>(m.attr("Model"));
  model.def("instantiate_many", &instantiateMany, py::arg("class_name"),
            py::arg("param_sets"), py::arg("threads") = py::none(),
            "Evaluates class_name once per parameter set (a dict of "
            "parameters by name), on all cores or `threads` threads, without "
            "the GIL; returns an Object or an Error per set, in order.");
}

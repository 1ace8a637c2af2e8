//===- Passes.cpp - Pass pipelines and IR output of models in Python ------===//
//
// `Model.run_passes` runs a textual pass pipeline over a copy of the module
// and keeps the result only when the whole pipeline succeeds, so that a
// failed pipeline leaves the model as it was. `Model.to_mlir` (also
// `str(model)`) prints the module and `Model._write_bytecode` writes it as
// bytecode; `write_bytecode` in __init__.py takes a path or a file.
//
//===----------------------------------------------------------------------===//

#include "Passes.h"

#include "Diagnostics.h"
#include "Model.h"
#include "OutputStreams.h"

#include "mlir/Bytecode/BytecodeWriter.h"
#include "mlir/Pass/PassManager.h"
#include "mlir/Pass/PassRegistry.h"
#include "mlir/Transforms/Passes.h"
#include "om/Passes.h"
#include "llvm/Support/raw_ostream.h"

#include <mutex>

using namespace tessark::python;

/// Runs `pipeline` over the module of `model`; raises tessark_om.Error with
/// the diagnostics when it does not parse or fails.
static void runPasses(Model &model, const std::string &pipeline) {
  ModelState &state = *model.state;
  std::vector<DiagnosticRecord> records;
  std::string message;
  std::vector<ev::ClassDescription> classes;
  bool succeeded = false;
  {
    py::gil_scoped_release release;
    std::lock_guard<std::mutex> lock(state.mutex);
    DiagnosticCollector collector(*state.context);
    mlir::PassManager pm(state.context.get());
    llvm::raw_string_ostream errors(message);
    // The pipeline names its anchor, `builtin.module(...)`.
    mlir::FailureOr<mlir::OpPassManager> parsed =
        mlir::parsePassPipeline(pipeline, errors);
    if (mlir::failed(parsed)) {
      message = "invalid pass pipeline: " + message;
    } else {
      static_cast<mlir::OpPassManager &>(pm) = std::move(*parsed);
      mlir::OwningOpRef<mlir::ModuleOp> copy = state.module->clone();
      if (mlir::succeeded(pm.run(*copy))) {
        state.module = std::move(copy);
        classes = indexClasses(state);
        succeeded = true;
      } else {
        message = "the pass pipeline failed: " + pipeline;
      }
    }
    records = std::move(collector.records);
  }
  if (!succeeded)
    raiseError(std::move(records), message);
  model.classes = describeClasses(std::move(classes));
}

static py::str toMLIR(const Model &model) {
  ModelState &state = *model.state;
  return writeToString([&](llvm::raw_ostream &os) -> llvm::Error {
    std::lock_guard<std::mutex> lock(state.mutex);
    state.module->print(os);
    return llvm::Error::success();
  });
}

void tessark::python::populatePasses(py::module_ &m) {
  // The passes a pipeline can name: the om passes and MLIR's own
  // (canonicalize, cse, symbol-dce, ...), as in om-opt.
  static std::once_flag registered;
  std::call_once(registered, [] {
    mlir::registerTransformsPasses();
    tessark::om::registerOMPasses();
  });
  auto model = py::reinterpret_borrow<py::class_<Model>>(m.attr("Model"));
  model
      .def("run_passes", &runPasses, py::arg("pipeline"),
           "Runs a pass pipeline, such as "
           "'builtin.module(om-freeze-paths,symbol-dce)', over the module; "
           "raises Error with the diagnostics and leaves the model as it was "
           "when it fails.")
      .def("to_mlir", &toMLIR, "The module as MLIR text.")
      .def("__str__", &toMLIR)
      .def(
          "_write_bytecode",
          [](const Model &model, py::object file) {
            ModelState &state = *model.state;
            return writeToFile(file, [&](llvm::raw_ostream &os) -> llvm::Error {
              std::lock_guard<std::mutex> lock(state.mutex);
              if (mlir::failed(mlir::writeBytecodeToFile(*state.module, os)))
                return llvm::createStringError("cannot write bytecode");
              return llvm::Error::success();
            });
          },
          py::arg("file"));
}

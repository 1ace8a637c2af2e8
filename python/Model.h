//===- Model.h - Parsed models in Python ------------------------*- C++ -*-===//
//
// A Model owns an MLIR context and a verified module. Evaluated values hold
// no MLIR state: every Python object handed out keeps its evaluation alive
// and needs nothing else, so Python can drop models and objects in any order.
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_PYTHON_MODEL_H
#define TESSARK_PYTHON_MODEL_H

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/OwningOpRef.h"
#include "om/Evaluator.h"
#include "llvm/ADT/StringMap.h"

#include <pybind11/pybind11.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tessark::python {

namespace py = pybind11;
namespace ev = om::evaluator;

/// A parsed and verified module with the context that owns it.
struct ModelState {
  std::unique_ptr<mlir::MLIRContext> context;
  mlir::OwningOpRef<mlir::ModuleOp> module;
  std::string name;
  /// The formal parameters of each class, read once so that converting
  /// actual parameters needs no lookup in the context.
  llvm::StringMap<std::unique_ptr<ev::FormalParameters>> signatures;
  // Guards the context, which is single-threaded: one instantiation at a
  // time, which also keeps each call's diagnostics its own. Taken without the
  // GIL.
  std::mutex mutex;
};

/// The signature of a class, as `Model.classes` holds it.
struct ClassInfo {
  std::string name;
  py::dict params;
  py::dict fields;
  bool isExtern = false;
};

class Model {
public:
  explicit Model(std::shared_ptr<ModelState> state) : state(std::move(state)) {}

  /// The context of a new model.
  static std::unique_ptr<mlir::MLIRContext> createContext();

  /// Parses `data`, text or bytecode, and verifies it; large text on all
  /// cores when `threads`.
  static Model parse(std::string_view data, const std::string &name,
                     bool threads);

  /// Links `inputs`, each a Model or a (data, name) pair of text or bytecode,
  /// into a new model, leaving the input models as they are.
  static Model link(const std::vector<py::object> &inputs, bool strict);

  /// Evaluates `className` with the actual parameters `args` and `kwargs`.
  py::object instantiate(const std::string &className, py::args args,
                         py::kwargs kwargs);

  /// The JSON Schema of the evaluations of `className`.
  py::str jsonSchema(const std::string &className, unsigned indent);

  std::shared_ptr<ModelState> state;
  /// The ClassInfo of each class by name, read-only.
  py::object classes;
  ev::EvaluatorOptions options;
};

/// Reads the classes and formal parameters of the module of `state` (again,
/// after the module changed). Runs without the GIL.
std::vector<ev::ClassDescription> indexClasses(ModelState &state);

/// `Model.classes` of `classes`. Needs the GIL.
py::object describeClasses(std::vector<ev::ClassDescription> classes);

/// Whether this is the main thread, the one that runs Python's signal
/// handlers. Needs the GIL.
bool onMainThread();
/// The cancellation check of an evaluation on the main thread: runs Python's
/// pending signal handlers, at most every 20 ms, and cancels when one raises.
std::function<bool()> signalCheck();
/// The error message for `className`, which is not a class of `state`.
std::string unknownClass(ModelState &state, const std::string &className);
/// The actual given for each formal parameter, bound as Python binds
/// arguments; null for a path not given. Raises TypeError.
std::vector<py::handle> bindArguments(const ev::FormalParameters &formals,
                                      py::args args, py::kwargs kwargs);

/// Defines `ClassInfo`, `Model`, `_parse` and `_link`.
void populateModel(py::module_ &m);

} // namespace tessark::python

#endif // TESSARK_PYTHON_MODEL_H

//===- Model.cpp - Parsed models in Python --------------------------------===//
//
//===----------------------------------------------------------------------===//

#include "Model.h"
#include "Conversions.h"
#include "Diagnostics.h"
#include "Objects.h"
#include "OutputStreams.h"

#include "mlir/Bytecode/BytecodeWriter.h"
#include "om/Diagnostics.h"
#include "om/InitAllDialects.h"
#include "om/Link.h"
#include "om/Loader.h"
#include "om/OMOps.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"

#include <pybind11/stl.h>

#include <chrono>
#include <functional>

using namespace mlir;
using namespace tessark;
using namespace tessark::python;

/// Whether this is the main thread, the one that runs Python's signal
/// handlers. Needs the GIL.
bool tessark::python::onMainThread() {
  // Compares the caller's thread object with the main thread's by identity. After the first call
  // the import is only a lookup among the modules already loaded.
  py::object threading = py::module_::import("threading");
  return threading.attr("current_thread")().is(threading.attr("main_thread")());
}

/// The cancellation check of an evaluation on the main thread: runs Python's
/// pending signal handlers, at most every 20 ms, and cancels when one raises
/// (Ctrl-C raises KeyboardInterrupt), leaving the exception set.
std::function<bool()> tessark::python::signalCheck() {
  using Clock = std::chrono::steady_clock;
  // The timer lives in the closure and starts when the closure is made, so no handler runs in the
  // first 20 ms of an evaluation. `mutable` lets each call that gets past the limit move `last`
  // on.
  return [last = Clock::now()]() mutable {
    Clock::time_point now = Clock::now();
    // Checks at 5 ms and 19 ms return here without touching the GIL. One at 25 ms goes on, and the
    // next to do so comes at 45 ms or later.
    if (now - last < std::chrono::milliseconds(20))
      return false;
    last = now;
    // `instantiate` evaluates with the GIL released, and Python's C API needs it. The exception a
    // handler raises stays pending on this thread, where `instantiate` finds it after the
    // evaluation has failed.
    py::gil_scoped_acquire gil;
    return PyErr_CheckSignals() != 0;
  };
}

/// The error for `className`, which is not a class of `state`, as om-eval
/// reports it.
std::string tessark::python::unknownClass(ModelState &state,
                                          const std::string &className) {
  // Obtains the message by repeating the failing lookup and collecting what it reports. `records`
  // is declared outside the scope so that it outlives the collector.
  std::vector<DiagnosticRecord> records;
  {
    // The GIL goes before the mutex is taken. An evaluation on the main thread holds the mutex and
    // waits for the GIL in `signalCheck`; a thread that waited for the mutex with the GIL held
    // would deadlock with it. On the way out the mutex is freed first, then the GIL is taken back.
    py::gil_scoped_release release;
    std::lock_guard<std::mutex> lock(state.mutex);
    DiagnosticCollector collector(*state.context);
    (void)ev::Evaluator(*state.module)
        .lookupClass(className, state.module->getLoc());
    records = std::move(collector.records);
  }
  // The plain message serves when the lookup reported nothing; otherwise the first diagnostic is
  // the one shown.
  return records.empty() ? "unknown class '" + className + "'"
                         : records.front().message;
}

// Looks the class up and writes its schema under one lock. A missing class is no failure of the
// writer: the lambda notes it in `found` and ends normally, so that the ValueError can be raised
// afterwards with the lookup's own message.
py::str Model::jsonSchema(const std::string &className, unsigned indent) {
  ev::SchemaWriterOptions options;
  options.indent = indent;
  bool found = true;
  py::str text = writeToString([&](llvm::raw_ostream &os) -> llvm::Error {
    std::lock_guard<std::mutex> lock(state->mutex);
    om::ClassLike cls = ev::Evaluator(*state->module).lookupClass(className);
    found = static_cast<bool>(cls);
    if (!found)
      return llvm::Error::success();
    return ev::writeEvaluationSchema(os, *state->module, cls, options);
  });
  // Has to wait until the lambda has returned: `unknownClass` locks the same mutex, and a
  // `std::mutex` cannot be locked twice by one thread.
  if (!found)
    throw py::value_error(unknownClass(*state, className));
  return text;
}

/// The context of a new model. Single-threaded: diagnostics come in a
/// deterministic order and a model costs no thread pool.
std::unique_ptr<MLIRContext> Model::createContext() {
  DialectRegistry registry;
  tessark::registerAllDialects(registry);
  auto context =
      std::make_unique<MLIRContext>(registry, MLIRContext::Threading::DISABLED);
  // As om-eval: diagnostics carry their locations, not the IR.
  context->printOpOnDiagnostic(false);
  return context;
}

// Builds two views of the module: `signatures`, which `instantiate` binds arguments against, and
// the returned descriptions, which `describeClasses` turns into Python values. It touches no
// Python object itself, which is why it can run without the GIL.
std::vector<ev::ClassDescription>
tessark::python::indexClasses(ModelState &state) {
  // Drops classes that the module no longer has. This also destroys the old FormalParameters, so a
  // reference taken from the map earlier must not be used after this call.
  state.signatures.clear();
  for (auto cls : state.module->getOps<om::ClassLike>())
    state.signatures[cls.getSymName()] =
        std::make_unique<ev::FormalParameters>(cls);
  return ev::Evaluator(*state.module).getClasses();
}

// Turns each description into a ClassInfo and collects them in a dict that is handed out
// read-only. Names and types pass through `toUTF8`, since a Python str cannot be built from bytes
// that are not UTF-8.
py::object
tessark::python::describeClasses(std::vector<ev::ClassDescription> classes) {
  py::dict map;
  for (ev::ClassDescription &cls : classes) {
    ClassInfo info;
    info.name = toUTF8(cls.name);
    info.isExtern = cls.isExtern;
    // A Python dict keeps insertion order, so filling it in the order of `params` is what
    // preserves the declared order.
    for (const ev::NamedType &param : cls.params)
      info.params[py::str(toUTF8(param.name))] = toUTF8(param.getTypeName());
    for (const ev::NamedType &field : cls.fields)
      info.fields[py::str(toUTF8(field.name))] = toUTF8(field.getTypeName());
    // The key is made before `info` is moved into its Python object, as `info.name` can no longer
    // be relied on after that.
    py::str name(info.name);
    map[name] = py::cast(std::move(info));
  }
  return readOnly(map);
}

/// The model of `state`, which holds a module. Needs the GIL.
static Model fromState(std::shared_ptr<ModelState> state,
                       std::vector<ev::ClassDescription> classes) {
  Model model(std::move(state));
  model.classes = describeClasses(std::move(classes));
  return model;
}

// Works in three stages: the input is copied with the GIL held, the module is loaded and indexed
// without it, and the result is raised or wrapped once it is held again. The middle stage must not
// touch Python objects.
Model Model::parse(std::string_view data, const std::string &name,
                   bool threads) {
  auto state = std::make_shared<ModelState>();
  state->name = name;
  std::vector<DiagnosticRecord> records;
  std::vector<ev::ClassDescription> classes;
  // `data` is the caller's buffer, which another thread may resize once
  // the GIL is released: copy it first.
  std::unique_ptr<llvm::MemoryBuffer> buffer =
      llvm::MemoryBuffer::getMemBufferCopy(
          llvm::StringRef(data.data(), data.size()), name);
  {
    py::gil_scoped_release release;
    state->context = createContext();
    auto sourceMgr = std::make_shared<llvm::SourceMgr>();
    sourceMgr->AddNewSourceBuffer(std::move(buffer), llvm::SMLoc());
    // Threads only while loading: a model keeps no thread pool. A model
    // that fails is read again serially, for the diagnostics of a serial
    // verification.
    om::LoaderOptions options;
    options.retrySeriallyOnFailure = true;
    if (threads)
      state->context->enableMultithreading();
    {
      // The collector covers only the load. Its records are moved out before the scope ends, as
      // they are needed after the collector is gone.
      DiagnosticCollector collector(*state->context);
      state->module =
          tessark::om::loadModule(sourceMgr, state->context.get(), options);
      records = std::move(collector.records);
    }
    // Returns the context to the single-threaded state `createContext` gave it, whether or not the
    // load succeeded, before the classes are indexed.
    if (threads)
      state->context->disableMultithreading();
    // Indexing dereferences the module, so it is skipped when loading failed and `classes` stays
    // empty.
    if (state->module)
      classes = indexClasses(*state);
  }
  // Raised only here, after the scope above has ended, because making a Python exception needs the
  // GIL.
  if (!state->module)
    raiseError(std::move(records), "cannot parse " + name);
  return fromState(std::move(state), std::move(classes));
}

// Brings both forms of input to one, a buffer with a name, and reads all the buffers into one new
// context before linking. The input models are only serialized, so they stay as they are.
Model Model::link(const std::vector<py::object> &inputs, bool strict) {
  // `model` is null for a (data, name) pair, whose `data` is set at once. For a Model, `data`
  // starts empty and is filled with bytecode later, without the GIL.
  struct Input {
    std::shared_ptr<ModelState> model;
    std::string data;
    std::string name;
  };
  std::vector<Input> items;
  for (const py::object &item : inputs) {
    if (py::isinstance<Model>(item)) {
      const Model &model = item.cast<const Model &>();
      // Sharing the state keeps the input's module and context alive while the GIL is released,
      // even if Python drops the Model meanwhile.
      items.push_back({model.state, "", model.state->name});
      continue;
    }
    // An item that is neither a Model nor such a pair fails this cast with an exception, before
    // anything is loaded.
    auto [data, name] = item.cast<std::pair<py::bytes, std::string>>();
    items.push_back({nullptr, std::string(data), name});
  }

  auto state = std::make_shared<ModelState>();
  std::vector<std::string> names;
  for (const Input &item : items)
    names.push_back(item.name);
  // Inputs named `a` and `b` give `a + b`, which serves both as the new model's name and in the
  // error message.
  state->name = llvm::join(names, " + ");
  std::vector<DiagnosticRecord> records;
  std::vector<ev::ClassDescription> classes;
  {
    py::gil_scoped_release release;
    // A model's module moves to the new context as bytecode, which keeps
    // its locations.
    for (Input &item : items) {
      if (!item.model)
        continue;
      // Held for one model at a time. Two links given the same models in opposite order therefore
      // cannot block each other, and a model given twice is locked twice in turn, not at once.
      std::lock_guard<std::mutex> lock(item.model->mutex);
      llvm::raw_string_ostream os(item.data);
      (void)writeBytecodeToFile(*item.model->module, os);
    }
    state->context = createContext();
    DiagnosticCollector collector(*state->context);
    // Read as om-link reads its inputs; the linker verifies them itself and
    // names the one that fails.
    om::LoaderOptions loaderOptions;
    loaderOptions.verifyAfterParse = false;
    // Owns the parsed inputs until the scope ends; the LinkInput entries below only refer to them.
    std::vector<OwningOpRef<ModuleOp>> modules;
    bool parsed = true;
    for (const Input &item : items) {
      auto sourceMgr = std::make_shared<llvm::SourceMgr>();
      sourceMgr->AddNewSourceBuffer(
          llvm::MemoryBuffer::getMemBufferCopy(item.data, item.name),
          llvm::SMLoc());
      modules.push_back(
          om::loadModule(sourceMgr, state->context.get(), loaderOptions));
      // Reading goes on after an input fails, so the diagnostics of each broken input are
      // collected, but nothing is linked unless all of them were read.
      parsed &= static_cast<bool>(modules.back());
    }
    if (parsed) {
      std::vector<om::LinkInput> linkInputs;
      for (auto [module, item] : llvm::zip(modules, items))
        linkInputs.push_back({*module, item.name});
      om::LinkOptions options;
      options.strict = strict;
      state->module =
          om::linkModules(state->context.get(), linkInputs, options);
    }
    // Taken after linking, so the records hold what both the loads and the linker reported.
    records = std::move(collector.records);
    if (state->module)
      classes = indexClasses(*state);
  }
  // The module is null after a failed read as well as after a failed link, so this one test covers
  // both.
  if (!state->module)
    raiseError(std::move(records), "cannot link " + state->name);
  return fromState(std::move(state), std::move(classes));
}

/// The actual given for each formal parameter, bound as Python binds
/// arguments; null for a path not given, which is empty by default.
std::vector<py::handle>
tessark::python::bindArguments(const ev::FormalParameters &formals,
                               py::args args, py::kwargs kwargs) {
  // Fills one slot per parameter, first by position and then by name, and checks for empty slots
  // last. The handles returned are borrowed from `args` and `kwargs`, so the caller must keep
  // those alive while it uses them.
  llvm::StringRef className = formals.getClassName();
  llvm::ArrayRef<ev::FormalParameter> params = formals.getParams();
  if (args.size() > params.size())
    throw py::type_error(className.str() + "() takes " +
                         std::to_string(params.size()) + " parameters but " +
                         std::to_string(args.size()) + " were given");
  // A default handle is null, which marks a parameter as not given.
  std::vector<py::handle> given(params.size());
  for (size_t i = 0; i != args.size(); ++i)
    given[i] = args[i];
  for (auto [key, value] : kwargs) {
    Py_ssize_t size;
    // Fails for a string with a lone surrogate, which has no UTF-8 form. The pointer belongs to
    // the key, so `name` is valid only as long as the key is.
    const char *data = PyUnicode_AsUTF8AndSize(key.ptr(), &size);
    if (!data) {
      // Drops the error Python has set, so that only the TypeError thrown next is reported.
      PyErr_Clear();
      throw py::type_error(className.str() +
                           "() got a parameter name that is not valid "
                           "Unicode");
    }
    llvm::StringRef name(data, size);
    std::optional<size_t> index = formals.lookup(name);
    if (!index) {
      std::vector<llvm::StringRef> names;
      for (const ev::FormalParameter &param : params)
        names.push_back(param.name);
      throw py::type_error(
          className.str() + "() got an unexpected parameter '" + name.str() +
          "'" + tessark::suggestName(name, names, "parameters"));
    }
    // With a first parameter `a`, a call with `(1, a=2)` ends here: the position filled slot 0
    // before the name was looked up.
    if (given[*index])
      throw py::type_error(className.str() +
                           "() got multiple values for parameter '" +
                           name.str() + "'");
    given[*index] = value;
  }
  std::vector<std::string> missing;
  // Tests for a null handle, so a None passed explicitly counts as given. Missing parameters are
  // gathered first so that one error names them all: one reads "missing 1 parameter: ", two read
  // "missing 2 parameters: ".
  for (auto [param, actual] : llvm::zip(params, given))
    if (!actual && param.type->getKind() != ev::ValueType::Kind::BasePath &&
        param.type->getKind() != ev::ValueType::Kind::Path)
      missing.push_back("'" + param.name + "' (" + param.type->getName().str() +
                        ")");
  if (!missing.empty())
    throw py::type_error(className.str() + "() missing " +
                         std::to_string(missing.size()) + " parameter" +
                         (missing.size() == 1 ? "" : "s") + ": " +
                         llvm::join(missing, ", "));
  return given;
}

// Arguments are bound and converted while the GIL is held, the class is evaluated without it, and
// the outcome is turned into an exception, warnings or an Object once it is held again.
py::object Model::instantiate(const std::string &className, py::args args,
                              py::kwargs kwargs) {
  // A copy: another thread may set the limits while this one evaluates.
  ev::EvaluatorOptions opts = options;
  // Object.to_html() shows where each object was created.
  opts.recordOrigins = true;
  // Python runs signal handlers on the main thread only, so a check on another thread would cost
  // time and find nothing.
  if (onMainThread())
    opts.cancelRequested = signalCheck();
  auto it = state->signatures.find(className);
  if (it == state->signatures.end())
    throw py::value_error(unknownClass(*state, className));
  const ev::FormalParameters &formals = *it->second;
  std::vector<py::handle> given = bindArguments(formals, args, kwargs);
  // Reads Python objects, so it must come before the GIL is released. `actuals` is a local of the
  // whole method because the evaluation uses its values.
  ev::ActualParameters actuals = convertActuals(formals, given, opts);

  // Starts as a failure and is declared outside the scope, so that it can be examined after the
  // mutex is freed and the GIL is back.
  mlir::FailureOr<std::shared_ptr<ev::ObjectValue>> result = failure();
  std::vector<DiagnosticRecord> records;
  {
    py::gil_scoped_release release;
    std::lock_guard<std::mutex> lock(state->mutex);
    DiagnosticCollector collector(*state->context);
    result = ev::Evaluator(*state->module, opts)
                 .instantiate(className, actuals.values, actuals.bytes);
    records = std::move(collector.records);
  }
  // What a signal handler raised, such as KeyboardInterrupt.
  if (failed(result) && PyErr_Occurred())
    throw py::error_already_set();
  // A pending Python exception has been rethrown above, so here the collected diagnostics are what
  // explains the failure.
  if (failed(result))
    raiseError(std::move(records), "cannot instantiate " + className);
  // Diagnostics of a successful evaluation become warnings. The call returns a negative value when
  // Python's warning filters turn the warning into an exception; that exception is then raised and
  // the result is dropped.
  for (const DiagnosticRecord &rec : records)
    if (PyErr_WarnEx(PyExc_RuntimeWarning, rec.str().c_str(), 1) < 0)
      throw py::error_already_set();
  // The Evaluation takes a share in the result, so the root object outlives this call for as long
  // as a wrapper holds the keeper.
  return wrapObject(result->get(),
                    std::make_shared<Evaluation>(*result, result->get()));
}

/// The signature of a class.
static void defineClassInfo(py::module_ &m) {
  py::class_<ClassInfo>(m, "ClassInfo",
                        "The signature of a class: parameter and field types "
                        "by name, in declared order.")
      .def_readonly("name", &ClassInfo::name)
      .def_property_readonly(
          "params", [](const ClassInfo &info) { return readOnly(info.params); })
      .def_property_readonly(
          "fields", [](const ClassInfo &info) { return readOnly(info.fields); })
      .def_readonly("extern", &ClassInfo::isExtern)
      .def("__repr__", [](const ClassInfo &info) {
        // A class `C` with a parameter `p` of type `T` and a field `f` of type `U` shows as
        // `<ClassInfo C(p: T) -> (f: U)>`, and with `extern ` before the name when it is extern.
        // Without parameters the first list is `()`.
        auto signature = [](const py::dict &entries) {
          std::vector<std::string> parts;
          for (auto [name, type] : entries)
            parts.push_back(name.cast<std::string>() + ": " +
                            type.cast<std::string>());
          return "(" + llvm::join(parts, ", ") + ")";
        };
        return "<ClassInfo " + std::string(info.isExtern ? "extern " : "") +
               info.name + signature(info.params) + " -> " +
               signature(info.fields) + ">";
      });
}

/// Parsed models.
static void defineModel(py::module_ &m) {
  // Binds no constructor, so Python code gets a Model from functions such as `_parse` and `_link`.
  // The limit properties write into `options`, which `instantiate` copies as it starts: a new
  // limit applies from the next call on.
  py::class_<Model>(m, "Model", "A parsed and verified object model.")
      .def_property_readonly(
          "name", [](const Model &model) { return model.state->name; })
      .def_readonly("classes", &Model::classes)
      .def("instantiate", &Model::instantiate, py::arg("class_name"),
           "Evaluates the class `class_name` with the given actual "
           "parameters, by position or by name.")
      .def("json_schema", &Model::jsonSchema, py::arg("class_name"),
           py::kw_only(), py::arg("indent") = 2,
           "A JSON Schema (draft 2020-12) of the evaluations of `class_name` "
           "as to_json() writes them, as om-eval --schema writes it.")
      .def_property(
          "max_depth",
          [](const Model &model) { return model.options.maxDepth; },
          [](Model &model, unsigned value) { model.options.maxDepth = value; })
      .def_property(
          "max_integer_bits",
          [](const Model &model) { return model.options.maxIntegerBits; },
          [](Model &model, uint64_t value) {
            model.options.maxIntegerBits = value;
          })
      .def_property(
          "max_string_bytes",
          [](const Model &model) { return model.options.maxStringBytes; },
          [](Model &model, uint64_t value) {
            model.options.maxStringBytes = value;
          })
      .def_property(
          "max_total_bytes",
          [](const Model &model) { return model.options.maxTotalBytes; },
          [](Model &model, uint64_t value) {
            model.options.maxTotalBytes = value;
          })
      .def("__repr__", [](const Model &model) {
        return "<Model " + model.state->name + ": " +
               std::to_string(py::len(model.classes)) + " classes>";
      });
}

void tessark::python::populateModel(py::module_ &m) {
  // Has to be registered before the first model is made, since `describeClasses` casts a ClassInfo
  // to Python for each class.
  defineClassInfo(m);
  defineModel(m);
  m.def("_parse", &Model::parse, py::arg("data"), py::arg("name"),
        py::arg("threads"),
        "Parses and verifies text or bytecode; raises Error on failure.");
  m.def("_link", &Model::link, py::arg("inputs"), py::arg("strict"),
        "Links models and (data, name) pairs; raises Error on failure.");
}

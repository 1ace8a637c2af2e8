//===- TessarkOMModule.cpp - Python bindings of the evaluator -------------===//
//
// The extension module `tessark_om._tessark_om`. A Model owns an MLIR context
// and a verified module; every evaluation result keeps its model alive, and
// every Python object handed out keeps its evaluation alive, so Python can
// drop them in any order.
//
//===----------------------------------------------------------------------===//

#include "hw/HWDialect.h"
#include "om/OMDialect.h"
#include "om/OMOps.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Parser/Parser.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace py = pybind11;
using namespace mlir;
using namespace tessark;

namespace {

//===----------------------------------------------------------------------===//
// Diagnostics
//===----------------------------------------------------------------------===//

struct DiagnosticRecord {
  std::string severity;
  std::string file;
  unsigned line = 0;
  unsigned column = 0;
  std::string message;

  std::string location() const {
    if (file.empty())
      return "";
    return file + ":" + std::to_string(line) + ":" + std::to_string(column);
  }
  std::string str() const {
    std::string loc = location();
    return (loc.empty() ? "" : loc + ": ") + severity + ": " + message;
  }
};

static const char *severityName(DiagnosticSeverity severity) {
  switch (severity) {
  case DiagnosticSeverity::Error:
    return "error";
  case DiagnosticSeverity::Warning:
    return "warning";
  case DiagnosticSeverity::Note:
    return "note";
  case DiagnosticSeverity::Remark:
    return "remark";
  }
  return "error";
}

static void record(const Diagnostic &diag,
                   std::vector<DiagnosticRecord> &records) {
  DiagnosticRecord rec;
  rec.severity = severityName(diag.getSeverity());
  if (auto loc = diag.getLocation()->findInstanceOf<FileLineColLoc>()) {
    rec.file = loc.getFilename().str();
    rec.line = loc.getLine();
    rec.column = loc.getColumn();
  }
  rec.message = diag.str();
  records.push_back(std::move(rec));
  for (const Diagnostic &note : diag.getNotes())
    record(note, records);
}

/// Collects the diagnostics of a context while it lives, and keeps them from
/// reaching stderr.
class DiagnosticCollector {
public:
  explicit DiagnosticCollector(MLIRContext &context)
      : handler(&context, [this](Diagnostic &diag) {
          record(diag, records);
          return success();
        }) {}

  std::vector<DiagnosticRecord> records;

private:
  ScopedDiagnosticHandler handler;
};

/// Raises tessark_om.Error for `records`, or with `fallback` when there are
/// none. Needs the GIL.
[[noreturn]] static void raiseError(std::vector<DiagnosticRecord> records,
                                    const std::string &fallback) {
  if (records.empty()) {
    DiagnosticRecord rec;
    rec.severity = "error";
    rec.message = fallback;
    records.push_back(std::move(rec));
  }
  std::string message;
  for (const DiagnosticRecord &rec : records) {
    if (!message.empty())
      message += "\n";
    message += rec.str();
  }
  py::object errorType = py::module_::import("tessark_om").attr("Error");
  py::object error = errorType(message, py::cast(records));
  PyErr_SetObject(errorType.ptr(), error.ptr());
  throw py::error_already_set();
}

//===----------------------------------------------------------------------===//
// Models
//===----------------------------------------------------------------------===//

/// A parsed and verified module with the context that owns it.
struct ModelState {
  std::unique_ptr<MLIRContext> context;
  OwningOpRef<ModuleOp> module;
  std::string name;
  // One evaluation at a time per context, so that each call sees only its own
  // diagnostics.
  std::mutex mutex;
};

struct ClassInfo {
  std::string name;
  py::dict params;
  py::dict fields;
  bool isExtern = false;
};

static std::string typeString(Type type) {
  std::string text;
  llvm::raw_string_ostream os(text);
  type.print(os);
  return text;
}

class Model {
public:
  Model(std::shared_ptr<ModelState> state) : state(std::move(state)) {}

  /// Parses `data`, text or bytecode, and verifies it.
  static Model parse(const std::string &data, const std::string &name) {
    auto state = std::make_shared<ModelState>();
    state->name = name;
    std::vector<DiagnosticRecord> records;
    {
      py::gil_scoped_release release;
      DialectRegistry registry;
      registry.insert<om::OMDialect, hw::HWDialect>();
      // Single-threaded, so that diagnostics come in a deterministic order
      // and a model costs no thread pool.
      state->context = std::make_unique<MLIRContext>(
          registry, MLIRContext::Threading::DISABLED);
      DiagnosticCollector collector(*state->context);
      llvm::SourceMgr sourceMgr;
      sourceMgr.AddNewSourceBuffer(
          llvm::MemoryBuffer::getMemBufferCopy(data, name), llvm::SMLoc());
      state->module = parseSourceFile<ModuleOp>(
          sourceMgr, ParserConfig(state->context.get()));
      records = std::move(collector.records);
    }
    if (!state->module)
      raiseError(std::move(records), "cannot parse " + name);
    return Model(std::move(state));
  }

  const std::string &name() const { return state->name; }

  /// The classes in module order, computed once.
  py::object classes() {
    if (classMap)
      return classMap;
    py::dict map;
    for (auto classLike : state->module->getOps<om::ClassLike>()) {
      ClassInfo info;
      info.name = classLike.getSymName().str();
      info.isExtern = isa<om::ClassExternOp>(classLike.getOperation());
      Block *body = classLike.getBodyBlock();
      for (auto [name, arg] : llvm::zip(classLike.getFormalParamNames(),
                                        body->getArguments()))
        info.params[py::str(cast<StringAttr>(name).str())] =
            typeString(arg.getType());
      for (Attribute name : classLike.getFieldNames()) {
        auto type = classLike.getFieldType(cast<StringAttr>(name));
        info.fields[py::str(cast<StringAttr>(name).str())] =
            type ? typeString(*type) : std::string();
      }
      map[py::str(info.name)] = py::cast(std::move(info));
    }
    classMap = py::module_::import("types").attr("MappingProxyType")(map);
    return classMap;
  }

  std::shared_ptr<ModelState> state;

private:
  py::object classMap;
};

} // namespace

//===----------------------------------------------------------------------===//
// Module
//===----------------------------------------------------------------------===//

PYBIND11_MODULE(_tessark_om, m) {
  m.doc() = "Object models: load, inspect and evaluate (extension module).";

  py::class_<DiagnosticRecord>(m, "Diagnostic",
                               "One MLIR diagnostic: severity, location and "
                               "message.")
      .def_readonly("severity", &DiagnosticRecord::severity)
      .def_readonly("file", &DiagnosticRecord::file)
      .def_readonly("line", &DiagnosticRecord::line)
      .def_readonly("column", &DiagnosticRecord::column)
      .def_readonly("message", &DiagnosticRecord::message)
      .def_property_readonly("location", &DiagnosticRecord::location)
      .def("__str__", &DiagnosticRecord::str)
      .def("__repr__", [](const DiagnosticRecord &rec) {
        return "<Diagnostic " + rec.str() + ">";
      });

  py::class_<ClassInfo>(m, "ClassInfo",
                        "The signature of a class: parameter and field types "
                        "by name, in declared order.")
      .def_readonly("name", &ClassInfo::name)
      .def_property_readonly("params",
                             [](const ClassInfo &info) {
                               return py::module_::import("types").attr(
                                   "MappingProxyType")(info.params);
                             })
      .def_property_readonly("fields",
                             [](const ClassInfo &info) {
                               return py::module_::import("types").attr(
                                   "MappingProxyType")(info.fields);
                             })
      .def_readonly("extern", &ClassInfo::isExtern)
      .def("__repr__", [](const ClassInfo &info) {
        std::string text = "<ClassInfo " + info.name;
        if (info.isExtern)
          text += " (extern)";
        text += py::str(info.params).cast<std::string>() + " -> " +
                py::str(info.fields).cast<std::string>() + ">";
        return text;
      });

  py::class_<Model>(m, "Model", "A parsed and verified object model.")
      .def_property_readonly("name", &Model::name)
      .def_property_readonly("classes", &Model::classes)
      .def("__repr__", [](Model &model) {
        return "<Model " + model.name() + ": " +
               std::to_string(py::len(model.classes())) + " classes>";
      });

  m.def("_parse", &Model::parse, py::arg("data"), py::arg("name"),
        "Parses and verifies text or bytecode; raises Error on failure.");
}

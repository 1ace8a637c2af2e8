//===- Diagnostics.cpp - Diagnostics of the Python bindings ---------------===//
//
//===----------------------------------------------------------------------===//

#include "Diagnostics.h"

#include "Conversions.h"

#include "om/Evaluator.h"

#include <pybind11/stl.h>

using namespace mlir;
using namespace tessark::python;
namespace ev = tessark::om::evaluator;

// Turns MLIR diagnostics into records and records into one Python exception. Records are flat: a
// diagnostic comes first and its notes follow, so their order carries the nesting. The exception
// gets both the joined text and the record list, and converting that list relies on the class
// registered at the end.
std::string DiagnosticRecord::location() const {
  if (file.empty())
    return "";
  if (line == 0)
    return file;
  return file + ":" + std::to_string(line) + ":" + std::to_string(column);
}

// Without a location the text starts at the severity, as in "error: message", with no stray colon.
std::string DiagnosticRecord::str() const {
  std::string loc = location();
  return (loc.empty() ? "" : loc + ": ") + severity + ": " + message;
}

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

void tessark::python::record(const Diagnostic &diag,
                             std::vector<DiagnosticRecord> &records) {
  DiagnosticRecord rec;
  rec.severity = severityName(diag.getSeverity());
  // Looks inside nested locations too; when none has a file, the file stays empty and location()
  // returns "".
  if (auto loc = diag.getLocation()->findInstanceOf<FileLineColLoc>()) {
    rec.file = toUTF8(loc.getFilename());
    rec.line = loc.getLine();
    rec.column = loc.getColumn();
  }
  // pybind11 decodes a std::string as UTF-8 when Python reads it, and invalid bytes would raise
  // there.
  rec.message = toUTF8(diag.str());
  rec.objectPath = ev::getObjectPath(diag.getLocation());
  records.push_back(std::move(rec));
  for (const Diagnostic &note : diag.getNotes())
    record(note, records);
}

void tessark::python::raiseError(std::vector<DiagnosticRecord> records,
                                 const std::string &fallback) {
  py::object error = makeError(std::move(records), fallback);
  // Must come before the throw: error_already_set takes over the Python error that is pending when
  // it is constructed.
  PyErr_SetObject(error.get_type().ptr(), error.ptr());
  throw py::error_already_set();
}

py::object tessark::python::makeError(std::vector<DiagnosticRecord> records,
                                      const std::string &fallback) {
  // Guarantees at least one record, so the exception's text and list agree even when nothing was
  // collected.
  if (records.empty()) {
    DiagnosticRecord rec;
    rec.severity = "error";
    rec.message = fallback;
    records.push_back(std::move(rec));
  }
  std::string message;
  for (const DiagnosticRecord &rec : records) {
    // Puts newlines only between records, so a single one stays on one line.
    if (!message.empty())
      message += "\n";
    message += rec.str();
  }
  py::object errorType = py::module_::import("tessark_om").attr("Error");
  return errorType(message, py::cast(records));
}

void tessark::python::populateDiagnostics(py::module_ &m) {
  py::class_<DiagnosticRecord>(m, "Diagnostic",
                               "One MLIR diagnostic: severity, location and "
                               "message.")
      .def_readonly("severity", &DiagnosticRecord::severity)
      .def_readonly("file", &DiagnosticRecord::file)
      .def_readonly("line", &DiagnosticRecord::line)
      .def_readonly("column", &DiagnosticRecord::column)
      .def_readonly("message", &DiagnosticRecord::message)
      .def_readonly("object_path", &DiagnosticRecord::objectPath)
      .def_property_readonly("location", &DiagnosticRecord::location)
      .def("__str__", &DiagnosticRecord::str)
      .def("__repr__", [](const DiagnosticRecord &rec) {
        return "<Diagnostic " + rec.str() + ">";
      });
}

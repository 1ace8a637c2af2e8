//===- Diagnostics.h - Diagnostics of the Python bindings -------*- C++ -*-===//
//
// MLIR diagnostics as Python sees them: `tessark_om.Diagnostic` records, and
// `tessark_om.Error` raised with them.
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_PYTHON_DIAGNOSTICS_H
#define TESSARK_PYTHON_DIAGNOSTICS_H

#include "mlir/IR/Diagnostics.h"

#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <vector>

namespace tessark::python {

namespace py = pybind11;

struct DiagnosticRecord {
  std::string severity;
  std::string file;
  unsigned line = 0;
  unsigned column = 0;
  std::string message;
  /// The object an evaluation error or note is about, such as
  /// `Chip.cores[1]`.
  std::optional<std::string> objectPath;

  /// As om-eval writes it: `file:line:col`, or `file` for the file as a
  /// whole.
  std::string location() const;
  std::string str() const;
};

/// Appends `diag` and its notes to `records`.
void record(const mlir::Diagnostic &diag,
            std::vector<DiagnosticRecord> &records);

/// Collects the diagnostics of a context while it lives, and keeps them from
/// reaching stderr.
class DiagnosticCollector {
public:
  explicit DiagnosticCollector(mlir::MLIRContext &context)
      : handler(&context, [this](mlir::Diagnostic &diag) {
          record(diag, records);
          return mlir::success();
        }) {}

  std::vector<DiagnosticRecord> records;

private:
  mlir::ScopedDiagnosticHandler handler;
};

/// A tessark_om.Error for `records`, or with `fallback` when there are
/// none. Needs the GIL.
py::object makeError(std::vector<DiagnosticRecord> records,
                     const std::string &fallback);

/// Raises tessark_om.Error for `records`, or with `fallback` when there are
/// none. Needs the GIL.
[[noreturn]] void raiseError(std::vector<DiagnosticRecord> records,
                             const std::string &fallback);

/// Defines `Diagnostic`.
void populateDiagnostics(py::module_ &m);

} // namespace tessark::python

#endif // TESSARK_PYTHON_DIAGNOSTICS_H

//===- MainModule.cpp - The tessark_om._tessark_om extension module -------===//
//
// The module over the evaluator; each area defines its types in a file of its
// own: Diagnostics, Conversions (values both ways), OutputStreams (writers
// into Python), Objects, Model, Passes, Sweep, Documents
// and Diff.
//
//===----------------------------------------------------------------------===//

#include "Conversions.h"
#include "Diagnostics.h"
#include "Diff.h"
#include "Documents.h"
#include "Model.h"
#include "Objects.h"
#include "Passes.h"
#include "Sweep.h"

#include <pybind11/pybind11.h>

using namespace tessark::python;

PYBIND11_MODULE(_tessark_om, m) {
  m.doc() = "Object models: load, inspect and evaluate (extension module).";
  populateDiagnostics(m);
  populateValues(m);
  populateObjects(m);
  populateModel(m);
  populatePasses(m);
  populateSweep(m);
  populateDocuments(m);
  populateDiff(m);
  m.attr("__version__") = TESSARK_VERSION;
}

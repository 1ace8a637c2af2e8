//===- Passes.h - Pass pipelines of models in Python ------------*- C++ -*-===//

#ifndef TESSARK_PYTHON_PASSES_H
#define TESSARK_PYTHON_PASSES_H

#include <pybind11/pybind11.h>

namespace tessark::python {

namespace py = pybind11;

/// Adds `run_passes`, `to_mlir`, `__str__` and `_write_bytecode` to
/// `Model`, which `populateModel` defines first.
void populatePasses(py::module_ &m);

} // namespace tessark::python

#endif // TESSARK_PYTHON_PASSES_H

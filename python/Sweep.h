//===- Sweep.h - Many evaluations in Python ---------------------*- C++ -*-===//

#ifndef TESSARK_PYTHON_SWEEP_H
#define TESSARK_PYTHON_SWEEP_H

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

namespace tessark::python {

namespace py = pybind11;

/// Adds `instantiate_many` to `Model`, which `populateModel` defines first.
void populateSweep(py::module_ &m);

} // namespace tessark::python

#endif // TESSARK_PYTHON_SWEEP_H

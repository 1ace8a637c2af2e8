//===- Diff.h - Differences between evaluations in Python -------*- C++ -*-===//

#ifndef TESSARK_PYTHON_DIFF_H
#define TESSARK_PYTHON_DIFF_H

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

namespace tessark::python {

namespace py = pybind11;

/// Adds `_diff`, which `tessark_om.diff` wraps.
void populateDiff(py::module_ &m);

} // namespace tessark::python

#endif // TESSARK_PYTHON_DIFF_H

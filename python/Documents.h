//===- Documents.h - om-eval's JSON read back into values -------*- C++ -*-===//
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_PYTHON_DOCUMENTS_H
#define TESSARK_PYTHON_DOCUMENTS_H

#include <pybind11/pybind11.h>

namespace tessark::python {

namespace py = pybind11;

/// Defines `_load_json`, which reads a JSON document as om-eval writes it
/// into values without the model.
void populateDocuments(py::module_ &m);

} // namespace tessark::python

#endif // TESSARK_PYTHON_DOCUMENTS_H

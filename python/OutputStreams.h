//===- OutputStreams.h - Writer output into Python --------------*- C++ -*-===//
//
// The JSON, DOT and HTML writers write to a raw_ostream; these run one into a
// Python `str` or a Python file object.
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_PYTHON_OUTPUTSTREAMS_H
#define TESSARK_PYTHON_OUTPUTSTREAMS_H

#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/Support/Error.h"
#include "llvm/Support/raw_ostream.h"

#include <pybind11/pybind11.h>

namespace tessark::python {

namespace py = pybind11;

using WriteFn = llvm::function_ref<llvm::Error(llvm::raw_ostream &)>;

/// What `write` writes, as a `str`. Runs `write` without the GIL; raises
/// tessark_om.Error with the message of an error it returns and MemoryError
/// when the text does not fit in memory.
py::str writeToString(WriteFn write);

/// Streams what `write` writes to the Python file object `file`, text or
/// binary; returns None. Raises what `file.write` raises, and
/// tessark_om.Error with the message of an error `write` returns.
py::object writeToFile(py::object file, WriteFn write);

} // namespace tessark::python

#endif // TESSARK_PYTHON_OUTPUTSTREAMS_H

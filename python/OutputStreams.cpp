//===- OutputStreams.cpp - Writer output into Python ----------------------===//
//
//===----------------------------------------------------------------------===//

#include "OutputStreams.h"
#include "Diagnostics.h"

#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

using namespace tessark::python;

namespace {

/// Collects output in chunks, so that the text is copied once, into the
/// Python `str`; stops growing when memory runs out, rather than throwing
/// through the LLVM code that writes to it.
class ChunkOutput : public llvm::raw_ostream {
public:
  ChunkOutput() { SetBufferSize(kChunkBytes); }
  ~ChunkOutput() override { flush(); }

  bool exhausted() const { return outOfMemory; }

  /// The text as a `str`; frees the chunks. Needs the GIL.
  py::str take() {
    flush();
    if (!nonASCII) {
      // The common case: build the str in place, with no decoding.
      py::str text = py::reinterpret_steal<py::str>(
          PyUnicode_New(static_cast<Py_ssize_t>(position), 127));
      if (!text)
        throw py::error_already_set();
      char *data = static_cast<char *>(PyUnicode_DATA(text.ptr()));
      for (std::string &chunk : chunks) {
        std::memcpy(data, chunk.data(), chunk.size());
        data += chunk.size();
        std::string().swap(chunk);
      }
      chunks.clear();
      return text;
    }
    std::string joined;
    joined.reserve(position);
    for (std::string &chunk : chunks) {
      joined += chunk;
      std::string().swap(chunk);
    }
    chunks.clear();
    PyObject *text = PyUnicode_DecodeUTF8(
        joined.data(), static_cast<Py_ssize_t>(joined.size()), "strict");
    if (!text)
      throw py::error_already_set();
    return py::reinterpret_steal<py::str>(text);
  }

private:
  static constexpr size_t kChunkBytes = size_t(1) << 20;

  void write_impl(const char *data, size_t size) override {
    position += size;
    if (outOfMemory)
      return;
    unsigned char any = 0;
    for (size_t i = 0; i != size; ++i)
      any |= static_cast<unsigned char>(data[i]);
    nonASCII |= (any & 0x80) != 0;
    try {
      while (size) {
        if (chunks.empty() || chunks.back().size() == kChunkBytes) {
          chunks.emplace_back();
          chunks.back().reserve(kChunkBytes);
        }
        std::string &chunk = chunks.back();
        size_t part = std::min(size, kChunkBytes - chunk.size());
        chunk.append(data, part);
        data += part;
        size -= part;
      }
    } catch (const std::bad_alloc &) {
      outOfMemory = true;
      std::vector<std::string>().swap(chunks);
    }
  }
  uint64_t current_pos() const override { return position; }

  std::vector<std::string> chunks;
  uint64_t position = 0;
  bool nonASCII = false;
  bool outOfMemory = false;
};

/// Streams output to a Python file object: text files get `str`, binary
/// ones `bytes`. The first exception that `write` raises stops the writing
/// and is raised again once the writer returns. Needs the GIL.
class FileOutput : public llvm::raw_ostream {
public:
  explicit FileOutput(py::object file) : write(file.attr("write")) {
    py::object io = py::module_::import("io");
    binary = py::isinstance(file, io.attr("RawIOBase")) ||
             py::isinstance(file, io.attr("BufferedIOBase"));
    SetBufferSize(size_t(1) << 16);
  }
  ~FileOutput() override { flush(); }

  /// Raises the exception of a failed `write`, if any.
  void check() {
    flush();
    if (error)
      std::rethrow_exception(error);
  }

private:
  void write_impl(const char *data, size_t size) override {
    position += size;
    if (error)
      return;
    try {
      if (binary) {
        write(py::bytes(data, size));
        return;
      }
      // A character may be split between two writes: its leading bytes wait
      // for the rest.
      pending.append(data, size);
      Py_ssize_t consumed = 0;
      PyObject *text = PyUnicode_DecodeUTF8Stateful(
          pending.data(), static_cast<Py_ssize_t>(pending.size()), "strict",
          &consumed);
      if (!text)
        throw py::error_already_set();
      pending.erase(0, consumed);
      write(py::reinterpret_steal<py::str>(text));
    } catch (...) {
      error = std::current_exception();
    }
  }
  uint64_t current_pos() const override { return position; }

  py::object write;
  bool binary = false;
  std::string pending;
  uint64_t position = 0;
  std::exception_ptr error;
};

} // namespace

py::str tessark::python::writeToString(WriteFn write) {
  ChunkOutput os;
  std::optional<std::string> failure;
  {
    py::gil_scoped_release release;
    if (llvm::Error error = write(os))
      failure = llvm::toString(std::move(error));
    os.flush();
  }
  if (os.exhausted())
    throw std::bad_alloc();
  if (failure)
    raiseError({}, *failure);
  return os.take();
}

py::object tessark::python::writeToFile(py::object file, WriteFn write) {
  if (!py::hasattr(file, "write"))
    throw py::type_error("expected a file object with a write method");
  std::optional<std::string> failure;
  {
    FileOutput os(file);
    if (llvm::Error error = write(os))
      failure = llvm::toString(std::move(error));
    os.check();
  }
  if (failure)
    raiseError({}, *failure);
  return py::none();
}

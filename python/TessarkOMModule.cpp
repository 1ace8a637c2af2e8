//===- TessarkOMModule.cpp - Python bindings of the evaluator -------------===//
//
// The extension module `tessark_om._tessark_om`. A Model owns an MLIR context
// and a verified module. Evaluated values hold no MLIR state: every Python
// object handed out keeps its evaluation alive and needs nothing else, so
// Python can drop models and objects in any order.
//
//===----------------------------------------------------------------------===//

#include "mlir/Bytecode/BytecodeWriter.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Parser/Parser.h"
#include "om/Diagnostics.h"
#include "om/Evaluator.h"
#include "om/InitAllDialects.h"
#include "om/Link.h"
#include "om/Loader.h"
#include "om/OMOps.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallString.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/Support/Endian.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <chrono>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace py = pybind11;
namespace ev = tessark::om::evaluator;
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
  /// The object an evaluation error or note is about, such as
  /// `Chip.cores[1]`.
  std::optional<std::string> objectPath;

  /// As om-eval writes it: `file:line:col`, or `file` for the file as a
  /// whole.
  std::string location() const {
    if (file.empty())
      return "";
    if (line == 0)
      return file;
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
  rec.objectPath = ev::getObjectPath(diag.getLocation());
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
// Values
//===----------------------------------------------------------------------===//

/// Keeps the values of one evaluation alive.
using Keeper = std::shared_ptr<const void>;

using PathSteps = std::vector<std::pair<std::string, std::string>>;

static PathSteps copySteps(llvm::ArrayRef<ev::PathStep> steps) {
  PathSteps result;
  for (const ev::PathStep &step : steps)
    result.emplace_back(step.module, step.instance);
  return result;
}

/// An `!om.path` or `!om.frozenpath`, copied out of its evaluation.
struct Path {
  std::optional<std::string> kind;
  std::string text;
  bool frozen = false;
  PathSteps steps;
  std::string module, ref, field;

  bool operator==(const Path &other) const {
    return kind == other.kind && text == other.text;
  }
};

/// An `!om.basepath` or `!om.frozenbasepath`, copied out of its evaluation.
struct BasePath {
  std::string text;
  bool frozen = false;
  PathSteps steps;

  bool operator==(const BasePath &other) const { return text == other.text; }
};

/// An `!om.ref`: the inner symbol `name` of module `module`.
struct Reference {
  std::string module, name;
  bool operator==(const Reference &other) const {
    return module == other.module && name == other.name;
  }
};

/// An `!om.sym_ref`.
struct SymbolRef {
  std::string name;
  bool operator==(const SymbolRef &other) const { return name == other.name; }
};

/// The Python object of an evaluated object. One exists per evaluated object
/// at a time (see wrapObject), so that an object reached twice is the same
/// Python object.
class ObjectRef {
public:
  ObjectRef(Keeper keeper, const ev::ObjectValue *object)
      : keeper(std::move(keeper)), object(object) {}
  ~ObjectRef();
  ObjectRef(const ObjectRef &) = delete;
  ObjectRef &operator=(const ObjectRef &) = delete;

  Keeper keeper;
  const ev::ObjectValue *object;
};

/// The live Python object of each evaluated object, borrowed: an entry goes
/// when its Python object dies. Used with the GIL held. Never destroyed, as
/// objects may die during interpreter shutdown.
static llvm::DenseMap<const ev::ObjectValue *, PyObject *> &objectCache() {
  static auto *cache = new llvm::DenseMap<const ev::ObjectValue *, PyObject *>;
  return *cache;
}

ObjectRef::~ObjectRef() { objectCache().erase(object); }

static py::object wrapObject(const ev::ObjectValue *object,
                             const Keeper &keeper) {
  auto &cache = objectCache();
  auto it = cache.find(object);
  if (it != cache.end())
    return py::reinterpret_borrow<py::object>(it->second);
  py::object wrapper = py::cast(std::make_unique<ObjectRef>(keeper, object));
  cache[object] = wrapper.ptr();
  return wrapper;
}

static py::object integerToPython(const llvm::APSInt &value) {
  if (value.isSigned() ? value.getSignificantBits() <= 64
                       : value.getActiveBits() <= 64)
    return value.isSigned()
               ? py::reinterpret_steal<py::object>(
                     PyLong_FromLongLong(value.getSExtValue()))
               : py::reinterpret_steal<py::object>(
                     PyLong_FromUnsignedLongLong(value.getZExtValue()));
  // Hexadecimal text is linear in the width and exempt from Python's limit
  // on the length of decimal integer text.
  llvm::SmallString<64> hex;
  value.toString(hex, 16);
  PyObject *result = PyLong_FromString(hex.c_str(), nullptr, 16);
  if (!result)
    throw py::error_already_set();
  return py::reinterpret_steal<py::object>(result);
}

static py::object scalarToPython(const ev::ValueNode *value,
                                 const Keeper &keeper) {
  using Kind = ev::ValueNode::Kind;
  if (!value)
    return py::none();
  switch (value->getKind()) {
  case Kind::Unknown:
  case Kind::List:
    return py::none();
  case Kind::Integer: {
    auto *integer = cast<ev::IntegerValue>(value);
    if (integer->isBool())
      return py::bool_(integer->getBool());
    return integerToPython(integer->getValue());
  }
  case Kind::String: {
    llvm::StringRef text = cast<ev::StringValue>(value)->getValue();
    PyObject *result =
        PyUnicode_DecodeUTF8(text.data(), text.size(), "replace");
    if (!result)
      throw py::error_already_set();
    return py::reinterpret_steal<py::object>(result);
  }
  case Kind::Object:
    return wrapObject(cast<ev::ObjectValue>(value), keeper);
  case Kind::BasePath: {
    auto *path = cast<ev::BasePathValue>(value);
    return py::cast(BasePath{path->getText().str(), path->isFrozen(),
                             copySteps(path->getSteps())});
  }
  case Kind::Path: {
    auto *path = cast<ev::PathValue>(value);
    Path result;
    if (auto kind = path->getTargetKind())
      result.kind = om::stringifyTargetKind(*kind).str();
    result.text = path->getText().str();
    result.frozen = path->isFrozen();
    result.steps = copySteps(path->getSteps());
    result.module = path->getModule().str();
    result.ref = path->getRef().str();
    result.field = path->getFieldSelectors().str();
    return py::cast(std::move(result));
  }
  case Kind::Reference: {
    auto *ref = cast<ev::ReferenceValue>(value);
    return py::cast(Reference{ref->getModule().str(), ref->getName().str()});
  }
  case Kind::SymbolRef:
    return py::cast(
        SymbolRef{cast<ev::SymbolRefValue>(value)->getName().str()});
  }
  return py::none();
}

/// Converts `value` to Python. Nested lists are built with an explicit
/// stack, so their depth costs no machine stack.
static py::object toPython(const ev::ValueNode *value, const Keeper &keeper) {
  auto *root = dyn_cast_or_null<ev::ListValue>(value);
  if (!root)
    return scalarToPython(value, keeper);
  struct Frame {
    const ev::ListValue *list;
    py::list result;
    size_t next;
  };
  std::vector<Frame> stack;
  stack.push_back({root, py::list(), 0});
  while (true) {
    Frame &top = stack.back();
    if (top.next == top.list->getElements().size()) {
      py::list done = std::move(top.result);
      stack.pop_back();
      if (stack.empty())
        return std::move(done);
      stack.back().result.append(std::move(done));
      continue;
    }
    const ev::ValueNode *element = top.list->getElements()[top.next++];
    if (auto *list = dyn_cast_or_null<ev::ListValue>(element))
      stack.push_back({list, py::list(), 0});
    else
      top.result.append(scalarToPython(element, keeper));
  }
}

static py::object readOnly(py::dict dict) {
  return py::module_::import("types").attr("MappingProxyType")(dict);
}

static py::object fieldsOf(const ObjectRef &ref) {
  py::dict fields;
  const ev::ObjectValue &object = *ref.object;
  for (size_t i = 0, e = object.getNumFields(); i != e; ++i)
    fields[py::str(object.getFieldName(i).str())] =
        toPython(object.getFields()[i], ref.keeper);
  return readOnly(fields);
}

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

static py::str
writeToString(llvm::function_ref<llvm::Error(llvm::raw_ostream &)> write) {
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

static py::object
writeToFile(py::object file,
            llvm::function_ref<llvm::Error(llvm::raw_ostream &)> write) {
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

//===----------------------------------------------------------------------===//
// Actual parameters
//===----------------------------------------------------------------------===//

/// Whether `value` is a `T` of this module. A C-level check: it runs no
/// Python code (as `isinstance` may, through `__class__`).
template <typename T> static bool isInstance(py::handle value) {
  auto *type = reinterpret_cast<PyTypeObject *>(py::type::of<T>().ptr());
  return PyObject_TypeCheck(value.ptr(), type);
}

/// Converts Python values into actual parameters through the library's
/// parameter layer. Reads Python objects only through C API calls that run
/// no Python code, so nothing can change them meanwhile, and needs no MLIR
/// context: it runs with the GIL and without the model's lock. A Python type
/// that does not fit is a TypeError; a value the layer refuses returns null
/// with its diagnostic recorded by the builder's sink.
class PythonParameters {
public:
  explicit PythonParameters(ev::ParameterBuilder &builder) : builder(builder) {}

  ev::ValueNode *convert(py::handle value, const ev::ParameterType &type);

private:
  using Kind = ev::ParameterType::Kind;

  [[noreturn]] void badType(const ev::ParameterType &type,
                            const std::string &expected, py::handle value);
  std::string utf8(py::handle value);
  ev::ValueNode *integer(py::handle value, const ev::ParameterType &type);
  ev::ValueNode *list(py::handle value, const ev::ParameterType &type);
  ev::ValueNode *object(py::handle value, const ev::ParameterType &type);
  ev::ValueNode *any(py::handle value, const ev::ParameterType &type);
  ev::ValueNode *pathLike(py::handle value, const ev::ParameterType &type);

  ev::ParameterBuilder &builder;
};

void PythonParameters::badType(const ev::ParameterType &type,
                               const std::string &expected, py::handle value) {
  throw py::type_error("parameter '" + builder.getPositionName() + "' (" +
                       type.name + ") expects " + expected + ", got " +
                       _PyType_Name(Py_TYPE(value.ptr())));
}

std::string PythonParameters::utf8(py::handle value) {
  Py_ssize_t size;
  const char *data = PyUnicode_AsUTF8AndSize(value.ptr(), &size);
  if (!data) {
    PyErr_Clear();
    throw py::value_error("parameter '" + builder.getPositionName() +
                          "' is not valid Unicode");
  }
  return std::string(data, size);
}

/// Reads the int `value` as it is, without calling methods that a subclass
/// could override.
ev::ValueNode *PythonParameters::integer(py::handle value,
                                         const ev::ParameterType &type) {
  int overflow = 0;
  long long small = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
  if (!overflow) {
    if (small == -1 && PyErr_Occurred())
      throw py::error_already_set();
    return builder.integer(type, llvm::APSInt(llvm::APInt(64, small, true),
                                              /*isUnsigned=*/false));
  }
  size_t bits = _PyLong_NumBits(value.ptr());
  if (bits == size_t(-1))
    throw py::error_already_set();
  // Copied exactly, unless wider than any integer can be.
  if (bits >= (size_t(1) << 30)) {
    (void)builder.checkIntegerBits(
        std::max<uint64_t>(bits, builder.getOptions().maxIntegerBits + 1));
    return nullptr;
  }
  size_t numWords = (bits + 1 + 63) / 64;
  std::vector<uint8_t> bytes(numWords * 8);
  if (_PyLong_AsByteArray(reinterpret_cast<PyLongObject *>(value.ptr()),
                          bytes.data(), bytes.size(), /*little_endian=*/1,
                          /*is_signed=*/1
#if PY_VERSION_HEX >= 0x030D0000
                          ,
                          /*with_exceptions=*/1
#endif
                          ) < 0)
    throw py::error_already_set();
  llvm::SmallVector<uint64_t> words(numWords);
  for (size_t i = 0; i != numWords; ++i)
    words[i] = llvm::support::endian::read64le(bytes.data() + 8 * i);
  return builder.integer(
      type, llvm::APSInt(llvm::APInt(numWords * 64, words), false));
}

ev::ValueNode *PythonParameters::list(py::handle value,
                                      const ev::ParameterType &type) {
  PyObject *items = value.ptr();
  if (!PyList_Check(items) && !PyTuple_Check(items))
    badType(type, "a list", value);
  // The items directly, so that no Python code runs in between.
  Py_ssize_t size = PySequence_Fast_GET_SIZE(items);
  std::vector<ev::ValueNode *> elements;
  elements.reserve(size);
  for (Py_ssize_t i = 0; i < size; ++i) {
    ev::ParameterBuilder::ElementScope scope(builder, i);
    ev::ValueNode *element =
        convert(PySequence_Fast_GET_ITEM(items, i), *type.element);
    if (!element)
      return nullptr;
    elements.push_back(element);
  }
  return builder.list(type, std::move(elements));
}

ev::ValueNode *PythonParameters::object(py::handle value,
                                        const ev::ParameterType &type) {
  const auto &ref = value.cast<const ObjectRef &>();
  if (type.kind == Kind::Object && ref.object->getClassName() != type.className)
    throw py::type_error("parameter '" + builder.getPositionName() + "' (" +
                         type.name + ") expects an object of class " +
                         type.className + ", got one of class " +
                         ref.object->getClassName().str());
  return builder.object(
      type, std::shared_ptr<const ev::ObjectValue>(ref.keeper, ref.object));
}

ev::ValueNode *PythonParameters::any(py::handle value,
                                     const ev::ParameterType &type) {
  PyObject *object = value.ptr();
  if (isInstance<ObjectRef>(value))
    return this->object(value, type);
  if (PyBool_Check(object))
    return builder.boolean(type, object == Py_True);
  if (PyLong_Check(object))
    return integer(value, type);
  if (PyUnicode_Check(object))
    return builder.string(type, utf8(value));
  badType(type, "an Object, int, bool, str or None", value);
}

static std::vector<ev::PathStep> toSteps(const PathSteps &steps) {
  std::vector<ev::PathStep> result;
  for (const auto &[module, instance] : steps)
    result.push_back({module, instance});
  return result;
}

/// Base paths, paths, references and symbols: the objects this module hands
/// out, taken by their parts, or their text.
ev::ValueNode *PythonParameters::pathLike(py::handle value,
                                          const ev::ParameterType &type) {
  if (type.kind == Kind::BasePath && isInstance<BasePath>(value))
    return builder.basePath(type,
                            toSteps(value.cast<const BasePath &>().steps));
  if (type.kind == Kind::Path && isInstance<Path>(value)) {
    const auto &path = value.cast<const Path &>();
    std::optional<om::TargetKind> kind;
    if (path.kind)
      kind = om::symbolizeTargetKind(*path.kind);
    return builder.path(type, kind, toSteps(path.steps), path.module, path.ref,
                        path.field);
  }
  if (type.kind == Kind::Reference && isInstance<Reference>(value)) {
    const auto &ref = value.cast<const Reference &>();
    return builder.reference(type, ref.module, ref.name);
  }
  if (type.kind == Kind::SymbolRef && isInstance<SymbolRef>(value))
    return builder.symbol(type, value.cast<const SymbolRef &>().name);
  if (!PyUnicode_Check(value.ptr())) {
    static const char *const expected[] = {
        "a base path string", "a path string (KIND PATH)",
        "a reference string (@Module::@name)", "a symbol name"};
    badType(type, expected[int(type.kind) - int(Kind::BasePath)], value);
  }
  return builder.fromText(type, utf8(value));
}

ev::ValueNode *PythonParameters::convert(py::handle value,
                                         const ev::ParameterType &type) {
  PyObject *object = value.ptr();
  if (value.is_none())
    return builder.unknown(type);
  switch (type.kind) {
  case Kind::Any:
    return any(value, type);
  case Kind::Object:
    if (!isInstance<ObjectRef>(value))
      badType(type, "an Object", value);
    return this->object(value, type);
  case Kind::Bool:
    if (!PyBool_Check(object))
      badType(type, "a bool", value);
    return builder.boolean(type, object == Py_True);
  case Kind::OMInteger:
  case Kind::Integer:
    if (!PyLong_Check(object) || PyBool_Check(object))
      badType(type, "an int", value);
    return integer(value, type);
  case Kind::String:
    if (!PyUnicode_Check(object))
      badType(type, "a str", value);
    return builder.string(type, utf8(value));
  case Kind::List:
    return list(value, type);
  case Kind::BasePath:
  case Kind::Path:
  case Kind::Reference:
  case Kind::SymbolRef:
    return pathLike(value, type);
  case Kind::Other:
    break;
  }
  throw py::type_error("parameter '" + builder.getPositionName() + "' (" +
                       type.name +
                       ") cannot be given from Python; pass None for unknown");
}

/// The actual parameters `given` (null where not given: the formal must be
/// a path, empty by default) of `formals`. Raises ValueError for a value the
/// layer refuses, MemoryError when the parameters exceed the size limit.
/// Needs the GIL, not the model's lock.
static ev::ActualParameters
convertActuals(const ev::FormalParameters &formals,
               llvm::ArrayRef<py::handle> given,
               const ev::EvaluatorOptions &options) {
  std::vector<DiagnosticRecord> records;
  ev::ParameterBuilder builder(
      formals, options, formals.getLoc(),
      [&](Diagnostic &diag) { record(diag, records); });
  PythonParameters converter(builder);
  bool converted = true;
  for (size_t i = 0; i != given.size() && converted; ++i) {
    if (!given[i])
      continue;
    ev::ParameterBuilder::ParamScope scope(builder, i);
    ev::ValueNode *value =
        converter.convert(given[i], *formals.getParams()[i].type);
    converted = value != nullptr;
    if (converted)
      builder.set(i, value);
  }
  FailureOr<ev::ActualParameters> actuals = failure();
  if (converted)
    actuals = builder.finish(/*allowUnknown=*/false);
  if (succeeded(actuals))
    return std::move(*actuals);
  std::string message =
      records.empty() ? "invalid parameters" : records.front().message;
  if (builder.exceededSizeLimit()) {
    PyErr_SetString(PyExc_MemoryError, message.c_str());
    throw py::error_already_set();
  }
  throw py::value_error(message);
}

//===----------------------------------------------------------------------===//
// Models
//===----------------------------------------------------------------------===//

/// Whether this is the main thread, the one that runs Python's signal
/// handlers. Needs the GIL.
static bool onMainThread() {
  py::object threading = py::module_::import("threading");
  return threading.attr("current_thread")().is(threading.attr("main_thread")());
}

/// The cancellation check of an evaluation on the main thread: runs Python's
/// pending signal handlers, at most every 20 ms, and cancels when one raises
/// (Ctrl-C raises KeyboardInterrupt), leaving the exception set.
static std::function<bool()> signalCheck() {
  using Clock = std::chrono::steady_clock;
  return [last = Clock::now()]() mutable {
    Clock::time_point now = Clock::now();
    if (now - last < std::chrono::milliseconds(20))
      return false;
    last = now;
    py::gil_scoped_acquire gil;
    return PyErr_CheckSignals() != 0;
  };
}

/// A parsed and verified module with the context that owns it.
struct ModelState {
  std::unique_ptr<MLIRContext> context;
  OwningOpRef<ModuleOp> module;
  std::string name;
  /// The formal parameters of each class, read once so that converting
  /// actual parameters needs no lookup in the context.
  llvm::StringMap<std::unique_ptr<ev::FormalParameters>> signatures;
  // Guards the context, which is single-threaded: one instantiation at a
  // time, which also keeps each call's diagnostics its own. Taken without the
  // GIL.
  std::mutex mutex;
};

struct ClassInfo {
  std::string name;
  py::dict params;
  py::dict fields;
  bool isExtern = false;
};

class Model {
public:
  std::string unknownClass(const std::string &className) const {
    std::vector<std::string> storage;
    for (py::handle key : classes)
      storage.push_back(key.cast<std::string>());
    std::vector<llvm::StringRef> names(storage.begin(), storage.end());
    return "unknown class '" + className + "'" +
           tessark::suggestName(className, names, "classes");
  }

  explicit Model(std::shared_ptr<ModelState> state) : state(std::move(state)) {}

  /// The context of a new model. Single-threaded: diagnostics come in a
  /// deterministic order and a model costs no thread pool.
  static std::unique_ptr<MLIRContext> createContext() {
    DialectRegistry registry;
    tessark::registerAllDialects(registry);
    auto context = std::make_unique<MLIRContext>(
        registry, MLIRContext::Threading::DISABLED);
    // As om-eval: diagnostics carry their locations, not the IR.
    context->printOpOnDiagnostic(false);
    return context;
  }

  /// Reads the classes and formal parameters of the module of `state`.
  static std::vector<ev::ClassDescription> indexClasses(ModelState &state) {
    for (auto cls : state.module->getOps<om::ClassLike>())
      state.signatures[cls.getSymName()] =
          std::make_unique<ev::FormalParameters>(cls);
    return ev::Evaluator(*state.module).getClasses();
  }

  /// The model of `state`, which holds a module. Needs the GIL.
  static Model fromState(std::shared_ptr<ModelState> state,
                         std::vector<ev::ClassDescription> classes) {
    Model model(std::move(state));
    py::dict map;
    for (ev::ClassDescription &cls : classes) {
      ClassInfo info;
      info.name = cls.name;
      info.isExtern = cls.isExtern;
      for (const ev::NamedType &param : cls.params)
        info.params[py::str(param.name)] = param.type;
      for (const ev::NamedType &field : cls.fields)
        info.fields[py::str(field.name)] = field.type;
      map[py::str(cls.name)] = py::cast(std::move(info));
    }
    model.classes = readOnly(map);
    return model;
  }

  /// Parses `data`, text or bytecode, and verifies it; large text on all
  /// cores when `threads`.
  static Model parse(std::string_view data, const std::string &name,
                     bool threads) {
    auto state = std::make_shared<ModelState>();
    state->name = name;
    std::vector<DiagnosticRecord> records;
    std::vector<ev::ClassDescription> classes;
    // `data` is the caller's buffer, which another thread may resize once
    // the GIL is released: copy it first.
    std::unique_ptr<llvm::MemoryBuffer> buffer =
        llvm::MemoryBuffer::getMemBufferCopy(
            llvm::StringRef(data.data(), data.size()), name);
    {
      py::gil_scoped_release release;
      state->context = createContext();
      auto sourceMgr = std::make_shared<llvm::SourceMgr>();
      sourceMgr->AddNewSourceBuffer(std::move(buffer), llvm::SMLoc());
      // Threads only while loading: a model keeps no thread pool.
      if (threads) {
        DiagnosticCollector collector(*state->context);
        state->context->enableMultithreading();
        state->module =
            tessark::om::loadModule(sourceMgr, state->context.get());
        state->context->disableMultithreading();
      }
      // A model that fails is read again serially, for the diagnostics of
      // a serial verification.
      if (!state->module) {
        DiagnosticCollector collector(*state->context);
        state->module =
            tessark::om::loadModule(sourceMgr, state->context.get());
        records = std::move(collector.records);
      }
      if (state->module)
        classes = indexClasses(*state);
    }
    if (!state->module)
      raiseError(std::move(records), "cannot parse " + name);
    return fromState(std::move(state), std::move(classes));
  }

  /// Links `inputs`, each a Model or a (data, name) pair of text or bytecode,
  /// into a new model, leaving the input models as they are.
  static Model link(const std::vector<py::object> &inputs, bool strict) {
    struct Input {
      std::shared_ptr<ModelState> model;
      std::string data;
      std::string name;
    };
    std::vector<Input> items;
    for (const py::object &item : inputs) {
      if (py::isinstance<Model>(item)) {
        const Model &model = item.cast<const Model &>();
        items.push_back({model.state, "", model.state->name});
        continue;
      }
      auto [data, name] = item.cast<std::pair<py::bytes, std::string>>();
      items.push_back({nullptr, std::string(data), name});
    }

    auto state = std::make_shared<ModelState>();
    std::vector<std::string> names;
    for (const Input &item : items)
      names.push_back(item.name);
    state->name = llvm::join(names, " + ");
    std::vector<DiagnosticRecord> records;
    std::vector<ev::ClassDescription> classes;
    {
      py::gil_scoped_release release;
      // A model's module moves to the new context as bytecode, which keeps
      // its locations.
      for (Input &item : items) {
        if (!item.model)
          continue;
        std::lock_guard<std::mutex> lock(item.model->mutex);
        llvm::raw_string_ostream os(item.data);
        (void)writeBytecodeToFile(*item.model->module, os);
      }
      state->context = createContext();
      DiagnosticCollector collector(*state->context);
      // The linker verifies the inputs itself and names the one that fails.
      ParserConfig config(state->context.get(), /*verifyAfterParse=*/false);
      std::vector<OwningOpRef<ModuleOp>> modules;
      bool parsed = true;
      for (const Input &item : items) {
        llvm::SourceMgr sourceMgr;
        sourceMgr.AddNewSourceBuffer(
            llvm::MemoryBuffer::getMemBufferCopy(item.data, item.name),
            llvm::SMLoc());
        modules.push_back(parseSourceFile<ModuleOp>(sourceMgr, config));
        parsed &= static_cast<bool>(modules.back());
      }
      if (parsed) {
        std::vector<om::LinkInput> linkInputs;
        for (auto [module, item] : llvm::zip(modules, items))
          linkInputs.push_back({*module, item.name});
        om::LinkOptions options;
        options.strict = strict;
        state->module =
            om::linkModules(state->context.get(), linkInputs, options);
      }
      records = std::move(collector.records);
      if (state->module)
        classes = indexClasses(*state);
    }
    if (!state->module)
      raiseError(std::move(records), "cannot link " + state->name);
    return fromState(std::move(state), std::move(classes));
  }

  py::object instantiate(const std::string &className, py::args args,
                         py::kwargs kwargs) {
    // A copy: another thread may set the limits while this one evaluates.
    ev::EvaluatorOptions opts = options;
    // Object.to_html() shows where each object was created.
    opts.recordOrigins = true;
    if (onMainThread())
      opts.cancelRequested = signalCheck();
    auto it = state->signatures.find(className);
    if (it == state->signatures.end())
      throw py::value_error(unknownClass(className));
    const ev::FormalParameters &formals = *it->second;
    std::vector<py::handle> given = bindArguments(formals, args, kwargs);
    ev::ActualParameters actuals = convertActuals(formals, given, opts);

    mlir::FailureOr<std::shared_ptr<ev::ObjectValue>> result = failure();
    std::vector<DiagnosticRecord> records;
    {
      py::gil_scoped_release release;
      std::lock_guard<std::mutex> lock(state->mutex);
      DiagnosticCollector collector(*state->context);
      result = ev::Evaluator(*state->module, opts)
                   .instantiate(className, actuals.values, actuals.bytes);
      records = std::move(collector.records);
    }
    // What a signal handler raised, such as KeyboardInterrupt.
    if (failed(result) && PyErr_Occurred())
      throw py::error_already_set();
    if (failed(result))
      raiseError(std::move(records), "cannot instantiate " + className);
    for (const DiagnosticRecord &rec : records)
      if (PyErr_WarnEx(PyExc_RuntimeWarning, rec.str().c_str(), 1) < 0)
        throw py::error_already_set();
    return wrapObject(result->get(), Keeper(*result));
  }

  /// The actual given for each formal parameter, bound as Python binds
  /// arguments; null for a path not given, which is empty by default.
  static std::vector<py::handle>
  bindArguments(const ev::FormalParameters &formals, py::args args,
                py::kwargs kwargs) {
    llvm::StringRef className = formals.getClassName();
    llvm::ArrayRef<ev::FormalParameter> params = formals.getParams();
    if (args.size() > params.size())
      throw py::type_error(className.str() + "() takes " +
                           std::to_string(params.size()) + " parameters but " +
                           std::to_string(args.size()) + " were given");
    std::vector<py::handle> given(params.size());
    for (size_t i = 0; i != args.size(); ++i)
      given[i] = args[i];
    for (auto [key, value] : kwargs) {
      Py_ssize_t size;
      const char *data = PyUnicode_AsUTF8AndSize(key.ptr(), &size);
      if (!data) {
        PyErr_Clear();
        throw py::type_error(className.str() +
                             "() got a parameter name that is not valid "
                             "Unicode");
      }
      llvm::StringRef name(data, size);
      std::optional<size_t> index = formals.lookup(name);
      if (!index) {
        std::vector<llvm::StringRef> names;
        for (const ev::FormalParameter &param : params)
          names.push_back(param.name);
        throw py::type_error(
            className.str() + "() got an unexpected parameter '" + name.str() +
            "'" + tessark::suggestName(name, names, "parameters"));
      }
      if (given[*index])
        throw py::type_error(className.str() +
                             "() got multiple values for parameter '" +
                             name.str() + "'");
      given[*index] = value;
    }
    std::vector<std::string> missing;
    for (auto [param, actual] : llvm::zip(params, given))
      if (!actual && param.type->kind != ev::ParameterType::Kind::BasePath &&
          param.type->kind != ev::ParameterType::Kind::Path)
        missing.push_back("'" + param.name + "' (" + param.type->name + ")");
    if (!missing.empty())
      throw py::type_error(className.str() + "() missing " +
                           std::to_string(missing.size()) + " parameter" +
                           (missing.size() == 1 ? "" : "s") + ": " +
                           llvm::join(missing, ", "));
    return given;
  }

  std::shared_ptr<ModelState> state;
  py::object classes;
  ev::EvaluatorOptions options;
};

} // namespace

//===----------------------------------------------------------------------===//
// Module
//===----------------------------------------------------------------------===//

static std::string quote(const std::string &text) {
  return py::repr(py::str(text)).cast<std::string>();
}

static std::string stepsRepr(const PathSteps &steps) {
  return py::repr(py::cast(steps)).cast<std::string>();
}

/// The diagnostics an Error carries.
static void defineDiagnostic(py::module_ &m) {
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

/// The signature of a class.
static void defineClassInfo(py::module_ &m) {
  py::class_<ClassInfo>(m, "ClassInfo",
                        "The signature of a class: parameter and field types "
                        "by name, in declared order.")
      .def_readonly("name", &ClassInfo::name)
      .def_property_readonly(
          "params", [](const ClassInfo &info) { return readOnly(info.params); })
      .def_property_readonly(
          "fields", [](const ClassInfo &info) { return readOnly(info.fields); })
      .def_readonly("extern", &ClassInfo::isExtern)
      .def("__repr__", [](const ClassInfo &info) {
        auto signature = [](const py::dict &entries) {
          std::vector<std::string> parts;
          for (auto [name, type] : entries)
            parts.push_back(name.cast<std::string>() + ": " +
                            type.cast<std::string>());
          return "(" + llvm::join(parts, ", ") + ")";
        };
        return "<ClassInfo " + std::string(info.isExtern ? "extern " : "") +
               info.name + signature(info.params) + " -> " +
               signature(info.fields) + ">";
      });
}

/// Paths and base paths.
static void definePaths(py::module_ &m) {
  py::class_<Path>(m, "Path",
                   "A path to a hardware component; str() is the path.")
      .def_property_readonly(
          "kind", [](const Path &path) { return path.kind; },
          "The target kind keyword, or None for the empty path.")
      .def_readonly("frozen", &Path::frozen)
      .def_readonly("steps", &Path::steps)
      .def_readonly("module", &Path::module)
      .def_readonly("ref", &Path::ref)
      .def_readonly("field", &Path::field)
      .def("__str__", [](const Path &path) { return path.text; })
      .def("__repr__",
           [](const Path &path) {
             return "Path(" + (path.kind ? quote(*path.kind) : "None") + ", " +
                    quote(path.text) + ")";
           })
      .def(
          "__eq__", [](const Path &a, const Path &b) { return a == b; },
          py::is_operator())
      .def("__hash__", [](const Path &path) {
        return py::hash(py::make_tuple(path.kind, path.text));
      });

  py::class_<BasePath>(m, "BasePath",
                       "The instance steps a path starts from; str() is the "
                       "base path.")
      .def_property_readonly(
          "kind", [](const BasePath &) { return py::none(); },
          "Always None: a base path has no target.")
      .def_readonly("frozen", &BasePath::frozen)
      .def_readonly("steps", &BasePath::steps)
      .def("__str__", [](const BasePath &path) { return path.text; })
      .def("__repr__",
           [](const BasePath &path) {
             return "BasePath(" + quote(path.text) + ")";
           })
      .def(
          "__eq__", [](const BasePath &a, const BasePath &b) { return a == b; },
          py::is_operator())
      .def("__hash__",
           [](const BasePath &path) { return py::hash(py::str(path.text)); });
}

/// References to inner symbols and to symbols.
static void defineReferences(py::module_ &m) {
  py::class_<Reference>(m, "Reference",
                        "An inner symbol `name` of module `module`.")
      .def_readonly("module", &Reference::module)
      .def_readonly("name", &Reference::name)
      .def("__str__",
           [](const Reference &ref) {
             return "@" + ref.module + "::@" + ref.name;
           })
      .def("__repr__",
           [](const Reference &ref) {
             return "Reference(" + quote(ref.module) + ", " + quote(ref.name) +
                    ")";
           })
      .def(
          "__eq__",
          [](const Reference &a, const Reference &b) { return a == b; },
          py::is_operator())
      .def("__hash__", [](const Reference &ref) {
        return py::hash(py::make_tuple(ref.module, ref.name));
      });

  py::class_<SymbolRef>(m, "SymbolRef", "A reference to a symbol by name.")
      .def_readonly("name", &SymbolRef::name)
      .def("__str__", [](const SymbolRef &ref) { return "@" + ref.name; })
      .def("__repr__",
           [](const SymbolRef &ref) {
             return "SymbolRef(" + quote(ref.name) + ")";
           })
      .def(
          "__eq__",
          [](const SymbolRef &a, const SymbolRef &b) { return a == b; },
          py::is_operator())
      .def("__hash__",
           [](const SymbolRef &ref) { return py::hash(py::str(ref.name)); });
}

/// Evaluated objects.
static void defineObject(py::module_ &m) {
  py::class_<ObjectRef>(m, "Object",
                        "An evaluated object: its fields are attributes, and "
                        "items by name.")
      .def_property_readonly(
          "class_name",
          [](const ObjectRef &ref) { return ref.object->getClassName().str(); })
      .def_property_readonly("fields", &fieldsOf,
                             "The field values by name, in declared order.")
      .def("__getattr__",
           [](const ObjectRef &ref, const std::string &name) {
             const ev::ValueNode *value = ref.object->getField(name);
             if (!value)
               throw py::attribute_error(
                   "'" + ref.object->getClassName().str() +
                   "' object has no field '" + name + "'");
             return toPython(value, ref.keeper);
           })
      .def("__getitem__",
           [](const ObjectRef &ref, const std::string &name) {
             const ev::ValueNode *value = ref.object->getField(name);
             if (!value)
               throw py::key_error(name);
             return toPython(value, ref.keeper);
           })
      .def("__contains__",
           [](const ObjectRef &ref, const std::string &name) {
             return ref.object->getField(name) != nullptr;
           })
      .def("__dir__",
           [](py::object self) {
             py::list names = py::module_::import("builtins")
                                  .attr("object")
                                  .attr("__dir__")(self);
             const ev::ObjectValue &object = *self.cast<ObjectRef &>().object;
             for (size_t i = 0, e = object.getNumFields(); i != e; ++i)
               names.append(py::str(object.getFieldName(i).str()));
             return names;
           })
      .def("__repr__",
           [](const ObjectRef &ref) {
             return "<Object " + ref.object->getClassName().str() + ">";
           })
      .def(
          "to_json",
          [](const ObjectRef &ref, py::object file,
             unsigned indent) -> py::object {
            ev::JSONWriterOptions options;
            options.indent = indent;
            // The earlier signature, to_json(indent), took it first.
            if (py::isinstance<py::int_>(file) &&
                !py::isinstance<py::bool_>(file)) {
              options.indent = file.cast<unsigned>();
              file = py::none();
            }
            auto write = [&](llvm::raw_ostream &os) {
              return ev::writeJSON(os, *ref.object, options);
            };
            if (file.is_none())
              return writeToString(write);
            return writeToFile(file, write);
          },
          py::arg("file") = py::none(), py::kw_only(), py::arg("indent") = 2,
          "The object graph as JSON, as om-eval writes it: returned as a "
          "str, or streamed to `file` (text or binary) when given.")
      .def(
          "to_dot",
          [](const ObjectRef &ref) {
            return writeToString([&](llvm::raw_ostream &os) {
              return ev::writeDOT(os, *ref.object);
            });
          },
          "The object graph in Graphviz DOT, as om-eval writes it.")
      .def(
          "to_html",
          [](const ObjectRef &ref) {
            return writeToString([&](llvm::raw_ostream &os) {
              return ev::writeHTML(os, *ref.object);
            });
          },
          "The object graph as one interactive HTML page, as om-eval "
          "--format=html writes it.");
}

/// Parsed models.
static void defineModel(py::module_ &m) {
  py::class_<Model>(m, "Model", "A parsed and verified object model.")
      .def_property_readonly(
          "name", [](const Model &model) { return model.state->name; })
      .def_readonly("classes", &Model::classes)
      .def("instantiate", &Model::instantiate, py::arg("class_name"),
           "Evaluates the class `class_name` with the given actual "
           "parameters, by position or by name.")
      .def_property(
          "max_depth",
          [](const Model &model) { return model.options.maxDepth; },
          [](Model &model, unsigned value) { model.options.maxDepth = value; })
      .def_property(
          "max_integer_bits",
          [](const Model &model) { return model.options.maxIntegerBits; },
          [](Model &model, uint64_t value) {
            model.options.maxIntegerBits = value;
          })
      .def_property(
          "max_string_bytes",
          [](const Model &model) { return model.options.maxStringBytes; },
          [](Model &model, uint64_t value) {
            model.options.maxStringBytes = value;
          })
      .def_property(
          "max_total_bytes",
          [](const Model &model) { return model.options.maxTotalBytes; },
          [](Model &model, uint64_t value) {
            model.options.maxTotalBytes = value;
          })
      .def("__repr__", [](const Model &model) {
        return "<Model " + model.state->name + ": " +
               std::to_string(py::len(model.classes)) + " classes>";
      });
}

PYBIND11_MODULE(_tessark_om, m) {
  m.doc() = "Object models: load, inspect and evaluate (extension module).";
  defineDiagnostic(m);
  defineClassInfo(m);
  definePaths(m);
  defineReferences(m);
  defineObject(m);
  defineModel(m);
  m.def("_parse", &Model::parse, py::arg("data"), py::arg("name"),
        py::arg("threads"),
        "Parses and verifies text or bytecode; raises Error on failure.");
  m.def("_link", &Model::link, py::arg("inputs"), py::arg("strict"),
        "Links models and (data, name) pairs; raises Error on failure.");
  m.attr("__version__") = TESSARK_VERSION;
}

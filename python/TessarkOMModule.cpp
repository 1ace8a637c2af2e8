//===- TessarkOMModule.cpp - Python bindings of the evaluator -------------===//
//
// The extension module `tessark_om._tessark_om`. A Model owns an MLIR context
// and a verified module. Evaluated values hold no MLIR state: every Python
// object handed out keeps its evaluation alive and needs nothing else, so
// Python can drop models and objects in any order.
//
//===----------------------------------------------------------------------===//

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Parser/Parser.h"
#include "om/Diagnostics.h"
#include "om/Evaluator.h"
#include "om/InitAllDialects.h"
#include "om/OMOps.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallString.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <chrono>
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

/// A string stream that stops growing when memory runs out, rather than
/// throwing through the LLVM code that writes to it.
class StringOutput : public llvm::raw_ostream {
public:
  explicit StringOutput(std::string &text) : text(text) {}
  ~StringOutput() override { flush(); }

  bool exhausted() const { return outOfMemory; }

private:
  void write_impl(const char *data, size_t size) override {
    position += size;
    if (outOfMemory)
      return;
    try {
      text.append(data, size);
    } catch (const std::bad_alloc &) {
      outOfMemory = true;
      std::string().swap(text);
    }
  }
  uint64_t current_pos() const override { return position; }

  std::string &text;
  uint64_t position = 0;
  bool outOfMemory = false;
};

static std::string
writeToString(llvm::function_ref<llvm::Error(llvm::raw_ostream &)> write) {
  std::string text;
  std::optional<std::string> failure;
  bool exhausted;
  {
    py::gil_scoped_release release;
    StringOutput os(text);
    if (llvm::Error error = write(os))
      failure = llvm::toString(std::move(error));
    os.flush();
    exhausted = os.exhausted();
  }
  if (exhausted)
    throw std::bad_alloc();
  if (failure)
    raiseError({}, *failure);
  return text;
}

//===----------------------------------------------------------------------===//
// Actual parameters
//===----------------------------------------------------------------------===//

static std::string typeString(Type type) { return ev::typeToString(type); }

/// An actual parameter taken from Python, before it becomes a value. Reading
/// Python objects may run Python code, which must not happen while the
/// model's context is in use; building values needs the context. So the
/// first step only reads Python and the second only builds values.
struct Actual {
  enum class Kind { Unknown, Text, Bool, Integer, String, Object, List };
  Kind kind = Kind::Unknown;
  /// The declared type; for Bool, Integer and String under `!om.any`, the
  /// type is implied by the kind.
  Type type;
  std::string name;
  std::string text;
  std::shared_ptr<ev::ValueNode> object;
  std::vector<Actual> elements;
};

static std::string typeName(py::handle value) {
  return py::str(py::type::handle_of(value).attr("__name__"));
}

[[noreturn]] static void badType(const std::string &name, Type type,
                                 const std::string &expected,
                                 py::handle value) {
  throw py::type_error("parameter '" + name + "' (" + typeString(type) +
                       ") expects " + expected + ", got " + typeName(value));
}

static bool isPathType(Type type) {
  return isa<om::BasePathType, om::FrozenBasePathType, om::PathType,
             om::FrozenPathType>(type);
}

static std::string utf8(py::handle value, const std::string &name) {
  Py_ssize_t size;
  const char *data = PyUnicode_AsUTF8AndSize(value.ptr(), &size);
  if (!data) {
    PyErr_Clear();
    throw py::value_error("parameter '" + name + "' is not valid Unicode");
  }
  return std::string(data, size);
}

/// The decimal text of a Python int, at most `maxBits` wide. Uses the
/// methods of `int` itself, which subclasses cannot change.
static std::string decimalText(py::handle value, const std::string &name,
                               uint64_t maxBits) {
  int overflow = 0;
  long long small = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
  if (!overflow) {
    if (small == -1 && PyErr_Occurred())
      throw py::error_already_set();
    return std::to_string(small);
  }
  py::handle intType(reinterpret_cast<PyObject *>(&PyLong_Type));
  auto bits = intType.attr("bit_length")(value).cast<uint64_t>();
  if (bits >= maxBits)
    throw py::value_error(
        "parameter '" + name + "': an integer of " + std::to_string(bits + 1) +
        " bits exceeds the limit of " + std::to_string(maxBits) + " bits");
  // Through hexadecimal: Python limits the length of decimal integer text.
  auto hex = intType.attr("__format__")(value, "x").cast<std::string>();
  llvm::APInt integer(bits + 1, hex, 16);
  llvm::SmallString<64> text;
  integer.toString(text, 10, /*Signed=*/true);
  return std::string(text);
}

static Actual textActual(Type type, std::string name, std::string text) {
  Actual actual;
  actual.kind = Actual::Kind::Text;
  actual.type = type;
  actual.name = std::move(name);
  actual.text = std::move(text);
  return actual;
}

static Actual objectActual(Type type, std::string name, const ObjectRef &ref) {
  Actual actual;
  actual.kind = Actual::Kind::Object;
  actual.type = type;
  actual.name = std::move(name);
  actual.object = std::shared_ptr<ev::ValueNode>(
      ref.keeper, const_cast<ev::ObjectValue *>(ref.object));
  return actual;
}

/// Reads the actual parameter `name` of type `type` from Python, checking
/// its Python type. Needs the GIL; reads types but creates nothing in the
/// context.
static Actual readActual(py::handle value, Type type, const std::string &name,
                         const ev::EvaluatorOptions &options) {
  PyObject *object = value.ptr();
  if (value.is_none()) {
    Actual actual;
    actual.type = type;
    actual.name = name;
    return actual;
  }

  if (isa<om::AnyType>(type)) {
    if (py::isinstance<ObjectRef>(value))
      return objectActual(type, name, value.cast<const ObjectRef &>());
    Actual actual;
    if (PyBool_Check(object)) {
      actual = textActual(type, name, object == Py_True ? "true" : "false");
      actual.kind = Actual::Kind::Bool;
    } else if (PyLong_Check(object)) {
      actual = textActual(type, name,
                          decimalText(value, name, options.maxIntegerBits));
      actual.kind = Actual::Kind::Integer;
    } else if (PyUnicode_Check(object)) {
      actual = textActual(type, name, utf8(value, name));
      actual.kind = Actual::Kind::String;
    } else {
      badType(name, type, "an Object, int, bool, str or None", value);
    }
    return actual;
  }

  if (auto classType = dyn_cast<om::ClassType>(type)) {
    if (!py::isinstance<ObjectRef>(value))
      badType(name, type, "an Object", value);
    const auto &ref = value.cast<const ObjectRef &>();
    if (ref.object->getClassName() != classType.getClassName().getValue())
      throw py::type_error("parameter '" + name + "' (" + typeString(type) +
                           ") expects an object of class " +
                           classType.getClassName().getValue().str() +
                           ", got one of class " +
                           ref.object->getClassName().str());
    return objectActual(type, name, ref);
  }

  if (isa<om::OMIntegerType, IntegerType>(type)) {
    if (type.isSignlessInteger(1)) {
      if (!PyBool_Check(object))
        badType(name, type, "a bool", value);
      return textActual(type, name, object == Py_True ? "true" : "false");
    }
    if (!PyLong_Check(object) || PyBool_Check(object))
      badType(name, type, "an int", value);
    return textActual(type, name,
                      decimalText(value, name, options.maxIntegerBits));
  }

  if (isa<om::StringType>(type)) {
    if (!PyUnicode_Check(object))
      badType(name, type, "a str", value);
    return textActual(type, name, utf8(value, name));
  }

  if (isa<om::BasePathType, om::FrozenBasePathType>(type)) {
    if (py::isinstance<BasePath>(value))
      return textActual(type, name, value.cast<const BasePath &>().text);
    if (!PyUnicode_Check(object))
      badType(name, type, "a base path string", value);
    return textActual(type, name, utf8(value, name));
  }

  if (isa<om::PathType, om::FrozenPathType>(type)) {
    if (py::isinstance<Path>(value)) {
      const auto &path = value.cast<const Path &>();
      return textActual(type, name,
                        path.kind ? *path.kind + " " + path.text : "");
    }
    if (!PyUnicode_Check(object))
      badType(name, type, "a path string (KIND PATH)", value);
    return textActual(type, name, utf8(value, name));
  }

  if (isa<om::SymbolRefType>(type)) {
    if (py::isinstance<SymbolRef>(value))
      return textActual(type, name, value.cast<const SymbolRef &>().name);
    if (!PyUnicode_Check(object))
      badType(name, type, "a symbol name", value);
    return textActual(type, name, utf8(value, name));
  }

  if (isa<om::ReferenceType>(type)) {
    if (py::isinstance<Reference>(value)) {
      const auto &ref = value.cast<const Reference &>();
      return textActual(type, name, "@" + ref.module + "::@" + ref.name);
    }
    if (!PyUnicode_Check(object))
      badType(name, type, "a reference string (@Module::@name)", value);
    return textActual(type, name, utf8(value, name));
  }

  if (auto listType = dyn_cast<om::ListType>(type)) {
    if (!PyList_Check(object) && !PyTuple_Check(object))
      badType(name, type, "a list", value);
    // Reads the items directly, so that no Python code runs in between.
    Actual actual;
    actual.kind = Actual::Kind::List;
    actual.type = type;
    actual.name = name;
    auto items = py::reinterpret_borrow<py::object>(value);
    for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(items.ptr()); ++i)
      actual.elements.push_back(readActual(
          PySequence_Fast_GET_ITEM(items.ptr(), i), listType.getElementType(),
          name + "[" + std::to_string(i) + "]", options));
    return actual;
  }

  throw py::type_error("parameter '" + name + "' (" + typeString(type) +
                       ") cannot be given from Python; pass None for unknown");
}

/// Keeps `value` alive with `owner` unless `owner` owns it already.
static ev::ValueNode *adopt(ev::ValueOwner &owner,
                            const std::shared_ptr<ev::ValueNode> &value) {
  std::shared_ptr<ev::ValueOwner> self = owner.shared_from_this();
  if (value.owner_before(self) || self.owner_before(value))
    owner.retain(value);
  return value.get();
}

/// Builds the value of `actual`, reading text as om-eval reads `--param`.
/// Needs the model's context, not the GIL. On failure returns null and sets
/// `error`.
static std::shared_ptr<ev::ValueNode>
buildActual(const Actual &actual, ev::ValueOwner &owner, std::string &error) {
  MLIRContext *context = actual.type.getContext();
  Type type = actual.type;
  switch (actual.kind) {
  case Actual::Kind::Unknown:
    return owner.share<ev::ValueNode>(owner.createUnknown(typeString(type)));
  case Actual::Kind::Object:
    return actual.object;
  case Actual::Kind::List: {
    std::vector<ev::ValueNode *> elements;
    for (const Actual &element : actual.elements) {
      std::shared_ptr<ev::ValueNode> value = buildActual(element, owner, error);
      if (!value)
        return nullptr;
      elements.push_back(adopt(owner, value));
    }
    Type elementType = cast<om::ListType>(type).getElementType();
    return owner.share<ev::ValueNode>(
        owner.createList(typeString(elementType), std::move(elements)));
  }
  case Actual::Kind::Bool:
    type = IntegerType::get(context, 1);
    break;
  case Actual::Kind::Integer:
    type = om::OMIntegerType::get(context);
    break;
  case Actual::Kind::String:
    type = om::StringType::get(context);
    break;
  case Actual::Kind::Text:
    break;
  }
  auto value = ev::parseValue(type, actual.text);
  if (!value) {
    error =
        "parameter '" + actual.name + "': " + llvm::toString(value.takeError());
    return nullptr;
  }
  return std::move(*value);
}

//===----------------------------------------------------------------------===//
// Models
//===----------------------------------------------------------------------===//

struct ClassSignature {
  std::vector<std::string> paramNames;
  std::vector<Type> paramTypes;
};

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
  /// The formal parameters of each class, read once so that binding actual
  /// parameters needs no lookup in the context.
  llvm::StringMap<ClassSignature> signatures;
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

  /// Parses `data`, text or bytecode, and verifies it.
  static Model parse(std::string_view data, const std::string &name) {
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
      DialectRegistry registry;
      tessark::registerAllDialects(registry);
      // Single-threaded: diagnostics come in a deterministic order and a
      // model costs no thread pool.
      state->context = std::make_unique<MLIRContext>(
          registry, MLIRContext::Threading::DISABLED);
      // As om-eval: diagnostics carry their locations, not the IR.
      state->context->printOpOnDiagnostic(false);
      DiagnosticCollector collector(*state->context);
      llvm::SourceMgr sourceMgr;
      sourceMgr.AddNewSourceBuffer(std::move(buffer), llvm::SMLoc());
      state->module = parseSourceFile<ModuleOp>(
          sourceMgr, ParserConfig(state->context.get()));
      records = std::move(collector.records);
      if (state->module) {
        classes = ev::Evaluator(*state->module).getClasses();
        for (auto cls : state->module->getOps<om::ClassLike>()) {
          ClassSignature &signature = state->signatures[cls.getSymName()];
          for (auto [param, arg] : llvm::zip(
                   cls.getFormalParamNames().getAsValueRange<StringAttr>(),
                   cls.getBodyBlock()->getArguments())) {
            signature.paramNames.push_back(param.str());
            signature.paramTypes.push_back(arg.getType());
          }
        }
      }
    }
    if (!state->module)
      raiseError(std::move(records), "cannot parse " + name);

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

  py::object instantiate(const std::string &className, py::args args,
                         py::kwargs kwargs) {
    ModelState &st = *state;
    // A copy: another thread may set the limits while this one evaluates.
    ev::EvaluatorOptions opts = options;
    if (onMainThread())
      opts.cancelRequested = signalCheck();
    auto it = st.signatures.find(className);
    if (it == st.signatures.end())
      throw py::value_error(unknownClass(className));
    const ClassSignature &signature = it->second;
    const std::vector<std::string> &formals = signature.paramNames;

    // Bind the actuals to the formal parameters as Python binds arguments.
    if (args.size() > formals.size())
      throw py::type_error(className + "() takes " +
                           std::to_string(formals.size()) + " parameters but " +
                           std::to_string(args.size()) + " were given");
    std::vector<py::handle> given(formals.size());
    for (size_t i = 0; i != args.size(); ++i)
      given[i] = args[i];
    for (auto [key, value] : kwargs) {
      auto keyName = key.cast<std::string>();
      auto formal = llvm::find(formals, keyName);
      if (formal == formals.end())
        throw py::type_error(
            className + "() got an unexpected parameter '" + keyName + "'" +
            tessark::suggestName(
                keyName,
                std::vector<llvm::StringRef>(formals.begin(), formals.end()),
                "parameters"));
      size_t index = formal - formals.begin();
      if (given[index])
        throw py::type_error(className +
                             "() got multiple values for parameter '" +
                             keyName + "'");
      given[index] = value;
    }
    std::vector<Actual> actuals;
    std::vector<std::string> missing;
    for (size_t i = 0; i != formals.size(); ++i) {
      Type type = signature.paramTypes[i];
      if (given[i])
        actuals.push_back(readActual(given[i], type, formals[i], opts));
      else if (isPathType(type))
        // Path parameters default to the empty path, as in om-eval.
        actuals.push_back(textActual(type, formals[i], ""));
      else
        missing.push_back("'" + formals[i] + "' (" + typeString(type) + ")");
    }
    if (!missing.empty())
      throw py::type_error(className + "() missing " +
                           std::to_string(missing.size()) + " parameter" +
                           (missing.size() == 1 ? "" : "s") + ": " +
                           llvm::join(missing, ", "));

    mlir::FailureOr<std::shared_ptr<ev::ObjectValue>> result = failure();
    std::vector<DiagnosticRecord> records;
    std::string paramError;
    {
      py::gil_scoped_release release;
      std::lock_guard<std::mutex> lock(st.mutex);
      std::shared_ptr<ev::ValueOwner> owner = ev::ValueOwner::create();
      std::vector<std::shared_ptr<ev::ValueNode>> values;
      for (const Actual &actual : actuals) {
        values.push_back(buildActual(actual, *owner, paramError));
        if (!values.back())
          break;
      }
      if (paramError.empty()) {
        DiagnosticCollector collector(*st.context);
        result = ev::Evaluator(*st.module, opts).instantiate(className, values);
        records = std::move(collector.records);
      }
    }
    if (!paramError.empty())
      throw py::value_error(paramError);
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
          [](const ObjectRef &ref, unsigned indent) {
            ev::JSONWriterOptions options;
            options.indent = indent;
            return writeToString([&](llvm::raw_ostream &os) {
              return ev::writeJSON(os, *ref.object, options);
            });
          },
          py::arg("indent") = 2,
          "The object graph as JSON, as om-eval writes it.")
      .def(
          "to_dot",
          [](const ObjectRef &ref) {
            return writeToString([&](llvm::raw_ostream &os) {
              return ev::writeDOT(os, *ref.object);
            });
          },
          "The object graph in Graphviz DOT, as om-eval writes it.");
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
        "Parses and verifies text or bytecode; raises Error on failure.");
}

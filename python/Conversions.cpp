//===- Conversions.cpp - Values between the evaluator and Python ----------===//
//
//===----------------------------------------------------------------------===//

#include "Conversions.h"
#include "Diagnostics.h"
#include "Objects.h"

#include "llvm/ADT/SmallString.h"
#include "llvm/Support/Endian.h"
#include "llvm/Support/JSON.h"

#include <pybind11/stl.h>

using namespace mlir;
using namespace tessark;
using namespace tessark::python;

//===----------------------------------------------------------------------===//
// Evaluated values to Python
//===----------------------------------------------------------------------===//

static PathSteps copySteps(llvm::ArrayRef<ev::PathStep> steps) {
  PathSteps result;
  // The evaluator's step type is turned into the module and instance pairs of PathSteps, in the
  // same order; toSteps does the reverse for values coming back from Python.
  for (const ev::PathStep &step : steps)
    result.emplace_back(step.module, step.instance);
  return result;
}

// Chooses the route by the bits the value needs, not by its declared width, so a 128-bit integer
// holding 5 still takes the 64-bit route. Wider values go through hexadecimal text.
static py::object integerToPython(const llvm::APSInt &value) {
  // The signed count includes the sign bit and the unsigned one does not. Unsigned 2^64 - 1 has 64
  // active bits and fits PyLong_FromUnsignedLongLong, while signed 2^63 needs 65 bits and goes
  // through text.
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
  // A signed negative value is written with a leading minus and no 0x prefix, which
  // PyLong_FromString accepts in base 16: -2^64 becomes a minus, a 1 and sixteen zeros.
  value.toString(hex, 16);
  PyObject *result = PyLong_FromString(hex.c_str(), nullptr, 16);
  if (!result)
    throw py::error_already_set();
  // PyLong_FromString returns a new reference. Stealing hands that one reference to the
  // py::object, whereas borrowing would add a second and leak the integer.
  return py::reinterpret_steal<py::object>(result);
}

// Converts a value that is not a list. An object is not unpacked here: wrapObject receives its
// pointer together with keeper.
static py::object scalarToPython(const ev::ValueNode *value,
                                 const Keeper &keeper) {
  using Kind = ev::ValueNode::Kind;
  // A null node and an Unknown value look the same to Python: both are None.
  if (!value)
    return py::none();
  switch (value->getKind()) {
  case Kind::Unknown:
  // toPython handles lists itself before it calls this function, so this case completes the switch
  // and converts no list contents.
  case Kind::List:
    return py::none();
  case Kind::Integer: {
    auto *integer = cast<ev::IntegerValue>(value);
    // Bools are stored as IntegerValue too, so this test must come before the integer conversion,
    // or True would reach Python as an int.
    if (integer->isBool())
      return py::bool_(integer->getBool());
    return integerToPython(integer->getValue());
  }
  case Kind::String: {
    llvm::StringRef text = cast<ev::StringValue>(value)->getValue();
    // Invalid UTF-8 becomes replacement characters instead of raising. The explicit size keeps
    // embedded NUL characters.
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
    // Without a target kind, result.kind stays empty and Python sees None; pathLike passes that
    // empty kind on when the path is given back as a parameter.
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
/// stack, so their depth costs no machine stack; a list value met twice
/// becomes one Python list, so a list shared many times costs its size once.
py::object tessark::python::toPython(const ev::ValueNode *value,
                                     const Keeper &keeper) {
  // A null value also fails this cast and becomes None through scalarToPython.
  auto *root = dyn_cast_or_null<ev::ListValue>(value);
  if (!root)
    return scalarToPython(value, keeper);
  // A list under construction. `next` is the index of the element to convert next, and the frame
  // is finished when it equals the list's size.
  struct Frame {
    const ev::ListValue *list;
    py::list result;
    size_t next;
  };
  // Keyed by node address, so two separate nodes with equal contents still give two Python lists.
  // A shared node gives one Python list in several places, and a change made through one place
  // shows in the others. Entries are added once a list is complete, so a lookup does not return a
  // half-filled one.
  llvm::DenseMap<const ev::ListValue *, py::list> made;
  std::vector<Frame> stack;
  stack.push_back({root, py::list(), 0});
  while (true) {
    // This reference points into the vector, so push_back and pop_back invalidate it and it is
    // taken afresh on each pass. For [[1], 2] the passes push [1], append 1, pop [1] into the
    // root, append 2, then return the root.
    Frame &top = stack.back();
    if (top.next == top.list->getElements().size()) {
      // The result must leave the frame, and top.list must be used as the map key, before pop_back
      // destroys the frame. An empty list gets here on its first pass.
      py::list done = std::move(top.result);
      made[top.list] = done;
      stack.pop_back();
      if (stack.empty())
        return std::move(done);
      stack.back().result.append(std::move(done));
      continue;
    }
    // The index advances before a nested list is pushed, so the parent resumes at the following
    // element once the child has been appended to it.
    const ev::ValueNode *element = top.list->getElements()[top.next++];
    auto *list = dyn_cast_or_null<ev::ListValue>(element);
    if (!list) {
      top.result.append(scalarToPython(element, keeper));
      continue;
    }
    auto it = made.find(list);
    if (it != made.end())
      top.result.append(it->second);
    else
      stack.push_back({list, py::list(), 0});
  }
}

// Valid text is copied unchanged; otherwise invalid sequences are replaced. Python decodes error
// messages and pybind11 strings strictly, so raw invalid bytes would raise a decoding error in
// place of the intended result.
std::string tessark::python::toUTF8(llvm::StringRef text) {
  return llvm::json::isUTF8(text) ? text.str() : llvm::json::fixUTF8(text);
}

// The proxy is a view and not a copy: it rejects item assignment, but changes made through another
// reference to `dict` still show in it.
py::object tessark::python::readOnly(py::dict dict) {
  return py::module_::import("types").attr("MappingProxyType")(dict);
}

//===----------------------------------------------------------------------===//
// Python values to actual parameters
//===----------------------------------------------------------------------===//

namespace {

/// Converts Python values into actual parameters through the library's
/// parameter layer. Reads Python objects only through C API calls that run
/// no Python code, so nothing can change them meanwhile, and needs no MLIR
/// context: it runs with the GIL and without the model's lock. A Python type
/// that does not fit is a TypeError; a value the layer refuses returns null
/// with its diagnostic recorded by the builder's sink.
class PythonParameters {
public:
  explicit PythonParameters(ev::ParameterBuilder &builder) : builder(builder) {}

  ev::ValueNode *convert(py::handle value, const ev::ValueType &type);

private:
  using Kind = ev::ValueType::Kind;

  // Must stay noreturn: callers such as `any` end with this call and have no return after it.
  [[noreturn]] void badType(const ev::ValueType &type,
                            const std::string &expected, py::handle value);
  std::string utf8(py::handle value);
  ev::ValueNode *integer(py::handle value, const ev::ValueType &type);
  ev::ValueNode *list(py::handle value, const ev::ValueType &type);
  ev::ValueNode *object(py::handle value, const ev::ValueType &type);
  ev::ValueNode *any(py::handle value, const ev::ValueType &type);
  ev::ValueNode *pathLike(py::handle value, const ev::ValueType &type);

  // Held by reference, so the builder must outlive the converter. It also supplies the parameter
  // name used in the error messages.
  ev::ParameterBuilder &builder;
};

void PythonParameters::badType(const ev::ValueType &type,
                               const std::string &expected, py::handle value) {
  throw py::type_error("parameter '" + builder.getPositionName() + "' (" +
                       type.getName().str() + ") expects " + expected +
                       ", got " + _PyType_Name(Py_TYPE(value.ptr())));
}

// The caller must have checked that `value` is a str. A lone surrogate such as U+D800 has no UTF-8
// form, so Python's own error is cleared and replaced with a ValueError that names the parameter.
std::string PythonParameters::utf8(py::handle value) {
  Py_ssize_t size;
  const char *data = PyUnicode_AsUTF8AndSize(value.ptr(), &size);
  if (!data) {
    PyErr_Clear();
    throw py::value_error("parameter '" + builder.getPositionName() +
                          "' is not valid Unicode");
  }
  // The buffer belongs to the Python string, so the text is copied out, by size, which keeps
  // embedded NUL characters.
  return std::string(data, size);
}

/// Reads the int `value` as it is, without calling methods that a subclass
/// could override.
ev::ValueNode *PythonParameters::integer(py::handle value,
                                         const ev::ValueType &type) {
  // Out-of-range values set this flag to 1 or -1 without raising an exception, which sends them to
  // the byte-wise copy below.
  int overflow = 0;
  long long small = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
  if (!overflow) {
    // -1 is both a valid value and the error return, so the pending exception tells them apart.
    if (small == -1 && PyErr_Occurred())
      throw py::error_already_set();
    return builder.integer(type, llvm::APSInt(llvm::APInt(64, small, true),
                                              /*isUnsigned=*/false));
  }
  // Counts the bits of the magnitude without a sign: 64 for 2^63.
  size_t bits = _PyLong_NumBits(value.ptr());
  if (bits == size_t(-1))
    throw py::error_already_set();
  // Copied exactly, unless wider than any integer can be.
  if (bits >= (size_t(1) << 30)) {
    (void)builder.checkIntegerBits(
        std::max<uint64_t>(bits, builder.getOptions().maxIntegerBits + 1));
    // The width reported above is at least maxIntegerBits + 1, so it exceeds the configured limit
    // even where that limit is larger than the integer's own width. The digits are not copied.
    return nullptr;
  }
  // One bit is added for the sign, then the sum is rounded up to whole words. For 2^63, bits is 64
  // and (64 + 1 + 63) / 64 gives 2 words; in a single word its top bit would read as a sign and
  // give -2^63.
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
  // The bytes were requested in little-endian order, so they are read that way whatever the host's
  // byte order. APInt also takes its least significant word first.
  for (size_t i = 0; i != numWords; ++i)
    words[i] = llvm::support::endian::read64le(bytes.data() + 8 * i);
  // The false marks the value as signed, matching the two's complement bytes requested above, so a
  // negative int keeps its sign.
  return builder.integer(
      type, llvm::APSInt(llvm::APInt(numWords * 64, words), false));
}

// Converts the items recursively through `convert`, so a list type nested in a list type comes
// back here. Lists and tuples are accepted, but other iterables are a TypeError, since iterating
// them could run Python code.
ev::ValueNode *PythonParameters::list(py::handle value,
                                      const ev::ValueType &type) {
  PyObject *items = value.ptr();
  if (!PyList_Check(items) && !PyTuple_Check(items))
    badType(type, "a list", value);
  // The items directly, so that no Python code runs in between.
  Py_ssize_t size = PySequence_Fast_GET_SIZE(items);
  std::vector<ev::ValueNode *> elements;
  elements.reserve(size);
  for (Py_ssize_t i = 0; i < size; ++i) {
    // Lives for one iteration, so an error raised while converting this item is reported with the
    // builder positioned at index i.
    ev::ParameterBuilder::ElementScope scope(builder, i);
    ev::ValueNode *element =
        convert(PySequence_Fast_GET_ITEM(items, i), *type.getElement());
    // Stops at the first refused item and passes the null up; later items are not looked at.
    if (!element)
      return nullptr;
    elements.push_back(element);
  }
  return builder.list(type, std::move(elements));
}

// Callers must have checked that `value` is an ObjectRef. The class name is compared only for an
// Object type; when `any` calls this, the type is Any and objects of different classes are
// accepted.
ev::ValueNode *PythonParameters::object(py::handle value,
                                        const ev::ValueType &type) {
  const auto &ref = value.cast<const ObjectRef &>();
  if (type.getKind() == Kind::Object &&
      ref.object->getClassName() != type.getClassName())
    throw py::type_error("parameter '" + builder.getPositionName() + "' (" +
                         type.getName().str() +
                         ") expects an object of class " +
                         type.getClassName().str() + ", got one of class " +
                         toUTF8(ref.object->getClassName()));
  // The shared_ptr points at the object but shares ownership with the keeper, so what the keeper
  // owns stays alive even if the Python wrapper is released.
  return builder.object(
      type, std::shared_ptr<const ev::ObjectValue>(ref.keeper, ref.object));
}

ev::ValueNode *PythonParameters::any(py::handle value,
                                     const ev::ValueType &type) {
  PyObject *object = value.ptr();
  if (isInstance<ObjectRef>(value))
    return this->object(value, type);
  // Python's bool is a subclass of int, so it must be tested before PyLong_Check, or True would
  // become the integer 1.
  if (PyBool_Check(object))
    return builder.boolean(type, object == Py_True);
  if (PyLong_Check(object))
    return integer(value, type);
  if (PyUnicode_Check(object))
    return builder.string(type, utf8(value));
  // Lists and path objects end here too. None is in the message because `convert` accepts it
  // before calling this method.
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
                                          const ev::ValueType &type) {
  // Only the steps are handed over; the text and the frozen flag of the Python object are not
  // used.
  if (type.getKind() == Kind::BasePath && isInstance<BasePath>(value))
    return builder.basePath(type,
                            toSteps(value.cast<const BasePath &>().steps));
  if (type.getKind() == Kind::Path && isInstance<Path>(value)) {
    const auto &path = value.cast<const Path &>();
    std::optional<om::TargetKind> kind;
    // The kind is kept as keyword text in Python and must be turned back into the enum.
    if (path.kind)
      kind = om::symbolizeTargetKind(*path.kind);
    return builder.path(type, kind, toSteps(path.steps), path.module, path.ref,
                        path.field);
  }
  if (type.getKind() == Kind::Reference && isInstance<Reference>(value)) {
    const auto &ref = value.cast<const Reference &>();
    return builder.reference(type, ref.module, ref.name);
  }
  if (type.getKind() == Kind::SymbolRef && isInstance<SymbolRef>(value))
    return builder.symbol(type, value.cast<const SymbolRef &>().name);
  // Reached by strings and by objects of the wrong class, so a Path given for a base path
  // parameter is a TypeError even though it has steps.
  if (!PyUnicode_Check(value.ptr())) {
    // Indexed by the distance of the kind from BasePath, so the entries must follow the enum order
    // BasePath, Path, Reference, SymbolRef with nothing in between. A Reference gives index 2, the
    // reference string.
    static const char *const expected[] = {
        "a base path string", "a path string (KIND PATH)",
        "a reference string (@Module::@name)", "a symbol name"};
    badType(type, expected[int(type.getKind()) - int(Kind::BasePath)], value);
  }
  return builder.fromText(type, utf8(value));
}

// Dispatches on the declared type, not the Python type, so an int is not accepted for a Bool or a
// str for an Integer. Returns null when the builder refused the value and throws when the Python
// type does not fit.
ev::ValueNode *PythonParameters::convert(py::handle value,
                                         const ev::ValueType &type) {
  PyObject *object = value.ptr();
  // Tested before the kind, so None is accepted for every type, for items inside lists, and for
  // the kinds that have no other Python form.
  if (value.is_none())
    return builder.unknown(type);
  switch (type.getKind()) {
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
    // PyLong_Check is also true for bools, so they are excluded by hand; True is not taken as 1.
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
  // Reached for Kind::Other, the one case that breaks out of the switch.
  throw py::type_error("parameter '" + builder.getPositionName() + "' (" +
                       type.getName().str() +
                       ") cannot be given from Python; pass None for unknown");
}

} // namespace

// Entry i of `given` belongs to formal parameter i, so `given` must not be longer than the
// formals. A wrong Python type leaves as the converter's TypeError; a refusal by the builder
// becomes a ValueError, or a MemoryError when a size limit was exceeded.
ev::ActualParameters
tessark::python::convertActuals(const ev::FormalParameters &formals,
                                llvm::ArrayRef<py::handle> given,
                                const ev::EvaluatorOptions &options) {
  // Declared before the builder because the diagnostic sink captures it by reference.
  std::vector<DiagnosticRecord> records;
  ev::ParameterBuilder builder(
      formals, options, formals.getLoc(),
      [&](Diagnostic &diag) { record(diag, records); });
  PythonParameters converter(builder);
  bool converted = true;
  for (size_t i = 0; i != given.size() && converted; ++i) {
    // A null handle means the parameter was not given, unlike None, which sets it to unknown. It
    // is left unset for builder.finish to deal with.
    if (!given[i])
      continue;
    // Opened before the conversion because the converter's error messages take the parameter name
    // from the builder's position.
    ev::ParameterBuilder::ParamScope scope(builder, i);
    ev::ValueNode *value =
        converter.convert(given[i], *formals.getParams()[i].type);
    converted = value != nullptr;
    if (converted)
      builder.set(i, value);
  }
  // Starts as a failure, so a refused value skips finish and goes straight to the error report. A
  // failure of finish itself takes the same path.
  FailureOr<ev::ActualParameters> actuals = failure();
  if (converted)
    actuals = builder.finish(/*allowUnknown=*/false);
  if (succeeded(actuals))
    return std::move(*actuals);
  // Later records are dropped: the exception carries the first message, or a general one if
  // nothing was recorded.
  std::string message =
      records.empty() ? "invalid parameters" : records.front().message;
  if (builder.exceededSizeLimit()) {
    // Sets the Python error by hand so that the MemoryError carries the message; error_already_set
    // then picks up the pending error.
    PyErr_SetString(PyExc_MemoryError, message.c_str());
    throw py::error_already_set();
  }
  throw py::value_error(message);
}

//===----------------------------------------------------------------------===//
// Value types
//===----------------------------------------------------------------------===//

static std::string quote(const std::string &text) {
  // Uses Python's own repr, so quotes and control characters are escaped as Python would: a
  // newline appears as \n.
  return py::repr(py::str(text)).cast<std::string>();
}

// The attributes are read-only, which keeps the hash of a path stable while it is in a set or
// dict. is_operator makes a comparison with an unrelated type return NotImplemented, so == gives
// False instead of raising a TypeError.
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
      .def("__hash__",
           [](const Path &path) {
             // pybind11 makes a class with __eq__ but no __hash__ unhashable. Paths that differ in
             // other fields may share a hash, but paths that compare equal must agree on kind and
             // text.
             return py::hash(py::make_tuple(path.kind, path.text));
           })
      .def(py::pickle(
          [](const Path &path) {
            // The order here must match the indices read below. Changing it also makes existing
            // pickles unreadable or wrongly assigned.
            return py::make_tuple(path.kind, path.text, path.frozen, path.steps,
                                  path.module, path.ref, path.field);
          },
          [](const py::tuple &state) {
            // Values are passed by position, so this order must also follow the members of Path. A
            // state entry of the wrong type raises a cast error.
            return Path{state[0].cast<std::optional<std::string>>(),
                        state[1].cast<std::string>(),
                        state[2].cast<bool>(),
                        state[3].cast<PathSteps>(),
                        state[4].cast<std::string>(),
                        state[5].cast<std::string>(),
                        state[6].cast<std::string>()};
          }));

  // Has a `kind` like Path does, so code that handles both classes can read it without checking
  // the class first.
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
           [](const BasePath &path) { return py::hash(py::str(path.text)); })
      .def(py::pickle(
          [](const BasePath &path) {
            // There is no kind in this state, so its indices differ from those of Path: text is 0
            // here and 1 there.
            return py::make_tuple(path.text, path.frozen, path.steps);
          },
          [](const py::tuple &state) {
            return BasePath{state[0].cast<std::string>(), state[1].cast<bool>(),
                            state[2].cast<PathSteps>()};
          }));
}

static void defineReferences(py::module_ &m) {
  py::class_<Reference>(m, "Reference",
                        "An inner symbol `name` of module `module`.")
      .def_readonly("module", &Reference::module)
      .def_readonly("name", &Reference::name)
      .def("__str__",
           [](const Reference &ref) {
             // Module Foo and name bar give @Foo::@bar, the form pathLike names for a reference
             // given as a string.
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
      .def("__hash__",
           [](const Reference &ref) {
             // Hashing the pair keeps the two parts apart, so swapping module and name normally
             // gives a different hash.
             return py::hash(py::make_tuple(ref.module, ref.name));
           })
      .def(py::pickle(
          [](const Reference &ref) {
            return py::make_tuple(ref.module, ref.name);
          },
          [](const py::tuple &state) {
            return Reference{state[0].cast<std::string>(),
                             state[1].cast<std::string>()};
          }));

  // The @ is added by str() alone; the name attribute, the hash, the repr and the pickled state
  // use the bare name.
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
           [](const SymbolRef &ref) { return py::hash(py::str(ref.name)); })
      .def(py::pickle(
          [](const SymbolRef &ref) { return py::make_tuple(ref.name); },
          [](const py::tuple &state) {
            // The state is a tuple of one, so the name is still read by index.
            return SymbolRef{state[0].cast<std::string>()};
          }));
}

// Must run before values are converted: py::cast in scalarToPython fails for a class that has not
// been registered with pybind11.
void tessark::python::populateValues(py::module_ &m) {
  definePaths(m);
  defineReferences(m);
}

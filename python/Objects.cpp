//===- Objects.cpp - Evaluated objects in Python --------------------------===//
//
// An `Object` is a read-only mapping of field names to values, in declared
// order, whose fields are attributes too. Two objects are equal when their
// graphs are: the same class names and fields, lists element by element,
// scalars by value. The comparison and the conversions below run on explicit
// stacks and visit each pair of values (or value) once, so neither a deep
// graph nor a list shared many times costs machine stack or exponential time.
//
//===----------------------------------------------------------------------===//

#include "Objects.h"
#include "OutputStreams.h"

#include "om/Diagnostics.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/Support/JSON.h"

#include <pybind11/stl.h>

#include <deque>

using namespace tessark::python;
using llvm::cast;

using Kind = ev::ValueNode::Kind;

//===----------------------------------------------------------------------===//
// Identity and places
//===----------------------------------------------------------------------===//

/// The live Python object of each evaluated object, borrowed: an entry goes
/// when its Python object dies. Used with the GIL held. Never destroyed, as
/// objects may die during interpreter shutdown.
static llvm::DenseMap<const ev::ObjectValue *, PyObject *> &objectCache() {
  // The key is an address, which is reliable only while the object lives. Each wrapper keeps its
  // evaluation alive and removes its entry when it dies, so an address cannot be reused by another
  // object while its entry is still here.
  static auto *cache = new llvm::DenseMap<const ev::ObjectValue *, PyObject *>;
  return *cache;
}

// A destructor's body runs before the members are destroyed, so the entry goes while `keeper`
// still holds the evaluation.
ObjectRef::~ObjectRef() { objectCache().erase(object); }

// Gives one evaluated object one Python object for as long as that lives, so reaching an object by
// two paths yields the same thing under `is`. When the wrapper exists already, `keeper` is not
// used: the wrapper has its own.
py::object tessark::python::wrapObject(const ev::ObjectValue *object,
                                       const Keeper &keeper) {
  auto &cache = objectCache();
  auto it = cache.find(object);
  if (it != cache.end())
    return py::reinterpret_borrow<py::object>(it->second);
  py::object wrapper = py::cast(std::make_unique<ObjectRef>(keeper, object));
  // Stored without taking a reference. A counted one would keep the wrapper alive forever, and its
  // entry would never be erased.
  cache[object] = wrapper.ptr();
  return wrapper;
}

// Records for each object reachable from the root its parent object and the step that leads to it.
// `queue` holds the objects whose fields are still to be walked, and `stack` the values under the
// current one, so lists are passed through without ending a level.
void Evaluation::findPlaces() const {
  // Done before anything else, so that the map exists even when the root is null or no object, and
  // `pathOf` does not search again.
  places.emplace();
  auto *rootObject = llvm::dyn_cast_or_null<ev::ObjectValue>(root);
  // Breadth first, so that an object is named by its shortest path, which
  // is where it is created in most models; ties go in field order.
  std::deque<const ev::ObjectValue *> queue;
  if (rootObject) {
    // The null parent marks the root, which is where `pathOf` stops climbing.
    places->try_emplace(rootObject, Place{nullptr, ""});
    queue.push_back(rootObject);
  }
  // A list holds the same objects wherever it is reached: it is walked once.
  llvm::DenseSet<const ev::ListValue *> walkedLists;
  // `step` is the path from the nearest enclosing object, such as `.f` for a field or `.f[2][0]`
  // for an element of a list in a list.
  struct Item {
    const ev::ValueNode *value;
    std::string step;
  };
  std::vector<Item> stack;
  while (!queue.empty()) {
    const ev::ObjectValue *parent = queue.front();
    queue.pop_front();
    // Pushed from last to first, so that the first field is popped first and wins ties. The
    // condition compares before it decrements, so the unsigned index ends cleanly at 0 and an
    // object without fields pushes nothing.
    for (size_t i = parent->getNumFields(); i-- != 0;)
      stack.push_back(
          {parent->getFields()[i], "." + toUTF8(parent->getFieldName(i))});
    while (!stack.empty()) {
      Item item = std::move(stack.back());
      stack.pop_back();
      if (auto *list = llvm::dyn_cast_or_null<ev::ListValue>(item.value)) {
        // Skipping a list seen before also ends the walk when a list contains itself.
        if (!walkedLists.insert(list).second)
          continue;
        llvm::ArrayRef<ev::ValueNode *> elements = list->getElements();
        // A list at `.f` with two elements pushes `.f[1]` and then `.f[0]`, so the elements are
        // handled in index order.
        for (size_t i = elements.size(); i-- != 0;)
          stack.push_back(
              {elements[i], item.step + "[" + std::to_string(i) + "]"});
        continue;
      }
      auto *object = llvm::dyn_cast_or_null<ev::ObjectValue>(item.value);
      // Only the first place found is kept, and the object's own fields wait in the queue. If the
      // root has `a` leading to X and `c` leading to Y, and X has `b` leading to Y, then Y is
      // placed at `.c`: the root's fields are finished before those of X. Null and scalar values
      // are passed over.
      if (object &&
          places->try_emplace(object, Place{parent, std::move(item.step)})
              .second)
        queue.push_back(object);
    }
  }
}

// Climbs from the object to the root through the recorded parents, then joins the steps in
// reverse. The places are computed on the first call only, as many evaluations are never asked for
// a path.
std::string Evaluation::pathOf(const ev::ObjectValue *object) const {
  if (!places)
    findPlaces();
  std::vector<const Place *> chain;
  const ev::ObjectValue *top = object;
  for (auto it = places->find(top); it != places->end();
       it = places->find(top)) {
    chain.push_back(&it->second);
    if (!it->second.parent)
      break;
    top = it->second.parent;
  }
  // The chain is empty when the object was not reached from the root, and ends in a place with a
  // parent when the climb broke off early. Neither gives a path.
  if (chain.empty() || chain.back()->parent)
    return "";
  // `top` is the root here. With class `C` and steps `.a` and `.b[1]` below it, the result is
  // `C.a.b[1]`; the root's own step is empty and adds nothing.
  std::string path = toUTF8(top->getClassName());
  for (const Place *place : llvm::reverse(chain))
    path += place->step;
  return path;
}

//===----------------------------------------------------------------------===//
// Equality and hash
//===----------------------------------------------------------------------===//

/// The integer `value` holds; an `i1` is 0 or 1, as Python's bool.
static llvm::APSInt integerOf(const ev::IntegerValue &value) {
  // Built as unsigned because a signed 1-bit integer would read a set bit as -1, and true would
  // then differ from 1.
  if (value.isBool())
    return llvm::APSInt(llvm::APInt(1, value.getBool()), /*isUnsigned=*/true);
  return value.getValue();
}

/// Whether two names or strings are the same as Python sees them.
static bool sameName(llvm::StringRef a, llvm::StringRef b) {
  // Compares the raw bytes first, which settles the common case without building strings. Names
  // with different invalid bytes can still match once those bytes are replaced.
  return a == b || toUTF8(a) == toUTF8(b);
}

/// Whether the values `a` and `b` are equal, and the graphs under them. A
/// pair met again counts as equal: it is either equal or still under
/// comparison (a cycle).
static bool valuesEqual(const ev::ValueNode *a, const ev::ValueNode *b) {
  using Pair = std::pair<const ev::ValueNode *, const ev::ValueNode *>;
  // Holds pairs of lists and pairs of objects only. Scalars have nothing under them, so comparing
  // one again is cheap.
  llvm::DenseSet<Pair> seen;
  std::vector<Pair> stack{{a, b}};
  while (!stack.empty()) {
    auto [x, y] = stack.back();
    stack.pop_back();
    // One value is equal to itself, graph included, so nothing under it is visited. Two nulls also
    // end here.
    if (x == y)
      continue;
    // From here on both values exist and have the same kind, which the casts in the cases below
    // depend on.
    if (!x || !y || x->getKind() != y->getKind())
      return false;
    switch (x->getKind()) {
    case Kind::Unknown:
      continue;
    case Kind::Integer:
      // Compares by numeric value whatever the widths and signedness, so an 8-bit 1 equals a
      // 32-bit 1 and also an `i1` that is true.
      if (!llvm::APSInt::isSameValue(integerOf(*cast<ev::IntegerValue>(x)),
                                     integerOf(*cast<ev::IntegerValue>(y))))
        return false;
      continue;
    case Kind::String:
      // As Python sees them, bytes that are not UTF-8 replaced.
      if (!sameName(cast<ev::StringValue>(x)->getValue(),
                    cast<ev::StringValue>(y)->getValue()))
        return false;
      continue;
    case Kind::BasePath:
      if (cast<ev::BasePathValue>(x)->getText() !=
          cast<ev::BasePathValue>(y)->getText())
        return false;
      continue;
    case Kind::Path: {
      auto *p = cast<ev::PathValue>(x), *q = cast<ev::PathValue>(y);
      if (p->getTargetKind() != q->getTargetKind() ||
          p->getText() != q->getText())
        return false;
      continue;
    }
    case Kind::Reference: {
      auto *p = cast<ev::ReferenceValue>(x), *q = cast<ev::ReferenceValue>(y);
      if (p->getModule() != q->getModule() || p->getName() != q->getName())
        return false;
      continue;
    }
    case Kind::SymbolRef:
      if (cast<ev::SymbolRefValue>(x)->getName() !=
          cast<ev::SymbolRefValue>(y)->getName())
        return false;
      continue;
    case Kind::List: {
      auto *p = cast<ev::ListValue>(x), *q = cast<ev::ListValue>(y);
      // Checked before the elements are paired, because `llvm::zip` stops at the shorter range and
      // would miss the extra ones.
      if (p->getSize() != q->getSize())
        return false;
      // Keeps shared lists cheap. With 30 lists nested so that each holds the next one twice, 30
      // pairs are expanded instead of about a billion.
      if (!seen.insert({x, y}).second)
        continue;
      for (auto [e, f] : llvm::zip(p->getElements(), q->getElements()))
        stack.push_back({e, f});
      continue;
    }
    case Kind::Object: {
      auto *p = cast<ev::ObjectValue>(x), *q = cast<ev::ObjectValue>(y);
      if (!sameName(p->getClassName(), q->getClassName()) ||
          p->getNumFields() != q->getNumFields())
        return false;
      // Names are compared by position, so objects with the same fields in a different order are
      // not equal.
      for (size_t i = 0, e = p->getNumFields(); i != e; ++i)
        if (!sameName(p->getFieldName(i), q->getFieldName(i)))
          return false;
      // If `a` has a field that is `a` itself, and `b` likewise, the pair (a, b) pushes (a, b)
      // again and is skipped here. Any real difference elsewhere still returns false from its own
      // check.
      if (!seen.insert({x, y}).second)
        continue;
      for (auto [e, f] : llvm::zip(p->getFields(), q->getFields()))
        stack.push_back({e, f});
      continue;
    }
    }
  }
  // Every pair that was queued has been checked and none differed.
  return true;
}

/// Whether `value` is compared by value alone, and hashed.
static bool isScalar(const ev::ValueNode *value) {
  // A null value is not a scalar, so `shallowHash` leaves it out.
  return value && !llvm::isa<ev::ListValue, ev::ObjectValue>(value);
}

/// A hash consistent with `valuesEqual`, of the class and the scalar fields.
static py::int_ shallowHash(const ObjectRef &ref) {
  // Leaves out the values of lists and nested objects, so it needs no walk and cannot loop on a
  // cycle. Objects that differ only there share a hash, which Python allows; what must hold is
  // that equal objects hash alike.
  const ev::ObjectValue &object = *ref.object;
  py::list parts;
  parts.append(py::str(toUTF8(object.getClassName())));
  for (size_t i = 0, e = object.getNumFields(); i != e; ++i) {
    // Converted as `sameName` converts, since names that compare equal must add the same string to
    // the hash.
    parts.append(py::str(toUTF8(object.getFieldName(i))));
    const ev::ValueNode *value = object.getFields()[i];
    // An `i1` that is true can equal an integer 1, and that stays consistent here because Python
    // hashes True and 1 alike.
    if (isScalar(value))
      parts.append(toPython(value, ref.keeper));
  }
  return py::int_(py::hash(py::tuple(parts)));
}

//===----------------------------------------------------------------------===//
// Mapping, repr and errors
//===----------------------------------------------------------------------===//

static std::string className(const ObjectRef &ref) {
  return toUTF8(ref.object->getClassName());
}

/// The value of the field `name`, or null. A name that is not UTF-8 is
/// found by the name Python sees.
static const ev::ValueNode *findField(const ObjectRef &ref,
                                      llvm::StringRef name) {
  const ev::ObjectValue &object = *ref.object;
  if (const ev::ValueNode *value = object.getField(name))
    return value;
  // Reached when no stored name has exactly these bytes. Only names that are not UTF-8 are
  // converted, as the others would have matched above. If two of them read the same in Python, the
  // first in declared order is found.
  for (size_t i = 0, e = object.getNumFields(); i != e; ++i)
    if (!llvm::json::isUTF8(object.getFieldName(i)) &&
        toUTF8(object.getFieldName(i)) == name)
      return object.getFields()[i];
  return nullptr;
}

/// The value of the field `key`, or null when `key` is no field name.
static const ev::ValueNode *lookupField(const ObjectRef &ref, py::handle key) {
  // A key that is not a str is simply absent: `in` gives False and indexing raises KeyError, as
  // with a dict that lacks it.
  if (!PyUnicode_Check(key.ptr()))
    return nullptr;
  Py_ssize_t size;
  const char *data = PyUnicode_AsUTF8AndSize(key.ptr(), &size);
  if (!data) {
    // A string without a UTF-8 form cannot match a field. The error is cleared because returning
    // normally with an exception still set would upset the next Python call.
    PyErr_Clear();
    return nullptr;
  }
  return findField(ref, llvm::StringRef(data, size));
}

[[noreturn]] static void noField(const ObjectRef &ref,
                                 const std::string &name) {
  std::vector<llvm::StringRef> names;
  for (size_t i = 0, e = ref.object->getNumFields(); i != e; ++i)
    names.push_back(ref.object->getFieldName(i));
  // The text is cut at the first " (" below. Where there is none, `find` returns `npos` and
  // `substr` keeps the whole text.
  std::string suggestion = tessark::suggestName(name, names, "fields");
  // The suggestion alone: dir() lists the fields.
  suggestion = toUTF8(suggestion.substr(0, suggestion.find(" (")));
  // It has to be an AttributeError: `hasattr` and `getattr` with a default depend on that type to
  // tell a missing field from a failure.
  throw py::attribute_error("'" + className(ref) + "' object has no field '" +
                            name + "'" + suggestion);
}

[[noreturn]] static void readOnlyAttribute(const ObjectRef &ref,
                                           const std::string &name) {
  throw py::attribute_error("cannot set or delete '" + name + "' of '" +
                            className(ref) + "' object: objects are read-only");
}

[[noreturn]] static void readOnlyItem(const ObjectRef &ref) {
  // A TypeError, unlike the AttributeError for attributes, because that is what Python raises for
  // item assignment on an immutable type.
  throw py::type_error("'" + className(ref) +
                       "' object does not support item assignment or "
                       "deletion: objects are read-only");
}

// Builds a new dict on each access, converting every field. The keeper is passed along so that
// values handed out can keep the evaluation alive.
static py::object fieldsOf(const ObjectRef &ref) {
  py::dict fields;
  const ev::ObjectValue &object = *ref.object;
  for (size_t i = 0, e = object.getNumFields(); i != e; ++i)
    fields[py::str(toUTF8(object.getFieldName(i)))] =
        toPython(object.getFields()[i], ref.keeper);
  return readOnly(fields);
}

static py::list fieldNames(const ObjectRef &ref) {
  py::list names;
  for (size_t i = 0, e = ref.object->getNumFields(); i != e; ++i)
    names.append(py::str(toUTF8(ref.object->getFieldName(i))));
  return names;
}

/// How repr shows a field: scalars as their repr, cut when long; lists and
/// objects in brief.
static std::string briefRepr(const ev::ValueNode *value, const Keeper &keeper) {
  constexpr size_t kMaxScalar = 40;
  // Lists and objects are answered before anything is converted, without looking inside, so the
  // repr of an object that contains itself still ends.
  if (auto *list = llvm::dyn_cast_or_null<ev::ListValue>(value))
    return list->getSize() ? "[...]" : "[]";
  if (auto *object = llvm::dyn_cast_or_null<ev::ObjectValue>(value))
    return "<" + toUTF8(object->getClassName()) + ">";
  if (auto *string = llvm::dyn_cast_or_null<ev::StringValue>(value))
    if (string->getSize() > kMaxScalar)
      return py::repr(toPython(value, keeper))
                 .cast<std::string>()
                 .substr(0, kMaxScalar) +
             "...";
  std::string text = py::repr(toPython(value, keeper)).cast<std::string>();
  // An integer of 50 digits shows its first 40 followed by the three dots.
  if (text.size() > kMaxScalar)
    text = text.substr(0, kMaxScalar) + "...";
  return text;
}

/// `<Class path field=value ...>`, cut near 80 characters.
static std::string objectRepr(const ObjectRef &ref) {
  constexpr size_t kWidth = 80, kMaxPath = 40;
  std::string path = ref.keeper->pathOf(ref.object);
  // The root's path is its class name.
  if (path == className(ref))
    path.clear();
  // The halves are 18 and 19 characters around three dots, 40 in all. A path of 60 keeps its start
  // and its end, and the end is what names the object itself.
  if (path.size() > kMaxPath)
    path = path.substr(0, kMaxPath / 2 - 2) + "..." +
           path.substr(path.size() - (kMaxPath / 2 - 1));
  std::string text = "<" + className(ref);
  if (!path.empty())
    text += " " + path;
  const ev::ObjectValue &object = *ref.object;
  for (size_t i = 0, e = object.getNumFields(); i != e; ++i) {
    std::string field = " " + toUTF8(object.getFieldName(i)) + "=" +
                        briefRepr(object.getFields()[i], ref.keeper);
    // Room for " ...>" unless this is the last field.
    size_t room = i + 1 == e ? 1 : 5;
    // With 60 characters so far and a field of 16 that is not the last, 60 + 16 + 5 = 81 and the
    // repr is cut; as the last field it needs 60 + 16 + 1 = 77 and fits. A field that is added
    // with others to follow leaves at most 75 characters, so the closing " ...>" still ends at 80.
    if (text.size() + field.size() + room > kWidth) {
      text += " ...";
      break;
    }
    text += field;
  }
  return text + ">";
}

//===----------------------------------------------------------------------===//
// to_dict
//===----------------------------------------------------------------------===//

namespace {
/// Converts values to plain Python data: one dict per object and one list
/// per list value, so sharing and cycles carry over.
class PlainData {
public:
  // Converts the graph under `root`. Use a new PlainData for each conversion, since `made` would
  // otherwise hand out containers from the one before.
  py::object convert(const ev::ValueNode *root);

private:
  py::object scalar(const ev::ValueNode *value);
  /// The dict or list of `value`, made empty and queued when new.
  py::object container(const ev::ValueNode *value);

  // The container made for each list or object. An entry is added before its contents are
  // converted, which is how a cycle finds its way back to it.
  llvm::DenseMap<const ev::ValueNode *, py::object> made;
  // Containers made but not yet filled. Each enters once, when it is added to `made`.
  std::vector<const ev::ValueNode *> pending;
};
} // namespace

py::object PlainData::scalar(const ev::ValueNode *value) {
  // A null value is treated as unknown and becomes None.
  switch (value ? value->getKind() : Kind::Unknown) {
  case Kind::Unknown:
    return py::none();
  case Kind::Integer:
  case Kind::String:
    // No keeper is needed, since a Python int or str holds its own data and does not refer to the
    // evaluation.
    return toPython(value, nullptr);
  case Kind::BasePath:
    return py::str(cast<ev::BasePathValue>(value)->getText().str());
  case Kind::Path:
    return py::str(cast<ev::PathValue>(value)->getText().str());
  case Kind::Reference: {
    auto *ref = cast<ev::ReferenceValue>(value);
    // Module `M` and name `N` give `@M::@N`.
    return py::str("@" + ref->getModule().str() + "::@" + ref->getName().str());
  }
  case Kind::SymbolRef:
    return py::str("@" + cast<ev::SymbolRefValue>(value)->getName().str());
  case Kind::List:
  case Kind::Object:
    break;
  }
  return container(value);
}

py::object PlainData::container(const ev::ValueNode *value) {
  // A new entry starts as a null object and is given its dict or list at once. Nothing is inserted
  // in between, so `it` stays valid.
  auto [it, inserted] = made.try_emplace(value);
  if (inserted) {
    if (llvm::isa<ev::ObjectValue>(value))
      it->second = py::dict();
    else
      it->second = py::list();
    // The container is returned still empty. The parent stores a reference to it, and `convert`
    // fills the same container later, so nothing here recurses.
    pending.push_back(value);
  }
  return it->second;
}

// For an object whose field `f` is the object itself, the dict is made and queued first. Filling
// it finds that same dict in `made`, so `d["f"] is d`. A scalar root queues nothing and is
// returned directly.
py::object PlainData::convert(const ev::ValueNode *root) {
  py::object result = scalar(root);
  while (!pending.empty()) {
    const ev::ValueNode *value = pending.back();
    pending.pop_back();
    // Taken as an object of its own and not as a C++ reference into the map: the `scalar` calls
    // below may insert into `made`, and a DenseMap moves its entries when it grows.
    py::object target = made[value];
    if (auto *list = llvm::dyn_cast<ev::ListValue>(value)) {
      // The cast yields another handle on the same list, not a copy, so appending fills what the
      // parents already refer to.
      py::list items = target.cast<py::list>();
      for (const ev::ValueNode *element : list->getElements())
        items.append(scalar(element));
      continue;
    }
    auto *object = cast<ev::ObjectValue>(value);
    py::dict fields = target.cast<py::dict>();
    for (size_t i = 0, e = object->getNumFields(); i != e; ++i)
      fields[py::str(toUTF8(object->getFieldName(i)))] =
          scalar(object->getFields()[i]);
  }
  return result;
}

//===----------------------------------------------------------------------===//
// The Object type
//===----------------------------------------------------------------------===//

static py::object toJSON(const ObjectRef &ref, py::object file, unsigned indent,
                         uint64_t maxOutputBytes) {
  ev::JSONWriterOptions options;
  options.indent = indent;
  options.maxOutputBytes = maxOutputBytes;
  // The earlier signature, to_json(indent), took it first.
  if (py::isinstance<py::int_>(file) && !py::isinstance<py::bool_>(file)) {
    // So `to_json(4)` returns a str indented by 4, and this number wins over the `indent` keyword.
    // A bool is excluded because Python counts it as an int, and True would otherwise be read as
    // an indent of 1.
    options.indent = file.cast<unsigned>();
    file = py::none();
  }
  // One writer serves both targets, so the text is the same either way. It captures locals by
  // reference and must be run before this function returns.
  auto write = [&](llvm::raw_ostream &os) {
    return ev::writeJSON(os, *ref.object, options);
  };
  if (file.is_none())
    return writeToString(write);
  return writeToFile(file, write);
}

void tessark::python::populateObjects(py::module_ &m) {
  // Binds no constructor, so Python code cannot create an Object itself; `wrapObject` makes them.
  // `__hash__` is bound alongside `__eq__` because a type that defines only equality becomes
  // unhashable.
  py::class_<ObjectRef>(m, "Object",
                        "An evaluated object: a read-only mapping of field "
                        "names to values, in declared order, whose fields "
                        "are attributes too.")
      .def_property_readonly("class_name", &className)
      .def_property_readonly("fields", &fieldsOf,
                             "The field values by name, in declared order.")
      .def("__getattr__",
           [](const ObjectRef &ref, const std::string &name) {
             // Python calls `__getattr__` only after normal lookup fails. A field named like a
             // member of this type, such as `to_json`, is therefore hidden as an attribute and is
             // reached with `obj["to_json"]`.
             const ev::ValueNode *value = findField(ref, name);
             if (!value)
               noField(ref, name);
             return toPython(value, ref.keeper);
           })
      .def("__setattr__", [](const ObjectRef &ref, const std::string &name,
                             py::handle) { readOnlyAttribute(ref, name); })
      .def("__delattr__",
           [](const ObjectRef &ref, const std::string &name) {
             readOnlyAttribute(ref, name);
           })
      .def("__getitem__",
           [](const ObjectRef &ref, py::handle key) {
             const ev::ValueNode *value = lookupField(ref, key);
             if (!value) {
               // Sets the key itself as the exception's argument, as a dict does, so the KeyError
               // shows a key of any type unchanged.
               PyErr_SetObject(PyExc_KeyError, key.ptr());
               throw py::error_already_set();
             }
             return toPython(value, ref.keeper);
           })
      .def("__setitem__", [](const ObjectRef &ref, py::handle,
                             py::handle) { readOnlyItem(ref); })
      .def("__delitem__",
           [](const ObjectRef &ref, py::handle) { readOnlyItem(ref); })
      .def("__contains__",
           [](const ObjectRef &ref, py::handle key) {
             return lookupField(ref, key) != nullptr;
           })
      .def("__len__",
           [](const ObjectRef &ref) { return ref.object->getNumFields(); })
      .def("__iter__",
           [](const ObjectRef &ref) { return py::iter(fieldNames(ref)); })
      .def("__dir__",
           [](py::object self) {
             // Starts from what `object` lists, the methods and properties, because defining
             // `__dir__` replaces that list; the field names are then added for completion.
             py::list names = py::module_::import("builtins")
                                  .attr("object")
                                  .attr("__dir__")(self);
             for (py::handle name : fieldNames(self.cast<ObjectRef &>()))
               names.append(name);
             return names;
           })
      .def("__repr__", &objectRepr)
      .def(
          "__eq__",
          [](const ObjectRef &a, py::handle b) -> py::object {
            // NotImplemented lets Python try the other operand and then fall back to identity, so
            // comparing with a number gives False and not an error.
            if (!isInstance<ObjectRef>(b))
              return py::reinterpret_borrow<py::object>(Py_NotImplemented);
            return py::bool_(
                valuesEqual(a.object, b.cast<ObjectRef &>().object));
          },
          py::is_operator())
      .def(
          "__ne__",
          [](const ObjectRef &a, py::handle b) -> py::object {
            // Returned unnegated for the same reason: it is an answer to Python's operator
            // protocol and not a truth value.
            if (!isInstance<ObjectRef>(b))
              return py::reinterpret_borrow<py::object>(Py_NotImplemented);
            return py::bool_(
                !valuesEqual(a.object, b.cast<ObjectRef &>().object));
          },
          py::is_operator())
      .def("__hash__", &shallowHash)
      .def(
          "to_dict",
          [](const ObjectRef &ref) { return PlainData().convert(ref.object); },
          "The object graph as plain data: a dict of fields per object (one "
          "for an object reached twice, so cycles stay cycles), lists, int, "
          "bool, str, None for unknown, and paths and references as their "
          "strings.")
      .def("to_json", &toJSON, py::arg("file") = py::none(), py::kw_only(),
           py::arg("indent") = 2,
           py::arg("max_output_bytes") = ev::kDefaultMaxOutputBytes,
           "The object graph as JSON, as om-eval writes it: returned as a "
           "str, or streamed to `file` (text or binary) when given. Past "
           "`max_output_bytes`, raises Error as om-eval fails.")
      .def(
          "to_dot",
          [](const ObjectRef &ref, uint64_t maxOutputBytes) {
            ev::DOTWriterOptions options;
            options.maxOutputBytes = maxOutputBytes;
            return writeToString([&](llvm::raw_ostream &os) {
              return ev::writeDOT(os, *ref.object, options);
            });
          },
          py::kw_only(),
          py::arg("max_output_bytes") = ev::kDefaultMaxOutputBytes,
          "The object graph in Graphviz DOT, as om-eval writes it.")
      .def(
          "to_html",
          [](const ObjectRef &ref, uint64_t maxOutputBytes) {
            // Where each object was created can be shown because `Model::instantiate` turns on
            // `recordOrigins` for its evaluations.
            ev::HTMLWriterOptions options;
            options.maxOutputBytes = maxOutputBytes;
            return writeToString([&](llvm::raw_ostream &os) {
              return ev::writeHTML(os, *ref.object, options);
            });
          },
          py::kw_only(),
          py::arg("max_output_bytes") = ev::kDefaultMaxOutputBytes,
          "The object graph as one interactive HTML page, as om-eval "
          "--format=html writes it.");
}

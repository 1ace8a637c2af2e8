//===- Objects.cpp - Evaluated objects in Python --------------------------===//
//
//===----------------------------------------------------------------------===//

#include "Objects.h"
#include "OutputStreams.h"

#include "llvm/ADT/DenseMap.h"

using namespace tessark::python;

/// The live Python object of each evaluated object, borrowed: an entry goes
/// when its Python object dies. Used with the GIL held. Never destroyed, as
/// objects may die during interpreter shutdown.
static llvm::DenseMap<const ev::ObjectValue *, PyObject *> &objectCache() {
  static auto *cache = new llvm::DenseMap<const ev::ObjectValue *, PyObject *>;
  return *cache;
}

ObjectRef::~ObjectRef() { objectCache().erase(object); }

py::object tessark::python::wrapObject(const ev::ObjectValue *object,
                                       const Keeper &keeper) {
  auto &cache = objectCache();
  auto it = cache.find(object);
  if (it != cache.end())
    return py::reinterpret_borrow<py::object>(it->second);
  py::object wrapper = py::cast(std::make_unique<ObjectRef>(keeper, object));
  cache[object] = wrapper.ptr();
  return wrapper;
}

static py::object fieldsOf(const ObjectRef &ref) {
  py::dict fields;
  const ev::ObjectValue &object = *ref.object;
  for (size_t i = 0, e = object.getNumFields(); i != e; ++i)
    fields[py::str(object.getFieldName(i).str())] =
        toPython(object.getFields()[i], ref.keeper);
  return readOnly(fields);
}

void tessark::python::populateObjects(py::module_ &m) {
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

//===- Objects.h - Evaluated objects in Python ------------------*- C++ -*-===//
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_PYTHON_OBJECTS_H
#define TESSARK_PYTHON_OBJECTS_H

#include "Conversions.h"

namespace tessark::python {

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

/// The Python object of `object`, which `keeper` keeps alive: the one that
/// lives already, or a new one.
py::object wrapObject(const ev::ObjectValue *object, const Keeper &keeper);

/// Defines `Object`.
void populateObjects(py::module_ &m);

} // namespace tessark::python

#endif // TESSARK_PYTHON_OBJECTS_H

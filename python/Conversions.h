//===- Conversions.h - Values between the evaluator and Python --*- C++ -*-===//
//
// Evaluated values become Python values (`toPython`): integers `int`, `i1`
// `bool`, strings `str`, lists `list`, unknown `None`, objects `Object` and
// paths, references and symbols the small value types below, copied out of
// their evaluation. Python values become actual parameters through the
// library's parameter layer (`convertActuals`).
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_PYTHON_CONVERSIONS_H
#define TESSARK_PYTHON_CONVERSIONS_H

#include "om/Evaluator.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"

#include <pybind11/pybind11.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessark::python {

namespace py = pybind11;
namespace ev = om::evaluator;

/// One evaluation, or one document read back, as Python holds it: keeps its
/// values alive and names its objects by their place under the root.
class Evaluation {
public:
  Evaluation(std::shared_ptr<const void> owner, const ev::ValueNode *root)
      : owner(std::move(owner)), root(root) {}

  /// The path of `object` from the root, such as `Chip.cores[1]`: its
  /// shortest, the first in field order among those. Empty for an object
  /// not reached from an object root.
  std::string pathOf(const ev::ObjectValue *object) const;

private:
  /// How an object is first reached: from `parent` (null for the root)
  /// through `step`, such as `.cores[1]`.
  struct Place {
    const ev::ObjectValue *parent;
    std::string step;
  };
  void findPlaces() const;

  std::shared_ptr<const void> owner;
  const ev::ValueNode *root;
  mutable std::optional<llvm::DenseMap<const ev::ObjectValue *, Place>> places;
};

/// Keeps the values of one evaluation alive.
using Keeper = std::shared_ptr<const Evaluation>;

using PathSteps = std::vector<std::pair<std::string, std::string>>;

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

/// Whether `value` is a `T` of this module. A C-level check: it runs no
/// Python code (as `isinstance` may, through `__class__`).
template <typename T> bool isInstance(py::handle value) {
  auto *type = reinterpret_cast<PyTypeObject *>(py::type::of<T>().ptr());
  return PyObject_TypeCheck(value.ptr(), type);
}

/// `text` as valid UTF-8: bytes that are not become U+FFFD, as in om-eval's
/// JSON. For names and messages on their way to Python.
std::string toUTF8(llvm::StringRef text);

/// `value` as a Python value; None for null. Nested lists cost no machine
/// stack.
py::object toPython(const ev::ValueNode *value, const Keeper &keeper);

/// A read-only view of `dict`.
py::object readOnly(py::dict dict);

/// The actual parameters `given` (null where not given: the formal must be
/// a path, empty by default) of `formals`. Raises ValueError for a value the
/// layer refuses, MemoryError when the parameters exceed the size limit.
/// Needs the GIL, not the model's lock.
ev::ActualParameters convertActuals(const ev::FormalParameters &formals,
                                    llvm::ArrayRef<py::handle> given,
                                    const ev::EvaluatorOptions &options);

/// Defines `Path`, `BasePath`, `Reference` and `SymbolRef`.
void populateValues(py::module_ &m);

} // namespace tessark::python

#endif // TESSARK_PYTHON_CONVERSIONS_H

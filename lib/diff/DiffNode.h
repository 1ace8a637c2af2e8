//===- DiffNode.h - The graph the differ compares ---------------*- C++ -*-===//

#ifndef TESSARK_LIB_DIFF_DIFFNODE_H
#define TESSARK_LIB_DIFF_DIFFNODE_H

#include "om/Diff.h"
#include "llvm/ADT/StringRef.h"
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace tessark::om::diff {

/// An object (class name and fields in order), a list, or a scalar: any
/// other JSON value, held as its compact JSON text.
struct DiffNode {
  enum class Kind : uint8_t { Object, List, Scalar };
  Kind kind;
  /// Dense per evaluation, in reading order.
  unsigned id;
  /// The class name of an object, the compact JSON of a scalar.
  std::string text;
  std::vector<std::pair<std::string, const DiffNode *>> fields;
  std::vector<const DiffNode *> elements;

  bool isObject() const { return kind == Kind::Object; }
  bool isList() const { return kind == Kind::List; }
};

struct Evaluation::Storage {
  std::deque<DiffNode> nodes;
  const DiffNode *root = nullptr;
  std::string rootName;
};

} // namespace tessark::om::diff

#endif // TESSARK_LIB_DIFF_DIFFNODE_H

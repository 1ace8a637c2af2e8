//===- JSONWriter.cpp - Evaluated values as JSON --------------------------===//
//
// The writer walks the value graph on an explicit stack and streams through
// llvm::json::OStream, so neither the depth of the graph nor its size costs
// machine stack or a document in memory.
//
//===----------------------------------------------------------------------===//

#include "om/Evaluator/Writers.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallString.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/Support/JSON.h"

using namespace tessark::om;
using namespace tessark::om::evaluator;
using llvm::cast;
using llvm::dyn_cast;
using llvm::isa;
using llvm::StringRef;

/// A string as a JSON value; invalid UTF-8 is replaced rather than written.
static llvm::json::Value jsonString(StringRef text) {
  if (llvm::json::isUTF8(text))
    return llvm::json::Value(text);
  return llvm::json::Value(llvm::json::fixUTF8(text));
}

static std::string jsonKey(StringRef text) {
  return llvm::json::isUTF8(text) ? text.str() : llvm::json::fixUTF8(text);
}

namespace {

/// One step of the JSON Pointer from the root to a container.
struct PointerNode {
  // Index of the enclosing container's node in `nodes`, or -1 for the root. Nodes link only
  // upwards, so adding one costs the same at any depth, and the text of a pointer is built only
  // when a `$ref` needs it.
  int64_t parent;
  /// A field name, or empty for a list index.
  StringRef field;
  size_t index;
  bool isField;
};

struct Frame {
  const ValueNode *container;
  // The element or field to write next. For an object, a value above 0 also means that the
  // attribute of field `next - 1` is still open, because `write` closes it only on coming back to
  // the frame; `unwind` relies on this too.
  size_t next;
  int64_t node;
};

class JSONWriter {
public:
  JSONWriter(llvm::raw_ostream &os, const JSONWriterOptions &options)
      : os(os, options.indent), options(options) {}

  llvm::Error write(const ValueNode &root);

private:
  llvm::Error writeValue(const ValueNode *value, int64_t node);
  /// Closes what is open after an error, so that the stream stays balanced.
  void unwind();
  std::string getPointer(int64_t node) const;

  llvm::json::OStream os;
  const JSONWriterOptions &options;
  std::vector<PointerNode> nodes;
  std::vector<Frame> stack;
  // The node under which each object was first written. Objects are compared by address, so two
  // equal but separate objects are both written in full. Lists are not recorded, and a shared list
  // is written out at each use.
  llvm::DenseMap<const ObjectValue *, int64_t> seen;
  uint64_t pointerBytes = 0;
};

} // namespace

static void appendEscaped(std::string &out, StringRef segment) {
  for (char c : segment) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
}

std::string JSONWriter::getPointer(int64_t node) const {
  // Collects the nodes from the container up to the root, then walks them backwards to spell the
  // pointer from the root down. Element 2 of the list in the root's field `a/b` gives
  // `/fields/a~1b/2`; the root itself gives the empty string.
  std::vector<int64_t> chain;
  for (; node >= 0; node = nodes[node].parent)
    chain.push_back(node);
  std::string pointer;
  // The root node has no segment.
  for (auto it = chain.rbegin() + 1, e = chain.rend(); it < e; ++it) {
    const PointerNode &step = nodes[*it];
    if (step.isField) {
      pointer += "/fields/";
      appendEscaped(pointer, step.field);
    } else {
      pointer += '/';
      pointer += std::to_string(step.index);
    }
  }
  return pointer;
}

llvm::Error JSONWriter::writeValue(const ValueNode *value, int64_t node) {
  switch (value->getKind()) {
  case ValueNode::Kind::Unknown:
    os.value(nullptr);
    return llvm::Error::success();
  case ValueNode::Kind::Integer: {
    auto *integer = cast<IntegerValue>(value);
    if (integer->isBool())
      os.value(integer->getBool());
    else
      os.rawValue(integer->toString());
    return llvm::Error::success();
  }
  case ValueNode::Kind::String:
    os.value(jsonString(cast<StringValue>(value)->getValue()));
    return llvm::Error::success();
  case ValueNode::Kind::BasePath:
    os.object([&] {
      os.attribute("basepath",
                   jsonString(cast<BasePathValue>(value)->getText()));
    });
    return llvm::Error::success();
  case ValueNode::Kind::Path: {
    auto *path = cast<PathValue>(value);
    os.object([&] {
      if (std::optional<TargetKind> kind = path->getTargetKind())
        os.attribute("kind", stringifyTargetKind(*kind));
      else
        os.attribute("kind", nullptr);
      os.attribute("path", jsonString(path->getText()));
    });
    return llvm::Error::success();
  }
  case ValueNode::Kind::Reference: {
    auto *ref = cast<ReferenceValue>(value);
    os.object([&] {
      os.attribute("module", jsonString(ref->getModule()));
      os.attribute("name", jsonString(ref->getName()));
    });
    return llvm::Error::success();
  }
  case ValueNode::Kind::SymbolRef:
    os.object([&] {
      os.attribute("symbol",
                   jsonString(cast<SymbolRefValue>(value)->getName()));
    });
    return llvm::Error::success();
  case ValueNode::Kind::List:
    // Only opens the array. The frame pushed here makes the loop in `write` emit the elements and
    // close it, so this method does not recurse.
    os.arrayBegin();
    stack.push_back({value, 0, node});
    return llvm::Error::success();
  case ValueNode::Kind::Object: {
    auto *object = cast<ObjectValue>(value);
    // The object is recorded before its fields are written, so a field that leads back to it
    // becomes a `$ref` instead of an endless walk.
    auto [it, inserted] = seen.try_emplace(object, node);
    if (!inserted) {
      std::string pointer = getPointer(it->second);
      // The limit applies to the sum of all pointers, not to each one: many references to a deeply
      // nested object could otherwise make the output far larger than the graph. The check comes
      // before anything of this value is written, so a failure leaves nothing half open here.
      pointerBytes += pointer.size();
      if (pointerBytes > options.maxPointerBytes)
        return llvm::createStringError(
            llvm::inconvertibleErrorCode(),
            "the $ref pointers exceed the limit of " +
                llvm::Twine(options.maxPointerBytes) + " bytes");
      os.object([&] { os.attribute("$ref", jsonString(pointer)); });
      return llvm::Error::success();
    }
    os.objectBegin();
    os.attribute("class", jsonString(object->getClassName()));
    // The attribute, both objects and the frame stay open on return. `write` closes them in
    // reverse order once the last field is done, and `unwind` has to mirror that sequence.
    os.attributeBegin("fields");
    os.objectBegin();
    stack.push_back({value, 0, node});
    return llvm::Error::success();
  }
  }
  llvm_unreachable("unknown value kind");
}

void JSONWriter::unwind() {
  for (; !stack.empty(); stack.pop_back()) {
    if (isa<ListValue>(stack.back().container)) {
      os.arrayEnd();
      continue;
    }
    // An object whose first field has not been started has no field attribute to close.
    if (stack.back().next > 0)
      os.attributeEnd();
    os.objectEnd();
    os.attributeEnd();
    os.objectEnd();
  }
}

llvm::Error JSONWriter::write(const ValueNode &root) {
  nodes.push_back({-1, {}, 0, false});
  if (auto error = writeValue(&root, 0))
    return error;
  while (!stack.empty()) {
    Frame &frame = stack.back();
    if (auto *list = dyn_cast<ListValue>(frame.container)) {
      if (frame.next == list->getElements().size()) {
        os.arrayEnd();
        stack.pop_back();
        continue;
      }
      // Advance before calling `writeValue`: it may push onto `stack`, which can move the frames
      // and leave `frame` dangling. For the same reason `frame` is not used after that call.
      size_t index = frame.next++;
      const ValueNode *element = list->getElements()[index];
      int64_t node = -1;
      // Only containers can be the target or an ancestor of a pointer, so scalars get no node and
      // pass -1, which `writeValue` does not look at for them.
      if (isa<ListValue, ObjectValue>(element)) {
        nodes.push_back({frame.node, {}, index, false});
        node = nodes.size() - 1;
      }
      if (auto error = writeValue(element, node)) {
        unwind();
        return error;
      }
      continue;
    }
    auto *object = cast<ObjectValue>(frame.container);
    // Coming back here means the previous field's value is complete, including a nested container
    // that took many turns of the loop. With two fields this runs at `next` 1 and 2, the second
    // time just before the object is closed.
    if (frame.next > 0)
      os.attributeEnd();
    if (frame.next == object->getNumFields()) {
      os.objectEnd();
      os.attributeEnd();
      os.objectEnd();
      stack.pop_back();
      continue;
    }
    size_t index = frame.next++;
    StringRef name = object->getFieldName(index);
    const ValueNode *field = object->getFields()[index];
    int64_t node = -1;
    if (field && isa<ListValue, ObjectValue>(field)) {
      nodes.push_back({frame.node, name, 0, true});
      node = nodes.size() - 1;
    }
    os.attributeBegin(jsonKey(name));
    if (!field) {
      os.value(nullptr);
      continue;
    }
    if (auto error = writeValue(field, node)) {
      // `writeValue` failed without writing anything, but the attribute is already open and the
      // stream demands a value before it can be closed. The null fills it, then `unwind` closes
      // the rest.
      os.value(nullptr);
      unwind();
      return error;
    }
  }
  return llvm::Error::success();
}

llvm::Error
tessark::om::evaluator::writeJSON(llvm::raw_ostream &os, const ValueNode &value,
                                  const JSONWriterOptions &options) {
  {
    // The inner block destroys the writer, and with it the JSON stream, before the newline goes
    // directly to `os`. After an error the output is balanced JSON but incomplete, and has no
    // final newline.
    JSONWriter writer(os, options);
    if (auto error = writer.write(value))
      return error;
  }
  os << '\n';
  return llvm::Error::success();
}

void tessark::om::evaluator::writeClassesJSON(
    llvm::raw_ostream &out, llvm::ArrayRef<ClassDescription> classes) {
  llvm::json::OStream os(out, 2);
  auto writeNamed = [&](StringRef key, llvm::ArrayRef<NamedType> list) {
    os.attributeArray(key, [&] {
      for (const NamedType &entry : list)
        os.object([&] {
          os.attribute("name", jsonString(entry.name));
          os.attribute("type", jsonString(entry.type));
        });
    });
  };
  os.array([&] {
    for (const ClassDescription &cls : classes)
      os.object([&] {
        os.attribute("name", jsonString(cls.name));
        os.attribute("extern", cls.isExtern);
        writeNamed("params", cls.params);
        writeNamed("fields", cls.fields);
      });
  });
  out << '\n';
}

//===- JSONWriter.cpp - Evaluated values as JSON --------------------------===//
//
// The writer walks the value graph on an explicit stack and streams its text,
// so neither the depth of the graph nor its size costs machine stack or a
// document in memory. The output stays proportional to the content at any
// shape: indentation stops growing past a fixed depth, and an object reached
// more than once is written once with an anchor and referred to by it later.
// A first walk finds those objects. Everything goes through a
// `BoundedOStream`, and the walk stops as soon as it is past its limit.
//
//===----------------------------------------------------------------------===//

#include "om/Evaluator/Writers.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/SmallString.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/Support/Format.h"
#include "llvm/Support/JSON.h"

using namespace tessark::om;
using namespace tessark::om::evaluator;
using llvm::cast;
using llvm::dyn_cast;
using llvm::isa;
using llvm::StringRef;

/// Nesting levels past this one keep its indentation.
static constexpr size_t kMaxIndentLevels = 32;

namespace {

/// Streams JSON text in the layout of `llvm::json::OStream` (a value per
/// line, `"key": value`; one line without spaces when `indent` is 0) with
/// indentation capped at `kMaxIndentLevels`.
class JSONText {
public:
  JSONText(llvm::raw_ostream &os, unsigned indent) : os(os), indent(indent) {}

  void objectBegin() { open('{'); }
  void objectEnd() { close('}'); }
  void arrayBegin() { open('['); }
  void arrayEnd() { close(']'); }
  /// Starts the next value of the array that is open.
  void element() { next(); }
  /// Starts the value of key `name` in the object that is open.
  void key(StringRef name) {
    next();
    string(name);
    os << (indent ? ": " : ":");
  }
  void string(StringRef text);
  void raw(StringRef text) { os << text; }

private:
  void open(char bracket) {
    os << bracket;
    levels.push_back(false);
  }
  void close(char bracket) {
    bool any = levels.back();
    levels.pop_back();
    if (any)
      newline();
    os << bracket;
  }
  void next() {
    if (levels.empty())
      return;
    if (levels.back())
      os << ',';
    levels.back() = true;
    newline();
  }
  void newline() {
    if (!indent)
      return;
    os << '\n';
    os.indent(std::min(levels.size(), kMaxIndentLevels) * indent);
  }

  llvm::raw_ostream &os;
  unsigned indent;
  /// Per open array or object, whether it has a value yet.
  std::vector<bool> levels;
};

} // namespace

/// Writes `text` as a JSON string, escaped as `llvm::json` escapes it;
/// invalid UTF-8 is replaced rather than written.
void JSONText::string(StringRef text) {
  std::string fixed;
  if (!llvm::json::isUTF8(text)) {
    fixed = llvm::json::fixUTF8(text);
    text = fixed;
  }
  os << '"';
  size_t plain = 0;
  for (size_t i = 0, e = text.size(); i != e; ++i) {
    unsigned char c = text[i];
    if (c >= 0x20 && c != '"' && c != '\\')
      continue;
    os << text.slice(plain, i) << '\\';
    plain = i + 1;
    switch (c) {
    case '"':
    case '\\':
      os << c;
      break;
    case '\t':
      os << 't';
      break;
    case '\n':
      os << 'n';
      break;
    case '\r':
      os << 'r';
      break;
    default:
      os << 'u' << llvm::format_hex_no_prefix(c, 4);
    }
  }
  os << text.substr(plain) << '"';
}

namespace {

/// An open list (walked by its cursor) or object (by field index).
struct Frame {
  const ValueNode *container;
  size_t next = 0;
  std::optional<ListCursor> cursor;
};

class JSONWriter {
public:
  JSONWriter(BoundedOStream &os, const JSONWriterOptions &options)
      : os(os), out(os, options.indent), options(options) {}

  llvm::Error write(const ValueNode &root);

private:
  llvm::Error findShared(const ValueNode &root);
  llvm::Error writeValue(const ValueNode *value);
  StringRef integerText(const IntegerValue *integer);

  BoundedOStream &os;
  JSONText out;
  const JSONWriterOptions &options;
  std::vector<Frame> stack;
  /// The objects reached more than once, with their anchor number once
  /// written (0 before).
  llvm::DenseMap<const ObjectValue *, unsigned> shared;
  unsigned anchors = 0;
  /// The text of each wide integer written, so that an integer held in many
  /// places is converted once.
  llvm::DenseMap<const IntegerValue *, std::string> wideIntegers;
  llvm::SmallString<24> integerBuffer;
};

} // namespace

/// Marks the objects that the writer will reach more than once. The walk
/// enters each object once but each list wherever it is held, as the writer
/// does; it stops when it has visited more values than the output may have
/// bytes, since each visited value is written.
llvm::Error JSONWriter::findShared(const ValueNode &root) {
  llvm::DenseSet<const ObjectValue *> seen;
  std::vector<Frame> work;
  uint64_t visited = 0;
  auto enter = [&](const ValueNode *value) {
    if (auto *list = dyn_cast<ListValue>(value)) {
      work.push_back({list, 0, ListCursor(*list)});
      return;
    }
    auto *object = dyn_cast<ObjectValue>(value);
    if (!object)
      return;
    if (seen.insert(object).second)
      work.push_back({object});
    else
      shared.try_emplace(object, 0);
  };
  enter(&root);
  while (!work.empty()) {
    Frame &frame = work.back();
    const ValueNode *next = nullptr;
    if (frame.cursor) {
      next = frame.cursor->next();
    } else {
      auto *object = cast<ObjectValue>(frame.container);
      while (!next && frame.next < object->getNumFields())
        next = object->getFields()[frame.next++];
    }
    if (!next) {
      work.pop_back();
      continue;
    }
    if (++visited > options.maxOutputBytes)
      return makeOutputLimitError(options.maxOutputBytes);
    enter(next);
  }
  return llvm::Error::success();
}

StringRef JSONWriter::integerText(const IntegerValue *integer) {
  const llvm::APSInt &value = integer->getValue();
  if (value.getBitWidth() <= 64) {
    integerBuffer.clear();
    value.toString(integerBuffer, 10, value.isSigned());
    return integerBuffer;
  }
  auto [it, inserted] = wideIntegers.try_emplace(integer);
  if (inserted)
    it->second = integer->toString();
  return it->second;
}

llvm::Error JSONWriter::writeValue(const ValueNode *value) {
  switch (value->getKind()) {
  case ValueNode::Kind::Unknown:
    out.raw("null");
    return llvm::Error::success();
  case ValueNode::Kind::Integer: {
    auto *integer = cast<IntegerValue>(value);
    if (integer->isBool()) {
      out.raw(integer->getBool() ? "true" : "false");
      return llvm::Error::success();
    }
    out.raw(integerText(integer));
    return llvm::Error::success();
  }
  case ValueNode::Kind::String: {
    out.string(cast<StringValue>(value)->getValue());
    return llvm::Error::success();
  }
  case ValueNode::Kind::BasePath:
    out.objectBegin();
    out.key("basepath");
    out.string(cast<BasePathValue>(value)->getText());
    out.objectEnd();
    return llvm::Error::success();
  case ValueNode::Kind::Path: {
    auto *path = cast<PathValue>(value);
    out.objectBegin();
    out.key("kind");
    if (std::optional<TargetKind> kind = path->getTargetKind())
      out.string(stringifyTargetKind(*kind));
    else
      out.raw("null");
    out.key("path");
    out.string(path->getText());
    out.objectEnd();
    return llvm::Error::success();
  }
  case ValueNode::Kind::Reference: {
    auto *ref = cast<ReferenceValue>(value);
    out.objectBegin();
    out.key("module");
    out.string(ref->getModule());
    out.key("name");
    out.string(ref->getName());
    out.objectEnd();
    return llvm::Error::success();
  }
  case ValueNode::Kind::SymbolRef:
    out.objectBegin();
    out.key("symbol");
    out.string(cast<SymbolRefValue>(value)->getName());
    out.objectEnd();
    return llvm::Error::success();
  case ValueNode::Kind::List:
    out.arrayBegin();
    stack.push_back({value, 0, ListCursor(*cast<ListValue>(value))});
    return llvm::Error::success();
  case ValueNode::Kind::Object: {
    auto *object = cast<ObjectValue>(value);
    auto it = shared.find(object);
    if (it != shared.end() && it->second) {
      out.objectBegin();
      out.key("$ref");
      out.raw(("\"#o" + llvm::Twine(it->second) + "\"").str());
      out.objectEnd();
      return llvm::Error::success();
    }
    out.objectBegin();
    if (it != shared.end()) {
      it->second = ++anchors;
      out.key("$anchor");
      out.raw(("\"o" + llvm::Twine(it->second) + "\"").str());
    }
    out.key("class");
    out.string(object->getClassName());
    out.key("fields");
    out.objectBegin();
    stack.push_back({value});
    return llvm::Error::success();
  }
  }
  llvm_unreachable("unknown value kind");
}

llvm::Error JSONWriter::write(const ValueNode &root) {
  if (auto error = findShared(root))
    return error;
  if (auto error = writeValue(&root))
    return error;
  while (!stack.empty()) {
    Frame &frame = stack.back();
    const ValueNode *next;
    if (frame.cursor) {
      next = frame.cursor->next();
      if (!next) {
        out.arrayEnd();
        stack.pop_back();
        continue;
      }
      out.element();
    } else {
      auto *object = cast<ObjectValue>(frame.container);
      if (frame.next == object->getNumFields()) {
        out.objectEnd();
        out.objectEnd();
        stack.pop_back();
        continue;
      }
      size_t index = frame.next++;
      out.key(object->getFieldName(index));
      next = object->getFields()[index];
    }
    if (os.exceeded())
      return os.checkLimit();
    if (!next) {
      out.raw("null");
      continue;
    }
    if (auto error = writeValue(next))
      return error;
  }
  return os.checkLimit();
}

llvm::Error
tessark::om::evaluator::writeJSON(llvm::raw_ostream &os, const ValueNode &value,
                                  const JSONWriterOptions &options) {
  BoundedOStream bounded(os, options.maxOutputBytes);
  if (auto error = JSONWriter(bounded, options).write(value))
    return error;
  bounded << '\n';
  return bounded.checkLimit();
}

llvm::Error tessark::om::evaluator::writeClassesJSON(
    llvm::raw_ostream &os, llvm::ArrayRef<ClassDescription> classes,
    unsigned indent, uint64_t maxOutputBytes) {
  BoundedOStream bounded(os, maxOutputBytes);
  JSONText out(bounded, indent);
  auto writeNamed = [&](StringRef key, llvm::ArrayRef<NamedType> list) {
    out.key(key);
    out.arrayBegin();
    for (const NamedType &entry : list) {
      out.element();
      out.objectBegin();
      out.key("name");
      out.string(entry.name);
      out.key("type");
      out.string(entry.type);
      out.objectEnd();
    }
    out.arrayEnd();
  };
  out.arrayBegin();
  for (const ClassDescription &cls : classes) {
    out.element();
    out.objectBegin();
    out.key("name");
    out.string(cls.name);
    out.key("extern");
    out.raw(cls.isExtern ? "true" : "false");
    writeNamed("params", cls.params);
    writeNamed("fields", cls.fields);
    out.objectEnd();
    if (bounded.exceeded())
      return bounded.checkLimit();
  }
  out.arrayEnd();
  bounded << '\n';
  return bounded.checkLimit();
}

//===- DOTWriter.cpp - Object graphs for Graphviz -------------------------===//

#include "om/Evaluator/Writers.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/Support/ConvertUTF.h"

using namespace tessark::om;
using namespace tessark::om::evaluator;
using llvm::cast;
using llvm::dyn_cast;
using llvm::isa;
using llvm::StringRef;

/// The longest text of one field in a node label.
static constexpr size_t kMaxFieldText = 80;

/// Writes `text` inside a double-quoted DOT string as literal text. Control
/// characters other than newline and bytes that are not UTF-8, which `dot`
/// rejects or passes on into its output, are shown as `\u00XX` and `\xXX`.
static void writeEscaped(llvm::raw_ostream &os, StringRef text) {
  const char *digits = "0123456789ABCDEF";
  for (size_t i = 0, e = text.size(); i != e; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    // These characters have a meaning in a quoted string or a record label, such as '|' between
    // two cells. Each `continue` goes on with the next byte of the text, not just out of the
    // switch.
    switch (c) {
    case '"':
    case '\\':
    case '{':
    case '}':
    case '|':
    case '<':
    case '>':
      os << '\\' << c;
      continue;
    case '\n':
      os << "\\n";
      continue;
    }
    if (c < 0x20 || c == 0x7f) {
      os << "\\\\u00" << digits[c >> 4] << digits[c & 15];
      continue;
    }
    if (c < 0x80) {
      os << c;
      continue;
    }
    unsigned length = llvm::getNumBytesForUTF8(c);
    auto *start = reinterpret_cast<const llvm::UTF8 *>(text.data() + i);
    // The length is compared first so that the check does not read past the end. The bytes C3 A9
    // are copied together, with `i` moved on by one here and by one in the loop. A lone C3 at the
    // end needs two bytes but has one, so it is shown as `\xC3`.
    if (length <= e - i && llvm::isLegalUTF8Sequence(start, start + length)) {
      os << text.substr(i, length);
      i += length - 1;
      continue;
    }
    os << "\\\\x" << digits[c >> 4] << digits[c & 15];
  }
}

/// Writes the label text of a value that is neither an object nor a list.
static void writeScalar(llvm::raw_ostream &os, const ValueNode &value) {
  // The text is written unescaped; writeNode escapes the whole field text once it is complete.
  switch (value.getKind()) {
  case ValueNode::Kind::Unknown:
    os << "unknown";
    break;
  case ValueNode::Kind::Integer: {
    auto *integer = cast<IntegerValue>(&value);
    if (integer->isBool())
      os << (integer->getBool() ? "true" : "false");
    else
      os << integer->toString();
    break;
  }
  case ValueNode::Kind::String:
    // One byte more than the limit is enough for describe to see that the text is too long and
    // shorten it, without copying a huge string.
    os << '"'
       << cast<StringValue>(&value)->getValue().take_front(kMaxFieldText + 1)
       << '"';
    break;
  case ValueNode::Kind::BasePath:
    os << cast<BasePathValue>(&value)->getText();
    break;
  case ValueNode::Kind::Path: {
    auto *path = cast<PathValue>(&value);
    if (auto kind = path->getTargetKind())
      os << stringifyTargetKind(*kind) << ' ' << path->getText();
    else
      os << "empty path";
    break;
  }
  case ValueNode::Kind::Reference: {
    auto *ref = cast<ReferenceValue>(&value);
    os << '@' << ref->getModule() << "::@" << ref->getName();
    break;
  }
  case ValueNode::Kind::SymbolRef:
    os << '@' << cast<SymbolRefValue>(&value)->getName();
    break;
  // Objects and lists are handled by describe and write nothing here.
  default:
    break;
  }
}

namespace {

class DOTWriter {
public:
  DOTWriter(BoundedOStream &os, const DOTWriterOptions &options)
      : os(os), options(options) {}
  llvm::Error write(const ObjectValue &root);

private:
  unsigned getId(const ObjectValue *object) {
    // The size is read before the insertion, so the first object gets 0. Ids and queue grow
    // together, which keeps `queue[id]` equal to the object; write relies on this.
    auto [it, inserted] = ids.try_emplace(object, ids.size());
    if (inserted)
      queue.push_back(object);
    return it->second;
  }
  void writeNode(const ObjectValue *object, unsigned id);
  /// The label text of a field value; adds an edge per object within it.
  std::string describe(const ValueNode *value, unsigned from, StringRef name);

  /// Fails once the nodes written and the edges held pass the limit.
  llvm::Error checkRoom() const;
  /// The decimal text of `integer`, converted once per wide integer.
  llvm::StringRef integerText(const IntegerValue *integer);

  BoundedOStream &os;
  const DOTWriterOptions &options;
  /// The list elements looked at, which each can add an edge.
  uint64_t visited = 0;
  llvm::DenseMap<const ObjectValue *, unsigned> ids;
  llvm::DenseMap<const IntegerValue *, std::string> integers;
  // Holds the text of the last narrow integer; the next one overwrites it.
  std::string buffer;
  std::vector<const ObjectValue *> queue;
  std::string edges;
};

} // namespace

llvm::Error DOTWriter::checkRoom() const {
  uint64_t limit = options.maxOutputBytes;
  if (os.tell() <= limit && edges.size() <= limit - os.tell() &&
      visited <= limit)
    return llvm::Error::success();
  return makeOutputLimitError(limit);
}

StringRef DOTWriter::integerText(const IntegerValue *integer) {
  if (integer->getBitWidth() <= 64) {
    buffer = integer->toString();
    return buffer;
  }
  auto [it, inserted] = integers.try_emplace(integer);
  if (inserted)
    it->second = integer->toString();
  return it->second;
}

std::string DOTWriter::describe(const ValueNode *value, unsigned from,
                                StringRef name) {
  std::string text;
  llvm::raw_string_ostream out(text);
  llvm::raw_string_ostream edge(edges);
  // Lists are walked on an explicit stack of (list, next index, label).
  struct Item {
    ListCursor cursor;
    size_t next;
    std::string label;
  };
  std::vector<Item> stack;
  auto emit = [&](const ValueNode *v, const std::string &label) {
    // Once the text is too long, further scalars are skipped. Objects and lists are still visited
    // because they can add edges and nodes.
    if (text.size() > kMaxFieldText && !isa<ObjectValue, ListValue>(v))
      return;
    switch (v->getKind()) {
    case ValueNode::Kind::Integer: {
      auto *integer = cast<IntegerValue>(v);
      if (integer->isBool())
        writeScalar(out, *v);
      else
        out << integerText(integer);
      break;
    }
    case ValueNode::Kind::Object: {
      auto *object = cast<ObjectValue>(v);
      unsigned to = getId(object);
      if (text.size() <= kMaxFieldText)
        out << '@' << object->getClassName();
      // One edge is written per occurrence, so an object listed twice gets two edges with
      // different labels.
      edge << "  o" << from << " -> o" << to << " [label=\"";
      writeEscaped(edge, label);
      edge << "\"];\n";
      break;
    }
    case ValueNode::Kind::List:
      if (text.size() <= kMaxFieldText)
        out << '[';
      stack.push_back({ListCursor(*cast<ListValue>(v)), 0, label});
      break;
    default:
      writeScalar(out, *v);
    }
  };
  emit(value, name.str());
  while (!stack.empty()) {
    // This reference dangles once emit pushes a nested list and the stack grows. The label is
    // therefore copied, and the item is not used after emit.
    Item &item = stack.back();
    const ValueNode *element = item.cursor.next();
    if (!element) {
      stack.pop_back();
      if (text.size() <= kMaxFieldText)
        out << ']';
      continue;
    }
    // The index extends the label: element 1 of the first list in `cores` is `cores[0][1]`.
    size_t index = item.next++;
    if (index && text.size() <= kMaxFieldText)
      out << ", ";
    // Labels of deeply nested elements are shortened like field texts.
    std::string label = item.label;
    if (label.size() <= kMaxFieldText)
      label += "[" + std::to_string(index) + "]";
    else if (!StringRef(label).ends_with("..."))
      label += "...";
    // Leaving early cuts the list short, but `visited` now exceeds the limit, so the checkRoom
    // call after this node turns the whole output into an error.
    if (++visited > options.maxOutputBytes)
      break;
    emit(element, label);
  }
  if (text.size() > kMaxFieldText) {
    // Cut before a character, not inside one.
    size_t cut = kMaxFieldText;
    // `text[cut]` is the first byte dropped, and bytes of the form 10xxxxxx continue a character.
    // If a two-byte character occupies bytes 79 and 80, the cut moves from 80 to 79 and drops it
    // whole.
    while (cut && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80)
      --cut;
    text.resize(cut);
    text += "...";
  }
  return text;
}

void DOTWriter::writeNode(const ObjectValue *object, unsigned id) {
  // The braces make dot stack the cells vertically. They, the bars and the `\l` line ends, which
  // align text to the left, bypass writeEscaped because dot must interpret them.
  os << "  o" << id << " [label=\"{";
  writeEscaped(os, object->getClassName());
  for (size_t i = 0, e = object->getNumFields(); i != e; ++i) {
    const ValueNode *field = object->getFields()[i];
    std::string text =
        field ? describe(field, id, object->getFieldName(i)) : "unknown";
    os << '|';
    writeEscaped(os, object->getFieldName(i));
    os << ": ";
    writeEscaped(os, text);
    os << "\\l";
  }
  os << "}\"];\n";
}

llvm::Error DOTWriter::write(const ObjectValue &root) {
  os << "digraph objects {\n"
     << "  node [shape=record, fontname=\"monospace\"];\n";
  getId(&root);
  for (size_t i = 0; i < queue.size(); ++i) {
    writeNode(queue[i], i);
    if (auto error = checkRoom())
      return error;
  }
  os << edges << "}\n";
  return os.checkLimit();
}

llvm::Error tessark::om::evaluator::writeDOT(llvm::raw_ostream &os,
                                             const ObjectValue &root,
                                             const DOTWriterOptions &options) {
  BoundedOStream bounded(os, options.maxOutputBytes);
  return DOTWriter(bounded, options).write(root);
}

//===- Documents.cpp - om-eval's JSON read back into values ---------------===//
//
// Reads the JSON that om-eval (and `Object.to_json`) writes into the values
// it was written from, without the model: objects with their class names and
// fields in order, `$anchor`/`$ref` sharing and cycles, exact integers, paths
// and base paths with their parts. Writing the result as JSON at the same
// indent gives the document back byte for byte.
//
// The text is first read into a small tree of JSON nodes, then the tree into
// values, so that an object exists, with its fields known, before the values
// inside it that may refer back to it. Both passes run on explicit stacks:
// nesting costs no machine stack. What om-eval writes carries no types: an
// integer reads as an `!om.integer`, `true`/`false` as `i1`, and unknown
// values and lists carry `!om.any`; paths read as symbolic ones.
//
//===----------------------------------------------------------------------===//

#include "Documents.h"
#include "Conversions.h"

#include "om/OMUtils.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/ADT/StringSet.h"
#include "llvm/Support/ConvertUTF.h"

#include <cmath>
#include <deque>
#include <map>

using namespace tessark;
using namespace tessark::python;
using llvm::StringRef;

namespace {

/// A JSON value as read from the text.
struct Node {
  enum Kind { Null, Bool, Number, String, Array, Object } kind;
  size_t offset;
  bool boolean = false;
  /// A string's value or a number's spelling.
  std::string text;
  /// The elements of an array, or the member values of an object.
  std::vector<Node *> items;
  /// The member names of an object, one per item.
  std::vector<std::string> keys;

  Node *member(StringRef name) const {
    for (size_t i = 0, e = keys.size(); i != e; ++i)
      if (keys[i] == name)
        return items[i];
    return nullptr;
  }
};

/// A fault of the document at `offset`.
struct Fault {
  size_t offset;
  std::string message;
};

/// Reads JSON text into nodes.
class TreeReader {
public:
  explicit TreeReader(StringRef text) : text(text) {}
  Node *read();

  std::deque<Node> nodes;
  std::optional<Fault> fault;

private:
  Node *fail(const std::string &message) {
    if (!fault)
      fault = Fault{pos, message};
    return nullptr;
  }
  void skipSpace() {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\n' ||
                                 text[pos] == '\r' || text[pos] == '\t'))
      ++pos;
  }
  bool consume(char c) {
    skipSpace();
    if (pos < text.size() && text[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }
  Node *make(Node::Kind kind) {
    nodes.push_back(Node{kind, pos});
    return &nodes.back();
  }
  /// A scalar, or an empty array or object, at `pos`.
  Node *start();
  bool readString(std::string &out);
  bool readHex4(unsigned &value);
  Node *readNumber();
  bool readKey(Node &object);

  StringRef text;
  size_t pos = 0;
};

} // namespace

bool TreeReader::readHex4(unsigned &value) {
  value = 0;
  for (int i = 0; i != 4; ++i, ++pos) {
    unsigned digit;
    if (pos >= text.size() || !llvm::isHexDigit(text[pos]))
      return fail("expected four hexadecimal digits"), false;
    digit = llvm::hexDigitValue(text[pos]);
    value = value * 16 + digit;
  }
  return true;
}

bool TreeReader::readString(std::string &out) {
  // At the opening quote.
  ++pos;
  while (true) {
    size_t begin = pos;
    while (pos < text.size() && text[pos] != '"' && text[pos] != '\\' &&
           static_cast<unsigned char>(text[pos]) >= 0x20)
      ++pos;
    out.append(text.data() + begin, pos - begin);
    if (pos >= text.size())
      return fail("unterminated string"), false;
    char c = text[pos++];
    if (c == '"')
      return true;
    if (c != '\\')
      return --pos, fail("control character in a string"), false;
    if (pos >= text.size())
      return fail("unterminated string"), false;
    char escape = text[pos++];
    switch (escape) {
    case '"':
    case '\\':
    case '/':
      out += escape;
      continue;
    case 'b':
      out += '\b';
      continue;
    case 'f':
      out += '\f';
      continue;
    case 'n':
      out += '\n';
      continue;
    case 'r':
      out += '\r';
      continue;
    case 't':
      out += '\t';
      continue;
    case 'u':
      break;
    default:
      return --pos, fail("invalid escape"), false;
    }
    unsigned code;
    if (!readHex4(code))
      return false;
    if (code >= 0xDC00 && code < 0xE000)
      return fail("unpaired surrogate"), false;
    if (code >= 0xD800 && code < 0xDC00) {
      unsigned low;
      if (!text.substr(pos).starts_with("\\u"))
        return fail("unpaired surrogate"), false;
      pos += 2;
      if (!readHex4(low))
        return false;
      if (low < 0xDC00 || low >= 0xE000)
        return fail("unpaired surrogate"), false;
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    char utf8[4];
    char *end = utf8;
    llvm::ConvertCodePointToUTF8(code, end);
    out.append(utf8, end);
  }
}

Node *TreeReader::readNumber() {
  Node *node = make(Node::Number);
  size_t begin = pos;
  if (text[pos] == '-')
    ++pos;
  size_t digits = pos;
  while (pos < text.size() && llvm::isDigit(text[pos]))
    ++pos;
  if (pos == digits || (text[digits] == '0' && pos - digits > 1))
    return fail("invalid number");
  if (pos < text.size() &&
      (text[pos] == '.' || text[pos] == 'e' || text[pos] == 'E'))
    return fail("a number that is not an integer");
  node->text = text.substr(begin, pos - begin).str();
  return node;
}

bool TreeReader::readKey(Node &object) {
  skipSpace();
  if (pos >= text.size() || text[pos] != '"')
    return fail("expected a member name"), false;
  object.keys.emplace_back();
  if (!readString(object.keys.back()))
    return false;
  if (!consume(':'))
    return fail("expected ':'"), false;
  return true;
}

Node *TreeReader::start() {
  skipSpace();
  if (pos >= text.size())
    return fail("unexpected end of the document");
  char c = text[pos];
  if (c == '{' || c == '[') {
    Node *node = make(c == '{' ? Node::Object : Node::Array);
    ++pos;
    return node;
  }
  if (c == '"') {
    Node *node = make(Node::String);
    return readString(node->text) ? node : nullptr;
  }
  if (c == '-' || llvm::isDigit(c))
    return readNumber();
  for (auto [word, kind, value] :
       {std::tuple{StringRef("true"), Node::Bool, true},
        std::tuple{StringRef("false"), Node::Bool, false},
        std::tuple{StringRef("null"), Node::Null, false}}) {
    if (text.substr(pos).starts_with(word)) {
      Node *node = make(kind);
      node->boolean = value;
      pos += word.size();
      return node;
    }
  }
  return fail("unexpected character");
}

Node *TreeReader::read() {
  Node *root = nullptr;
  // The open arrays and objects, innermost last.
  std::vector<Node *> open;
  while (true) {
    // A value: the root, an element or a member value.
    Node *node = start();
    if (!node)
      return nullptr;
    if (open.empty())
      root = node;
    else
      open.back()->items.push_back(node);
    if (node->kind == Node::Array || node->kind == Node::Object) {
      char close = node->kind == Node::Array ? ']' : '}';
      if (!consume(close)) {
        open.push_back(node);
        if (node->kind == Node::Object && !readKey(*node))
          return nullptr;
        continue;
      }
    }
    // After a value: close what ends here, then the next value.
    while (!open.empty()) {
      Node *top = open.back();
      if (consume(',')) {
        if (top->kind == Node::Object && !readKey(*top))
          return nullptr;
        break;
      }
      if (!consume(top->kind == Node::Array ? ']' : '}'))
        return fail(top->kind == Node::Array ? "expected ',' or ']'"
                                             : "expected ',' or '}'");
      open.pop_back();
    }
    if (open.empty())
      break;
  }
  skipSpace();
  if (pos != text.size())
    return fail("text after the document");
  return root;
}

namespace {

/// Builds the values of a tree of nodes in a new owner.
class ValueReader {
public:
  explicit ValueReader(std::shared_ptr<ev::ValueOwner> owner)
      : owner(std::move(owner)) {}
  ev::ValueNode *read(Node *root);

  std::optional<Fault> fault;

private:
  ev::ValueNode *fail(const Node *node, const std::string &message) {
    if (!fault)
      fault = Fault{node->offset, message};
    return nullptr;
  }
  /// The value of a scalar, a reference or a member-keyed value; an empty
  /// object or list to fill for the others.
  ev::ValueNode *start(Node *node);
  ev::ValueNode *integer(const Node *node);
  ev::ValueNode *object(Node *node);
  ev::ValueNode *special(const Node *node);
  bool hasMembers(const Node *node, std::initializer_list<StringRef> names);
  const std::string *stringMember(const Node *node, StringRef name);

  std::shared_ptr<ev::ValueOwner> owner;
  const ev::ValueTypeRef listType =
      ev::ValueType::getList(ev::ValueType::getAny());
  /// The class descriptions made so far, by name and field names.
  std::map<std::vector<std::string>, const ev::ClassDescription *> classes;
  llvm::StringMap<ev::ObjectValue *> anchors;
};

} // namespace

/// The widest integer read: as wide as an evaluation allows by default.
static const uint64_t kMaxIntegerBits = ev::EvaluatorOptions().maxIntegerBits;

ev::ValueNode *ValueReader::integer(const Node *node) {
  StringRef spelling = node->text;
  bool negative = spelling.consume_front("-");
  // Decimal digits carry log2(10) bits each.
  uint64_t bits = uint64_t(std::ceil(spelling.size() * 3.3219280948873623)) + 2;
  if (bits > kMaxIntegerBits + 8)
    return fail(node, "an integer wider than " +
                          std::to_string(kMaxIntegerBits) + " bits");
  llvm::APInt magnitude(bits, spelling, 10);
  llvm::APInt value = negative ? -magnitude : magnitude;
  unsigned width = std::max(1u, value.getSignificantBits());
  return owner->createOMInteger(
      llvm::APSInt(value.trunc(width), /*isUnsigned=*/false));
}

bool ValueReader::hasMembers(const Node *node,
                             std::initializer_list<StringRef> names) {
  if (node->keys.size() != names.size())
    return false;
  for (StringRef name : names)
    if (!node->member(name))
      return false;
  return true;
}

const std::string *ValueReader::stringMember(const Node *node, StringRef name) {
  Node *member = node->member(name);
  if (!member || member->kind != Node::String)
    return fail(node, "'" + name.str() + "' must be a string"), nullptr;
  return &member->text;
}

ev::ValueNode *ValueReader::object(Node *node) {
  for (StringRef key : node->keys)
    if (key != "$anchor" && key != "class" && key != "fields")
      return fail(node, "an object has no member '" + key.str() + "'");
  const std::string *name = stringMember(node, "class");
  if (!name)
    return nullptr;
  Node *fields = node->member("fields");
  if (!fields || fields->kind != Node::Object)
    return fail(node, "an object needs 'fields', an object of its fields");
  std::vector<std::string> key{*name};
  key.insert(key.end(), fields->keys.begin(), fields->keys.end());
  const ev::ClassDescription *&cls = classes[key];
  if (!cls) {
    ev::ClassDescription desc;
    desc.name = *name;
    llvm::StringSet<> seen;
    for (const std::string &field : fields->keys) {
      if (!seen.insert(field).second)
        return fail(fields, "the field '" + field + "' is given twice");
      desc.fields.push_back({field, ev::ValueType::getAny()});
    }
    cls = owner->saveClass(std::move(desc));
  }
  ev::ObjectValue *object = owner->createObject(cls);
  if (node->member("$anchor")) {
    const std::string *anchor = stringMember(node, "$anchor");
    if (!anchor)
      return nullptr;
    if (!anchors.try_emplace(*anchor, object).second)
      return fail(node, "the anchor '" + *anchor + "' is given twice");
  }
  return object;
}

/// Paths, base paths, references, symbols and references to anchors.
ev::ValueNode *ValueReader::special(const Node *node) {
  if (hasMembers(node, {"$ref"})) {
    const std::string *ref = stringMember(node, "$ref");
    if (!ref)
      return nullptr;
    auto it = StringRef(*ref).starts_with("#")
                  ? anchors.find(StringRef(*ref).drop_front())
                  : anchors.end();
    if (it == anchors.end())
      return fail(node, "'" + *ref + "' names no anchor before it");
    return it->second;
  }
  if (hasMembers(node, {"basepath"})) {
    const std::string *text = stringMember(node, "basepath");
    llvm::SmallVector<om::PathStepRef> steps;
    if (!text || failed(om::parseBasePath(*text, steps)))
      return fail(node, "not a base path");
    std::vector<ev::PathStep> copied;
    for (auto [module, instance] : steps)
      copied.push_back({module.str(), instance.str()});
    ev::BasePathValue *path = owner->createBasePath(false, std::move(copied));
    if (path->getText() != *text)
      return fail(node, "not a base path as om-eval writes it");
    return path;
  }
  if (hasMembers(node, {"kind", "path"})) {
    const std::string *text = stringMember(node, "path");
    if (!text)
      return nullptr;
    Node *kindNode = node->member("kind");
    if (kindNode->kind == Node::Null) {
      if (!text->empty())
        return fail(node, "the empty path has no path string");
      return owner->createEmptyPath(false);
    }
    std::optional<om::TargetKind> kind;
    if (kindNode->kind == Node::String)
      kind = om::symbolizeTargetKind(kindNode->text);
    if (!kind)
      return fail(node, "'kind' must be a target kind or null");
    llvm::SmallVector<om::PathStepRef> steps;
    StringRef module, ref, field;
    if (failed(om::parsePath(*text, steps, module, ref, field,
                             /*allowEmptyModule=*/true)))
      return fail(node, "not a path");
    std::vector<ev::PathStep> copied;
    for (auto [stepModule, instance] : steps)
      copied.push_back({stepModule.str(), instance.str()});
    ev::PathValue *path = owner->createPath(
        false, kind, std::move(copied), module.str(), ref.str(), field.str());
    if (path->getText() != *text)
      return fail(node, "not a path as om-eval writes it");
    return path;
  }
  if (hasMembers(node, {"module", "name"})) {
    const std::string *module = stringMember(node, "module");
    const std::string *name = module ? stringMember(node, "name") : nullptr;
    return name ? owner->createReference(*module, *name) : nullptr;
  }
  if (hasMembers(node, {"symbol"})) {
    const std::string *name = stringMember(node, "symbol");
    return name ? owner->createSymbolRef(*name) : nullptr;
  }
  return fail(node, "not a value as om-eval writes it");
}

ev::ValueNode *ValueReader::start(Node *node) {
  switch (node->kind) {
  case Node::Null:
    return owner->createUnknown(ev::ValueType::getAny());
  case Node::Bool:
    return owner->createBool(node->boolean);
  case Node::Number:
    return integer(node);
  case Node::String:
    return owner->createString(node->text);
  case Node::Array:
    return nullptr;
  case Node::Object:
    if (node->member("class"))
      return object(node);
    return special(node);
  }
  return nullptr;
}

ev::ValueNode *ValueReader::read(Node *root) {
  // An array or an object whose values are being read.
  struct Frame {
    Node *node;
    /// The object to fill; null for an array.
    ev::ObjectValue *object;
    std::vector<ev::ValueNode *> elements;
    size_t next = 0;
  };
  std::vector<Frame> stack;
  ev::ValueNode *result = nullptr;
  auto deliver = [&](ev::ValueNode *value) {
    if (stack.empty()) {
      result = value;
      return;
    }
    Frame &top = stack.back();
    if (top.object)
      top.object->setField(top.next++, value);
    else
      top.elements.push_back(value), ++top.next;
  };
  auto enter = [&](Node *node) -> bool {
    ev::ValueNode *value = start(node);
    if (fault)
      return false;
    if (node->kind == Node::Array) {
      stack.push_back({node, nullptr, {}});
      return true;
    }
    auto *object = llvm::dyn_cast<ev::ObjectValue>(value);
    if (object && node->member("class")) {
      // Delivered at once, so that a reference back to it finds it filled
      // in place.
      deliver(object);
      stack.push_back({node->member("fields"), object, {}});
      return true;
    }
    deliver(value);
    return true;
  };
  if (!enter(root))
    return nullptr;
  while (!stack.empty()) {
    Frame &top = stack.back();
    if (top.next < top.node->items.size()) {
      if (!enter(top.node->items[top.next]))
        return nullptr;
      continue;
    }
    Frame done = std::move(top);
    stack.pop_back();
    if (!done.object)
      deliver(owner->createList(listType.get(), std::move(done.elements)));
  }
  return result;
}

/// The line and column of `offset` in `text`, from 1.
static std::string position(StringRef text, size_t offset) {
  StringRef before = text.take_front(offset);
  size_t line = before.count('\n') + 1;
  size_t column = offset - (before.rfind('\n') + 1) + 1;
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

static py::object loadJSON(std::string_view data) {
  StringRef text(data.data(), data.size());
  auto owner = ev::ValueOwner::create();
  std::optional<Fault> fault;
  ev::ValueNode *root = nullptr;
  {
    py::gil_scoped_release release;
    TreeReader tree(text);
    Node *top = tree.read();
    fault = tree.fault;
    if (top) {
      ValueReader values(owner);
      root = values.read(top);
      fault = values.fault;
    }
  }
  if (fault)
    throw py::value_error("not an evaluation as om-eval writes it: " +
                          position(text, fault->offset) + ": " +
                          fault->message);
  return toPython(root, std::make_shared<Evaluation>(owner, root));
}

void tessark::python::populateDocuments(py::module_ &m) {
  m.def("_load_json", &loadJSON, py::arg("text"),
        "Reads om-eval's JSON into values; raises ValueError on a fault.");
}

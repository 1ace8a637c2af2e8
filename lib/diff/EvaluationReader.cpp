//===- EvaluationReader.cpp - om-eval's JSON form into a graph ------------===//
//
// The reader keeps what a generic JSON library drops: the order of an
// object's fields and integers of any width (kept as their text). It parses
// with an explicit stack, so the nesting depth costs no machine stack; the
// depth is bounded all the same, because the comparison that follows
// recurses.
//
//===----------------------------------------------------------------------===//

#include "DiffNode.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/ADT/Twine.h"
#include "llvm/Support/ConvertUTF.h"
#include "llvm/Support/JSON.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;
using namespace tessark::om::diff;

namespace {

/// A JSON value as read: scalars keep their source span, containers their
/// members in order.
struct JSONItem {
  // Scalar, Array and Object follow JSON syntax here; convert later decides which objects become
  // object nodes and which are kept as scalar text.
  enum class Kind : uint8_t { Scalar, Array, Object };
  Kind kind;
  // Half-open byte range in the source text. Both start at the item's first byte, and end is set
  // once the item has been read.
  size_t begin = 0, end = 0;
  // For objects, keys[i] names members[i]; arrays leave keys empty. Members are indices into
  // Reader::items, which stay valid when that vector grows.
  std::vector<std::string> keys;
  std::vector<unsigned> members;
};

class Reader {
public:
  // Text, name and options are held by reference and must outlive the reader. The nodes it makes
  // own their strings, so the graph does not need the text.
  Reader(StringRef text, StringRef name, const Evaluation::Options &options)
      : text(text), name(name), options(options) {}

  Error read(Evaluation::Storage &storage);

private:
  /// An error at the current position, as `name:line:col: error: ...`.
  Error fail(const Twine &message) {
    StringRef before = text.take_front(std::min(pos, text.size()));
    size_t line = before.count('\n') + 1;
    size_t column = before.size() - (before.rfind('\n') + 1) + 1;
    return createStringError(inconvertibleErrorCode(),
                             name + ":" + Twine(line) + ":" + Twine(column) +
                                 ": error: " + message);
  }
  void skipSpace() {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' ||
                                 text[pos] == '\n' || text[pos] == '\r'))
      ++pos;
  }
  /// An error about the document as a whole.
  Error invalid(const Twine &message) {
    return createStringError(inconvertibleErrorCode(),
                             name + ": error: " + message);
  }
  Error parse();
  Error parseScalar(unsigned item);
  Error parseString(std::string *out);
  Error parseNumber();
  Error parseWord(StringRef word);
  // Records the current position as the start, so it must be called before the item's text is
  // consumed. The returned index equals the size of items before the call, which parse relies on
  // when it links a member to its parent.
  unsigned newItem(JSONItem::Kind kind) {
    items.push_back({kind, pos, pos, {}, {}});
    return items.size() - 1;
  }

  Error convert(Evaluation::Storage &storage);
  std::string compactText(const JSONItem &item);

  StringRef text;
  StringRef name;
  const Evaluation::Options &options;
  // The read position shared by the parsing methods. Once parsing is done, convert and compactText
  // move it to reread strings and put it back.
  size_t pos = 0;
  // In document order: a container comes before its members, and a nested item starts before its
  // container ends.
  std::vector<JSONItem> items;
};

} // namespace

// Expects pos on the opening quote and leaves it after the closing one. With a null out the string
// is merely checked; on failure out is not written.
Error Reader::parseString(std::string *out) {
  ++pos; // the opening quote
  std::string value;
  while (true) {
    size_t run = pos;
    // Copies ordinary bytes in runs. The cast matters where char is signed: bytes of multi-byte
    // UTF-8 characters would otherwise be negative and be taken for control characters.
    while (pos < text.size() && text[pos] != '"' && text[pos] != '\\' &&
           (unsigned char)text[pos] >= 0x20)
      ++pos;
    value.append(text.data() + run, pos - run);
    if (pos >= text.size())
      return fail("unterminated string");
    char c = text[pos];
    if (c == '"')
      break;
    if (c != '\\')
      return fail("control character in string");
    if (++pos >= text.size())
      return fail("unterminated string");
    char e = text[pos++];
    switch (e) {
    case '"':
    case '\\':
    case '/':
      value += e;
      continue;
    case 'b':
      value += '\b';
      continue;
    case 'f':
      value += '\f';
      continue;
    case 'n':
      value += '\n';
      continue;
    case 'r':
      value += '\r';
      continue;
    case 't':
      value += '\t';
      continue;
    case 'u':
      break;
    default:
      return fail("invalid escape in string");
    }
    // Reads exactly four hex digits and advances past them; on failure pos stays at the digits, so
    // the error points there.
    auto hex4 = [&](unsigned &code) {
      StringRef digits = text.substr(pos, 4);
      if (digits.size() != 4 || !llvm::all_of(digits, [](char c) { return isHexDigit(c); }))
        return false;
      digits.getAsInteger(16, code);
      pos += 4;
      return true;
    };
    unsigned code;
    if (!hex4(code))
      return fail("invalid \\u escape in string");
    // Characters beyond 0xFFFF are escaped as a high and a low surrogate, which must follow each
    // other directly. D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (code >= 0xD800 && code < 0xDC00) {
      unsigned low;
      if (!text.substr(pos).starts_with("\\u") || (pos += 2, !hex4(low)) ||
          low < 0xDC00 || low >= 0xE000)
        return fail("unpaired surrogate in string");
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    } else if (code >= 0xDC00 && code < 0xE000) {
      return fail("unpaired surrogate in string");
    }
    // Four bytes are enough, since the largest code point a surrogate pair can form is 0x10FFFF.
    // The conversion advances cursor, which gives the length.
    char buffer[4];
    char *cursor = buffer;
    ConvertCodePointToUTF8(code, cursor);
    value.append(buffer, cursor - buffer);
  }
  ++pos; // the closing quote
  // Raw bytes were copied unchecked above, so the finished value is validated as a whole.
  if (!json::isUTF8(value))
    return fail("invalid UTF-8 in string");
  if (out)
    *out = std::move(value);
  return Error::success();
}

// Checks the syntax without computing a value, so integers of any width pass and no precision is
// lost.
Error Reader::parseNumber() {
  if (pos < text.size() && text[pos] == '-')
    ++pos;
  auto digits = [&] {
    size_t from = pos;
    while (pos < text.size() && isDigit(text[pos]))
      ++pos;
    return pos - from;
  };
  size_t first = pos;
  // digits runs first, so text[first] is read just when a digit is there. "0" and "0.5" pass,
  // while "01" fails because its integer part has two digits starting with 0.
  if (!digits() || (text[first] == '0' && pos - first > 1))
    return fail("invalid number");
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    if (!digits())
      return fail("invalid number");
  }
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
      ++pos;
    if (!digits())
      return fail("invalid number");
  }
  return Error::success();
}

// Matches a prefix; for "truex" the leftover x is rejected by parse, which expects a separator, a
// closing bracket or the end next.
Error Reader::parseWord(StringRef word) {
  if (!text.substr(pos).starts_with(word))
    return fail("invalid value");
  pos += word.size();
  return Error::success();
}

// Chooses the parser by the first character, so pos must lie inside the text. Strings are not kept
// here: the span is enough to decode them again later.
Error Reader::parseScalar(unsigned item) {
  char c = text[pos];
  Error err = c == '"'                 ? parseString(nullptr)
              : c == 't'               ? parseWord("true")
              : c == 'f'               ? parseWord("false")
              : c == 'n'               ? parseWord("null")
              : (c == '-' || isDigit(c)) ? parseNumber()
                                         : fail("invalid value");
  items[item].end = pos;
  return err;
}

/// Parses one JSON document into `items`, item 0 its top value.
Error Reader::parse() {
  // The open containers, innermost last.
  std::vector<unsigned> open;
  // True when a value must come next, false after a complete value, when a comma or closing
  // bracket must follow. It stays true after a comma, so "[1,]" fails as an invalid value.
  bool expectValue = true;
  skipSpace();
  while (true) {
    if (expectValue) {
      if (pos >= text.size())
        return fail("unexpected end of input");
      char c = text[pos];
      // The link is made before the item exists, using the index it is about to get. It also has
      // to come first because newItem may reallocate items and invalidate the parent reference.
      if (!open.empty()) {
        JSONItem &parent = items[open.back()];
        parent.members.push_back(items.size());
      }
      if (c == '[' || c == '{') {
        // Counts the containers already open: with a limit of 2, "[[1]]" is read and a third
        // opening bracket fails.
        if (open.size() >= options.maxDepth)
          return fail("nesting deeper than " + Twine(options.maxDepth));
        unsigned item = newItem(c == '[' ? JSONItem::Kind::Array
                                         : JSONItem::Kind::Object);
        open.push_back(item);
        ++pos;
        skipSpace();
        // An empty container is closed at once, since the general path would demand a value or key
        // after the opening bracket.
        if (pos < text.size() && text[pos] == (c == '[' ? ']' : '}')) {
          ++pos;
          items[item].end = pos;
          open.pop_back();
          expectValue = false;
        } else if (c == '{') {
          if (pos >= text.size() || text[pos] != '"')
            return fail("expected a string key");
          std::string key;
          if (Error err = parseString(&key))
            return err;
          // The key is stored ahead of its value, whose index joins members in the next round, so
          // keys and members stay in step.
          items[item].keys.push_back(std::move(key));
          skipSpace();
          if (pos >= text.size() || text[pos++] != ':')
            return fail("expected ':'");
        }
        skipSpace();
        if (!expectValue && open.empty())
          break;
        continue;
      }
      unsigned item = newItem(JSONItem::Kind::Scalar);
      if (Error err = parseScalar(item))
        return err;
      expectValue = false;
      skipSpace();
      if (open.empty())
        break;
      continue;
    }
    // After a value inside a container.
    if (pos >= text.size())
      return fail("unexpected end of input");
    JSONItem &container = items[open.back()];
    bool isObject = container.kind == JSONItem::Kind::Object;
    char c = text[pos++];
    if (c == ',') {
      skipSpace();
      if (isObject) {
        if (pos >= text.size() || text[pos] != '"')
          return fail("expected a string key");
        std::string key;
        if (Error err = parseString(&key))
          return err;
        container.keys.push_back(std::move(key));
        skipSpace();
        if (pos >= text.size() || text[pos++] != ':')
          return fail("expected ':'");
        skipSpace();
      }
      expectValue = true;
      continue;
    }
    if (c != (isObject ? '}' : ']')) {
      // Steps back so the error points at the unexpected character.
      --pos;
      return fail(isObject ? "expected ',' or '}'" : "expected ',' or ']'");
    }
    container.end = pos;
    open.pop_back();
    skipSpace();
    if (open.empty())
      break;
  }
  skipSpace();
  if (pos != text.size())
    return fail("unexpected text after the value");
  return Error::success();
}

/// The compact JSON of a scalar item: its source without insignificant
/// space, strings in one escaping.
std::string Reader::compactText(const JSONItem &item) {
  std::string out;
  raw_string_ostream os(out);
  // parseString works on pos, so the scan borrows it and restores it at the end.
  size_t saved = pos;
  for (pos = item.begin; pos < item.end;) {
    char c = text[pos];
    if (c == '"') {
      std::string value;
      cantFail(parseString(&value));
      os << json::Value(std::move(value));
      continue;
    }
    size_t run = pos;
    while (pos < item.end && text[pos] != '"' && text[pos] != ' ' &&
           text[pos] != '\t' && text[pos] != '\n' && text[pos] != '\r')
      ++pos;
    // Numbers keep their spelling, so 1 and 1.0 yield different texts.
    os << text.slice(run, pos);
    while (pos < item.end && (text[pos] == ' ' || text[pos] == '\t' ||
                              text[pos] == '\n' || text[pos] == '\r'))
      ++pos;
  }
  pos = saved;
  return out;
}

/// Turns the items into nodes: `{"class", "fields"}` objects, `{"$ref"}`
/// references to their anchors, lists, and scalars.
Error Reader::convert(Evaluation::Storage &storage) {
  // Works in two passes: the first makes the nodes and registers the anchors, the second links
  // them. A reference may therefore come before its anchor or point to an enclosing object, which
  // forms a cycle.
  std::vector<DiffNode *> nodeOf(items.size(), nullptr);
  std::vector<std::string> refOf(items.size());
  StringMap<DiffNode *> anchors;
  auto stringAt = [&](unsigned item, std::string &out) -> bool {
    const JSONItem &member = items[item];
    if (member.kind != JSONItem::Kind::Scalar || text[member.begin] != '"')
      return false;
    size_t saved = pos;
    pos = member.begin;
    cantFail(parseString(&out));
    pos = saved;
    return true;
  };
  auto newNode = [&](DiffNode::Kind kind) {
    // Storage is a deque, so earlier node pointers survive later insertions. The id is the node
    // count so far, which makes ids dense and follows document order.
    storage.nodes.push_back(DiffNode{kind, unsigned(storage.nodes.size()),
                                     {}, {}, {}});
    return &storage.nodes.back();
  };
  // Items that are part of another node: the class, anchor and fields of an
  // object, the target of a reference.
  std::vector<bool> consumed(items.size(), false);
  for (unsigned i = 0, e = items.size(); i != e; ++i) {
    if (consumed[i])
      continue;
    const JSONItem &item = items[i];
    if (item.kind == JSONItem::Kind::Array) {
      nodeOf[i] = newNode(DiffNode::Kind::List);
      continue;
    }
    if (item.kind == JSONItem::Kind::Object) {
      const auto &keys = item.keys;
      // A reference gets no node of its own; nodeOf stays null and refOf keeps the target for
      // resolve.
      if (keys.size() == 1 && keys[0] == "$ref") {
        if (!stringAt(item.members[0], refOf[i]) ||
            !StringRef(refOf[i]).starts_with("#"))
          return invalid("a $ref must be a string '#oN'");
        consumed[item.members[0]] = true;
        continue;
      }
      bool anchored = !keys.empty() && keys[0] == "$anchor";
      // Offset of the class key: 0 without an anchor, 1 with one. The keys must be exactly these
      // in this order; an object of any other form falls through to the scalar case.
      unsigned c = anchored;
      if (keys.size() == c + 2 && keys[c] == "class" && keys[c + 1] == "fields" &&
          items[item.members[c + 1]].kind == JSONItem::Kind::Object) {
        DiffNode *node = newNode(DiffNode::Kind::Object);
        if (!stringAt(item.members[c], node->text))
          return invalid("an object's class must be a string");
        std::string anchor;
        if (anchored && (!stringAt(item.members[0], anchor) ||
                         !anchors.try_emplace(anchor, node).second))
          return invalid("duplicate or invalid $anchor '" + anchor + "'");
        // The items inside the fields object are not marked, so the loop still gives them nodes of
        // their own.
        for (unsigned member : ArrayRef<unsigned>(item.members).take_front(c + 2))
          consumed[member] = true;
        nodeOf[i] = node;
        continue;
      }
    }
    DiffNode *node = newNode(DiffNode::Kind::Scalar);
    node->text = compactText(item);
    nodeOf[i] = node;
    // What a scalar holds is part of its text. Items are in document order,
    // so they are the items that start before it ends.
    while (i + 1 != e && items[i + 1].begin < item.end)
      consumed[++i] = true;
  }
  // Maps a member to its node, or through its reference to the anchored one. The leading '#' is
  // dropped first, so "#o1" looks up "o1".
  auto resolve = [&](unsigned item) -> Expected<const DiffNode *> {
    if (nodeOf[item])
      return nodeOf[item];
    DiffNode *target = anchors.lookup(StringRef(refOf[item]).drop_front());
    if (!target)
      return invalid("$ref '" + refOf[item] + "' names no $anchor");
    return target;
  };
  for (unsigned i = 0, e = items.size(); i != e; ++i) {
    DiffNode *node = nodeOf[i];
    if (!node || node->kind == DiffNode::Kind::Scalar)
      continue;
    if (node->isList()) {
      for (unsigned member : items[i].members) {
        Expected<const DiffNode *> element = resolve(member);
        if (!element)
          return element.takeError();
        node->elements.push_back(*element);
      }
      continue;
    }
    // The fields object is the last member, as the key check in the first pass guarantees.
    const JSONItem &fields = items[items[i].members.back()];
    for (auto [key, member] : llvm::zip(fields.keys, fields.members)) {
      Expected<const DiffNode *> value = resolve(member);
      if (!value)
        return value.takeError();
      node->fields.emplace_back(key, *value);
    }
  }
  // A null entry for item 0 means the document is a lone reference, so there is no node to serve
  // as root.
  if (!nodeOf[0])
    return invalid("the top value cannot be a $ref");
  storage.root = nodeOf[0];
  // The differ starts its change paths with this name, so lists and scalars need a stand-alone
  // word in place of a class.
  storage.rootName = storage.root->isObject() ? storage.root->text : "value";
  return Error::success();
}

Error Reader::read(Evaluation::Storage &storage) {
  if (Error err = parse())
    return err;
  return convert(storage);
}

// On error the partly filled storage is freed and the caller gets just the error.
Expected<std::unique_ptr<Evaluation>>
Evaluation::read(StringRef json, StringRef name, const Options &options) {
  auto storage = std::make_unique<Storage>();
  Reader reader(json, name, options);
  if (Error err = reader.read(*storage))
    return std::move(err);
  return std::unique_ptr<Evaluation>(new Evaluation(std::move(storage)));
}

Evaluation::Evaluation(std::unique_ptr<Storage> storage)
    : storage(std::move(storage)) {}
// Defined here, where Storage is a complete type, as destroying the unique_ptr to it requires.
Evaluation::~Evaluation() = default;
// The reference and the pointers inside the graph stay valid as long as this Evaluation lives.
const DiffNode &Evaluation::getRoot() const { return *storage->root; }
StringRef Evaluation::getRootName() const { return storage->rootName; }

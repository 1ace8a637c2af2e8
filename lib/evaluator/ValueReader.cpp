//===- ValueReader.cpp - Actual parameters from text and JSON -------------===//
//
// JSON is read by a small reader of its own: llvm::json reads numbers as
// 64-bit integers or doubles, and integers of any size must be read exactly.
//
//===----------------------------------------------------------------------===//

#include "om/Diagnostics.h"
#include "om/Evaluator/Parameters.h"
#include "om/OMTypes.h"
#include "om/OMUtils.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/Support/ConvertUTF.h"
#include "llvm/Support/JSON.h"

using namespace mlir;
using namespace tessark::om;
namespace ev = tessark::om::evaluator;
using llvm::APSInt;
using llvm::createStringError;
using llvm::Expected;
using tessark::om::evaluator::typeToString;

// Turns parameter text and JSON into evaluator value nodes, guided by the declared type of each
// value. JSONReader first builds a JSONNode tree that knows nothing of types, and ValueReader then
// walks that tree with the type in hand. Its fromText and fromJSON call each other: text for a
// list or any type is parsed as JSON, and JSON strings for types without a JSON form of their own
// go back through the text rules. parseValue and parseJSONValue read a single value, while
// readActualParams matches named parameters to a class and fills in those not given. Failures
// travel up as llvm::Error.
static llvm::Error makeError(const llvm::Twine &message) {
  return createStringError(llvm::inconvertibleErrorCode(), message);
}

/// Only `i1` holds booleans; `si1` and `ui1` hold the integers -1 and 1.
static bool isBoolType(Type type) { return type.isSignlessInteger(1); }

//===----------------------------------------------------------------------===//
// JSON
//===----------------------------------------------------------------------===//

namespace {

/// A parsed JSON value that keeps numbers as their text.
struct JSONNode {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  // For a Number, the characters as written, such as -12 or 1e3; for a String, the decoded
  // contents without the quotes. Other kinds leave it empty.
  std::string text;
  std::vector<JSONNode> elements;
  // Kept in source order, with repeated names as separate entries, so the caller decides which one
  // counts.
  std::vector<std::pair<std::string, JSONNode>> members;
};

// Recursive descent over one text with a single cursor, pos. A reader is good for one read() call,
// since pos is not reset. Offsets in messages are where the cursor stood when the problem was
// noticed, which can be just past the offending character.
class JSONReader {
public:
  explicit JSONReader(StringRef text) : text(text) {}

  // Reads exactly one value and demands that only white space follows it, so "1 2" is refused
  // although "1" alone is valid.
  Expected<JSONNode> read() {
    JSONNode node;
    if (auto error = readValue(node, 0))
      return std::move(error);
    skipSpace();
    if (pos != text.size())
      return fail("unexpected text after the JSON value");
    return node;
  }

private:
  // Bounds the recursion of readValue, so that deeply nested input ends in an error and not in
  // stack exhaustion.
  static constexpr unsigned kMaxDepth = 256;

  llvm::Error fail(const llvm::Twine &message) {
    return makeError("invalid JSON at offset " + llvm::Twine(pos) + ": " +
                     message);
  }
  void skipSpace() {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' ||
                                 text[pos] == '\n' || text[pos] == '\r'))
      ++pos;
  }
  // Advances past token only on a full match; otherwise pos stays put, which lets callers try
  // alternatives one after another.
  bool consume(StringRef token) {
    if (!text.substr(pos).starts_with(token))
      return false;
    pos += token.size();
    return true;
  }

  // Picks the kind of value from its first character. The outermost value has depth 0 and each
  // array or object adds one for its contents. The node must be freshly made, because strings,
  // elements and members are appended to it.
  llvm::Error readValue(JSONNode &node, unsigned depth) {
    if (depth > kMaxDepth)
      return fail("nested more than 256 levels deep");
    skipSpace();
    if (pos == text.size())
      return fail("expected a value");
    char c = text[pos];
    if (consume("null")) {
      node.kind = JSONNode::Kind::Null;
      return llvm::Error::success();
    }
    if (consume("true") || consume("false")) {
      node.kind = JSONNode::Kind::Bool;
      // c was taken before consume moved pos, so it still tells "true" from "false".
      node.boolean = c == 't';
      return llvm::Error::success();
    }
    if (c == '"') {
      node.kind = JSONNode::Kind::String;
      return readString(node.text);
    }
    if (c == '-' || llvm::isDigit(c)) {
      node.kind = JSONNode::Kind::Number;
      return readNumber(node.text);
    }
    if (c == '[') {
      ++pos;
      node.kind = JSONNode::Kind::Array;
      skipSpace();
      // The empty array is handled before the loop, because the loop expects a value at its start.
      // For the same reason a trailing comma, as in [1,], is an error.
      if (consume("]"))
        return llvm::Error::success();
      while (true) {
        node.elements.emplace_back();
        // The reference to the last element stays valid during the recursion, since deeper calls
        // grow only the child's own vectors, not this one.
        if (auto error = readValue(node.elements.back(), depth + 1))
          return error;
        skipSpace();
        if (consume("]"))
          return llvm::Error::success();
        if (!consume(","))
          return fail("expected ',' or ']'");
      }
    }
    if (c == '{') {
      ++pos;
      node.kind = JSONNode::Kind::Object;
      skipSpace();
      if (consume("}"))
        return llvm::Error::success();
      while (true) {
        skipSpace();
        std::string key;
        // Checked on every round, so a comma must be followed by another quoted name. It also
        // gives readString the opening quote that it skips unseen.
        if (pos == text.size() || text[pos] != '"')
          return fail("expected a member name");
        if (auto error = readString(key))
          return error;
        skipSpace();
        if (!consume(":"))
          return fail("expected ':'");
        node.members.emplace_back(std::move(key), JSONNode());
        if (auto error = readValue(node.members.back().second, depth + 1))
          return error;
        skipSpace();
        if (consume("}"))
          return llvm::Error::success();
        if (!consume(","))
          return fail("expected ',' or '}'");
      }
    }
    return fail("expected a value");
  }

  // Checks the shape of a number and copies its characters without converting them. Fractions and
  // exponents pass here; integer() refuses them later if the value is meant to be an integer.
  llvm::Error readNumber(std::string &out) {
    size_t start = pos;
    consume("-");
    // Skips a run of digits and reports whether there was at least one, so "-", "1." and "1e" all
    // fail.
    auto digits = [&] {
      size_t begin = pos;
      while (pos < text.size() && llvm::isDigit(text[pos]))
        ++pos;
      return pos != begin;
    };
    if (!digits())
      return fail("expected digits");
    if (consume(".") && !digits())
      return fail("expected digits");
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
      ++pos;
      // At most one sign may follow the exponent letter: minus is tried only if there was no plus.
      if (!consume("+"))
        consume("-");
      if (!digits())
        return fail("expected digits");
    }
    out = text.slice(start, pos).str();
    return llvm::Error::success();
  }

  llvm::Error readHex4(unsigned &value) {
    if (pos + 4 > text.size())
      return fail("expected four hex digits");
    value = 0;
    for (char c : text.substr(pos, 4)) {
      unsigned digit = llvm::hexDigitValue(c);
      // hexDigitValue returns -1U for a character that is not a hex digit.
      if (digit == -1U)
        return fail("expected four hex digits");
      value = value * 16 + digit;
    }
    pos += 4;
    return llvm::Error::success();
  }

  // Decodes a string whose opening quote is at pos, and leaves pos after the closing quote. The
  // result is appended to out, which must therefore start empty.
  llvm::Error readString(std::string &out) {
    ++pos;
    while (true) {
      if (pos == text.size())
        return fail("unterminated string");
      char c = text[pos++];
      if (c == '"')
        break;
      // The cast matters where char is signed: bytes of 0x80 and above would be negative there and
      // be taken for control characters, which would refuse all non-ASCII text.
      if (static_cast<unsigned char>(c) < 0x20)
        return fail("control character in string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos == text.size())
        return fail("unterminated string");
      char escape = text[pos++];
      switch (escape) {
      case '"':
      case '\\':
      case '/':
        out += escape;
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        unsigned code;
        if (auto error = readHex4(code))
          return error;
        if (code >= 0xD800 && code < 0xDC00) {
          unsigned low;
          if (!consume("\\u"))
            return fail("unpaired surrogate");
          if (auto error = readHex4(low))
            return error;
          if (low < 0xDC00 || low >= 0xE000)
            return fail("unpaired surrogate");
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        } else if (code >= 0xDC00 && code < 0xE000) {
          return fail("unpaired surrogate");
        }
        char buffer[4];
        char *end = buffer;
        // Moves end past the bytes it writes, at most four, so buffer to end is the encoded
        // character.
        llvm::ConvertCodePointToUTF8(code, end);
        out.append(buffer, end);
        break;
      }
      default:
        return fail("invalid escape");
      }
    }
    // Raw bytes were copied unchecked above, so the whole string is validated once, when it is
    // complete.
    if (!llvm::json::isUTF8(out))
      return fail("invalid UTF-8 in string");
    return llvm::Error::success();
  }

  StringRef text;
  size_t pos = 0;
};

/// Builds values of one owner from text and JSON.
class ValueReader {
public:
  ValueReader() : owner(ev::ValueOwner::create()) {}

  // Reads the plain spelling of a type, in which strings need no quotes. Lists and the any type
  // are the exception and take JSON.
  Expected<ev::ValueNode *> fromText(Type type, StringRef text);
  Expected<ev::ValueNode *> fromJSON(Type type, const JSONNode &node);

  // Turns a raw node pointer into the form handed to callers. The value must have been made by
  // this reader, as it is shared through this reader's owner.
  std::shared_ptr<ev::ValueNode> share(ev::ValueNode *value) {
    return owner->share(value);
  }

private:
  Expected<ev::ValueNode *> integer(Type type, StringRef text);
  Expected<ev::ValueNode *> path(Type type, StringRef text);
  llvm::Error mismatch(Type type, StringRef given) {
    return makeError("expected a value of type " + typeToString(type) +
                     ", but got " + given);
  }

  // Creates all nodes of this reader, so the elements of a list and the list itself have the same
  // owner.
  std::shared_ptr<ev::ValueOwner> owner;
};

} // namespace

/// The longest decimal integer read; 20,000 digits are about 66,000 bits.
static constexpr size_t kMaxDigits = 20000;

// Reads an optional sign and decimal digits at full precision, then fits the result to the type.
// It takes the OM integer type, the any type and builtin integer types; another type would break
// the cast below.
Expected<ev::ValueNode *> ValueReader::integer(Type type, StringRef text) {
  StringRef digits = text;
  bool negative = digits.consume_front("-");
  if (!negative)
    digits.consume_front("+");
  if (digits.empty() || !llvm::all_of(digits, llvm::isDigit))
    return makeError("expected a decimal integer, but got '" + text + "'");
  // Leading zeros count towards the limit, and the check comes before the conversion so that
  // overlong input costs little.
  if (digits.size() > kMaxDigits)
    return makeError("integer of " + llvm::Twine(digits.size()) +
                     " digits is too long");
  llvm::APInt magnitude;
  // getAsInteger returns true on failure and widens magnitude as far as the digits require.
  if (digits.getAsInteger(10, magnitude))
    return makeError("expected a decimal integer, but got '" + text + "'");
  // One more bit for the sign.
  llvm::APInt value = magnitude.zext(magnitude.getBitWidth() + 1);
  if (negative)
    value.negate();
  // The smallest two's complement width that holds the value: 8 bits for 127 and for -128, but 9
  // for 128.
  unsigned needed = value.getSignificantBits();

  if (isa<OMIntegerType, AnyType>(type)) {
    // OM integers have no fixed width, so they take 64 bits and grow only when needed.
    // 9223372036854775808, which is 2^63, needs 65 bits with its sign and gets 65.
    unsigned width = std::max(64u, needed);
    return owner->createOMInteger(APSInt(value.sextOrTrunc(width), false));
  }
  auto intType = cast<IntegerType>(type);
  unsigned width = intType.getWidth();
  // The range depends on signedness. With 8 bits, unsigned takes 0 to 255 and signed -128 to 127.
  // Signless takes both ranges, -128 to 255, because the type does not say how its bits are to be
  // read.
  bool fits;
  if (intType.isUnsigned())
    fits = !negative && magnitude.getActiveBits() <= width;
  else if (intType.isSigned())
    fits = needed <= width;
  else
    fits = negative ? needed <= width : magnitude.getActiveBits() <= width;
  if (!fits)
    return makeError("integer " + text + " does not fit in " +
                     typeToString(type));
  // Truncation loses nothing after the check above. A signless value is carried as signed, so 255
  // in i8 has the same bits as -1.
  return owner->createBuiltinInteger(
      typeToString(type),
      APSInt(value.sextOrTrunc(width), intType.isUnsigned()));
}

// Reads the four path types. Base paths are a bare path, while the other two are a target kind,
// one space and a path. The frozen types share the syntax of their counterparts and differ only in
// the flag passed on.
Expected<ev::ValueNode *> ValueReader::path(Type type, StringRef text) {
  MLIRContext *context = type.getContext();
  auto toSteps = [](PathAttr attr) {
    std::vector<ev::PathStep> steps;
    for (const PathElement &element : attr.getPath())
      steps.push_back(
          {element.module.getValue().str(), element.instance.getValue().str()});
    return steps;
  };
  bool frozen = isa<FrozenBasePathType, FrozenPathType>(type);
  if (isa<BasePathType, FrozenBasePathType>(type)) {
    PathAttr attr;
    // The parse functions return a result that converts to true on failure.
    if (parseBasePath(context, text, attr))
      return makeError("invalid base path '" + text + "'");
    return owner->createBasePath(frozen, toSteps(attr));
  }
  if (text.empty())
    return owner->createEmptyPath(frozen);
  // Splits at the first space only. Without a space, keyword is the whole text and spelling is
  // empty.
  auto [keyword, spelling] = text.split(' ');
  std::optional<TargetKind> kind = symbolizeTargetKind(keyword);
  if (!kind)
    return makeError("expected a target kind and a path, but got '" + text +
                     "'");
  PathAttr attr;
  StringAttr module, ref, field;
  if (parsePath(context, spelling, attr, module, ref, field))
    return makeError("invalid path '" + spelling + "'");
  return owner->createPath(frozen, kind, toSteps(attr), module.str(), ref.str(),
                           field.str());
}

Expected<ev::ValueNode *> ValueReader::fromText(Type type, StringRef text) {
  if (isa<OMIntegerType>(type))
    return integer(type, text);
  if (isa<IntegerType>(type)) {
    // Integers of every other kind, si1 and ui1 included, are read as digits; i1 takes only the
    // two words.
    if (!isBoolType(type))
      return integer(type, text);
    if (text == "true" || text == "false")
      return owner->createBool(text == "true");
    return makeError("expected true or false, but got '" + text + "'");
  }
  if (isa<StringType>(type))
    return owner->createString(text);
  if (isa<BasePathType, FrozenBasePathType, PathType, FrozenPathType>(type))
    return path(type, text);
  if (isa<SymbolRefType>(type)) {
    // The leading @ is optional here, unlike in a reference, where both halves need it.
    text.consume_front("@");
    return owner->createSymbolRef(text);
  }
  if (isa<ReferenceType>(type)) {
    // If "::" is absent, split leaves name empty, and the test for its @ then fails.
    auto [module, name] = text.split("::");
    if (!module.consume_front("@") || !name.consume_front("@") ||
        module.empty() || name.empty())
      return makeError("expected @Module::@name, but got '" + text + "'");
    return owner->createReference(module, name);
  }
  if (isa<ListType, AnyType>(type)) {
    // For the any type the JSON form decides the result: 5 becomes an integer, "5" in quotes a
    // string, and a bare word is an error.
    Expected<JSONNode> node = JSONReader(text).read();
    if (!node)
      return node.takeError();
    return fromJSON(type, *node);
  }
  return makeError("cannot read a value of type " + typeToString(type));
}

// Converts a parsed node, checking its kind against the type. Lists recurse with their element
// type, and types without a JSON form of their own are read from a string by fromText.
Expected<ev::ValueNode *> ValueReader::fromJSON(Type type,
                                                const JSONNode &node) {
  using Kind = JSONNode::Kind;
  // Tested before any type, so null gives an unknown value of whatever type is expected, also
  // inside a list.
  if (node.kind == Kind::Null)
    return owner->createUnknown(typeToString(type));
  if (isa<AnyType>(type)) {
    if (node.kind == Kind::Number)
      return integer(type, node.text);
    if (node.kind == Kind::String)
      return owner->createString(node.text);
    if (node.kind == Kind::Bool)
      return owner->createBool(node.boolean);
    return mismatch(type, "a JSON array or object");
  }
  // A quoted integer is accepted too, which lets JSON writers that cannot emit large numbers
  // exactly pass them as strings. Numbers such as 1.0 or 1e3 are refused by integer(), even though
  // they are whole.
  if (isa<OMIntegerType>(type) ||
      (isa<IntegerType>(type) && !isBoolType(type))) {
    if (node.kind == Kind::Number || node.kind == Kind::String)
      return integer(type, node.text);
    return mismatch(type, "another JSON value");
  }
  if (isa<IntegerType>(type)) {
    if (node.kind == Kind::Bool)
      return owner->createBool(node.boolean);
    return mismatch(type, "another JSON value than true or false");
  }
  if (auto list = dyn_cast<ListType>(type)) {
    if (node.kind != Kind::Array)
      return mismatch(type, "another JSON value than an array");
    std::vector<ev::ValueNode *> elements;
    // The first element that cannot be read fails the entire list.
    for (const JSONNode &element : node.elements) {
      Expected<ev::ValueNode *> value =
          fromJSON(list.getElementType(), element);
      if (!value)
        return value.takeError();
      elements.push_back(*value);
    }
    return owner->createList(typeToString(list.getElementType()),
                             std::move(elements));
  }
  if (node.kind != Kind::String)
    return mismatch(type, "another JSON value than a string");
  // Lists and the any type have returned above, so a string is not parsed as JSON a second time
  // here.
  return fromText(type, node.text);
}

Expected<std::shared_ptr<ev::ValueNode>> ev::parseValue(Type type,
                                                        StringRef text) {
  ValueReader reader;
  Expected<ValueNode *> value = reader.fromText(type, text);
  if (!value)
    return value.takeError();
  // The raw pointer must be shared before the function returns, because reader then gives up its
  // hold on the owner.
  return reader.share(*value);
}

Expected<std::shared_ptr<ev::ValueNode>> ev::parseJSONValue(Type type,
                                                            StringRef json) {
  Expected<JSONNode> node = JSONReader(json).read();
  if (!node)
    return node.takeError();
  ValueReader reader;
  Expected<ValueNode *> value = reader.fromJSON(type, *node);
  if (!value)
    return value.takeError();
  return reader.share(*value);
}

// Produces one value for each formal parameter, in the order the class declares them and not the
// order given. JSON is read first and text second.
Expected<std::vector<std::shared_ptr<ev::ValueNode>>>
ev::readActualParams(const Evaluator &evaluator, StringRef className,
                     ArrayRef<std::pair<std::string, std::string>> textParams,
                     StringRef jsonParams, bool allowUnknown) {
  ClassLike cls = evaluator.lookupClass(className);
  if (!cls)
    return makeError("unknown class '" + className + "'");
  Block *body = cls.getBody().empty() ? nullptr : &cls.getBody().front();
  ArrayAttr names = cls.getFormalParamNames();
  llvm::SmallVector<std::pair<StringRef, Type>> formals;
  // Names and types are paired by position from the attribute and the block arguments. Without a
  // body or names there are no formals, and any parameter given is then unknown.
  if (body && names)
    for (auto [arg, name] : llvm::zip(body->getArguments(), names))
      formals.emplace_back(cast<StringAttr>(name).getValue(), arg.getType());
  auto indexOf = [&](StringRef name) -> std::optional<size_t> {
    for (auto [i, formal] : llvm::enumerate(formals))
      if (formal.first == name)
        return i;
    return std::nullopt;
  };
  auto unknownParam = [&](StringRef name) {
    SmallVector<StringRef> names;
    for (auto &formal : formals)
      names.push_back(formal.first);
    return makeError("class '" + className + "' has no parameter '" + name +
                     "'" + tessark::suggestName(name, names, "parameters"));
  };

  // A single reader serves all parameters, so their values have one owner.
  ValueReader reader;
  // Runs parallel to formals; a null entry marks a parameter that has not been given yet.
  std::vector<ValueNode *> values(formals.size(), nullptr);
  // Looks up the name, passes the declared type to convert and stores the result. A later value
  // for the same name replaces the earlier one, so the last JSON duplicate wins and text beats
  // JSON, but every value given must still convert. Errors get the parameter name in front.
  auto read = [&](StringRef name, auto &&convert) -> llvm::Error {
    std::optional<size_t> index = indexOf(name);
    if (!index)
      return unknownParam(name);
    Expected<ValueNode *> value = convert(formals[*index].second);
    if (!value)
      return makeError("parameter '" + name +
                       "': " + llvm::toString(value.takeError()));
    values[*index] = *value;
    return llvm::Error::success();
  };

  // An empty string stands for no JSON at all; the reader would reject it for lacking a value.
  if (!jsonParams.empty()) {
    Expected<JSONNode> node = JSONReader(jsonParams).read();
    if (!node)
      return node.takeError();
    if (node->kind != JSONNode::Kind::Object)
      return makeError("the parameters must be a JSON object");
    // member is captured by an explicit initialiser because lambdas cannot capture structured
    // bindings directly before C++20.
    for (const auto &[name, member] : node->members)
      if (auto error = read(name, [&, &member = member](Type type) {
            return reader.fromJSON(type, member);
          }))
        return std::move(error);
  }
  for (const auto &[name, text] : textParams)
    if (auto error = read(name, [&, &text = text](Type type) {
          return reader.fromText(type, text);
        }))
      return std::move(error);

  std::string missing;
  for (auto [i, formal] : llvm::enumerate(formals)) {
    if (values[i])
      continue;
    Type type = formal.second;
    // Path parameters may be left out whatever allowUnknown says: they get a default from fromText
    // and do not become unknown. cantFail requires that fromText accepts this text for all four
    // path types.
    if (isa<BasePathType, FrozenBasePathType>(type)) {
      values[i] = llvm::cantFail(reader.fromText(type, ""));
      continue;
    }
    if (isa<PathType, FrozenPathType>(type)) {
      values[i] = llvm::cantFail(reader.fromText(type, ""));
      continue;
    }
    if (allowUnknown) {
      // A default JSONNode has kind Null, which fromJSON turns into an unknown value before
      // anything can fail.
      values[i] = llvm::cantFail(reader.fromJSON(type, JSONNode()));
      continue;
    }
    if (!missing.empty())
      missing += ", ";
    // Names are gathered over the whole loop, so that one error lists every missing parameter with
    // its type.
    missing += formal.first.str() + " (" + typeToString(type) + ")";
  }
  if (!missing.empty())
    return makeError("missing actual parameters of class '" + className +
                     "': " + missing);

  std::vector<std::shared_ptr<ValueNode>> result;
  // No entry is null by now, since a gap was either filled above or reported as missing.
  for (ValueNode *value : values)
    result.push_back(reader.share(value));
  return result;
}

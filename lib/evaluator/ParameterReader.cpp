//===- ParameterReader.cpp - Parameters from text and JSON ----------------===//
//
// The readers of the text notation and of JSON only parse and call the typed
// builders, which check and charge each value. JSON is read by a reader of
// its own that builds the values while it reads: llvm::json reads numbers as
// 64-bit integers or doubles, and building a document first would cost
// several times the values.
//
//===----------------------------------------------------------------------===//

#include "ParameterReader.h"
#include "om/Diagnostics.h"
#include "om/OMUtils.h"
#include "llvm/ADT/SmallString.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/Support/ConvertUTF.h"
#include "llvm/Support/JSON.h"
#include "llvm/Support/MathExtras.h"

using namespace mlir;
using namespace tessark::om;
using namespace tessark::om::evaluator;
using Kind = ValueType::Kind;
using llvm::APInt;
using llvm::APSInt;
using llvm::Twine;

// Shortens long input through `quoteForMessage`, so that a rejected value of many kilobytes cannot
// flood its own error message.
static std::string quote(StringRef text) { return quoteForMessage(text); }

//===----------------------------------------------------------------------===//
// Integer text
//===----------------------------------------------------------------------===//

namespace {

/// An integer in the text notation: its sign, radix and digits.
struct IntegerText {
  // Set only by a leading `-`. A leading `+` is dropped without a trace, and the digits hold the
  // magnitude alone.
  bool negative = false;
  unsigned radix = 10;
  /// The digits, `_` separators included, leading zeros not.
  StringRef digits;
  // Counts from the first nonzero digit and leaves separators out, so `0x00_1F` has digits `1F`
  // and a count of 2, and any spelling of zero has a count of 0. The width estimate and the word
  // count both rest on this.
  size_t numDigits = 0;
};

} // namespace

/// Splits `text` into sign, radix and digits and checks the digits: `_`
/// only between two digits, or after a radix prefix.
static std::optional<IntegerText> splitInteger(StringRef text) {
  IntegerText result;
  StringRef rest = text;
  // The sign comes before the radix prefix, so `-0x10` is read and `0x-10` is refused at its `-`.
  // A `+` is tried only when there was no `-`, so `-+1` fails as well.
  result.negative = rest.consume_front("-");
  if (!result.negative)
    rest.consume_front("+");
  bool prefixed = true;
  if (rest.consume_front_insensitive("0x"))
    result.radix = 16;
  else if (rest.consume_front_insensitive("0o"))
    result.radix = 8;
  else if (rest.consume_front_insensitive("0b"))
    result.radix = 2;
  else
    prefixed = false;
  // One separator may follow a prefix, as in `0x_FF`. It is taken here because the loop below
  // refuses a `_` that has no digit before it.
  if (prefixed)
    rest.consume_front("_");
  bool afterDigit = false, significant = false;
  // If no nonzero digit turns up, this stays at the end, so the digits of zero come out empty.
  size_t start = rest.size();
  for (auto [i, c] : llvm::enumerate(rest)) {
    if (c == '_') {
      // Refuses a leading, doubled or trailing separator: `_1`, `1__0` and `1_`.
      if (!afterDigit || i + 1 == rest.size())
        return std::nullopt;
      afterDigit = false;
      continue;
    }
    // `hexDigitValue` gives the largest unsigned value for a character that is no hex digit, so
    // this one comparison refuses both foreign characters and digits too large for the radix, such
    // as `8` in octal.
    unsigned digit = llvm::hexDigitValue(c);
    if (digit >= result.radix)
      return std::nullopt;
    afterDigit = true;
    if (!significant && digit != 0) {
      significant = true;
      start = i;
    }
    // Adds 0 while only leading zeros were seen and 1 for each digit from the first significant
    // one on.
    result.numDigits += significant;
  }
  // Still false when there was no digit at all, as for an empty text, a lone sign or a bare `0x`.
  if (!afterDigit)
    return std::nullopt;
  result.digits = rest.drop_front(start);
  return result;
}

/// The magnitude of `text`, in `words`, least significant first.
static void readMagnitude(const IntegerText &text,
                          llvm::SmallVectorImpl<uint64_t> &words) {
  // Used only for the radixes that are powers of two: 4 for hex, 3 for octal and 1 for binary. The
  // decimal path below needs `words` to be empty on entry, since it multiplies what is already
  // there.
  unsigned bitsPerDigit = llvm::Log2_32(text.radix);
  if (text.radix != 10) {
    // From the least significant digit, bit by bit into the words.
    words.assign((text.numDigits * bitsPerDigit + 63) / 64, 0);
    size_t bit = 0;
    for (char c : llvm::reverse(text.digits)) {
      if (c == '_')
        continue;
      uint64_t digit = llvm::hexDigitValue(c);
      words[bit / 64] |= digit << (bit % 64);
      // Only octal digits can straddle two words, as 64 is no multiple of 3. The digit at bit 63
      // leaves its low bit in this word and its upper two bits in the next. The next word exists,
      // because the word count was rounded up from the bits of all digits.
      if (bit % 64 + bitsPerDigit > 64)
        words[bit / 64 + 1] |= digit >> (64 - bit % 64);
      bit += bitsPerDigit;
    }
    return;
  }
  // Decimal: multiply-accumulate 19 digits at a time.
  auto accumulate = [&](uint64_t factor, uint64_t addend) {
    // The product of two 64-bit numbers plus a 64-bit carry still fits in 128 bits, so no step can
    // overflow.
    unsigned __int128 carry = addend;
    for (uint64_t &word : words) {
      carry += static_cast<unsigned __int128>(word) * factor;
      word = static_cast<uint64_t>(carry);
      carry >>= 64;
    }
    if (carry)
      words.push_back(static_cast<uint64_t>(carry));
  };
  // `factor` is ten to the number of digits in `chunk`. For `1234` the loop ends with chunk 1234
  // and factor 10000, and the first call finds no words and simply pushes 1234.
  uint64_t chunk = 0, factor = 1;
  for (char c : text.digits) {
    if (c == '_')
      continue;
    chunk = chunk * 10 + (c - '0');
    factor *= 10;
    // Ten to the 19th is the largest power of ten that fits in 64 bits. One more digit would
    // overflow `factor`, so the chunk has to be flushed exactly here.
    if (factor == 10'000'000'000'000'000'000ULL) {
      accumulate(factor, chunk);
      chunk = 0;
      factor = 1;
    }
  }
  // A factor of 1 means no digits are pending, either because the last chunk was just flushed or
  // because the value is zero.
  if (factor != 1)
    accumulate(factor, chunk);
}

//===----------------------------------------------------------------------===//
// Text notation
//===----------------------------------------------------------------------===//

ValueNode *ParameterReader::integerText(const ValueType &type,
                                        StringRef spelling) {
  // Serves the text notation, JSON numbers and JSON strings alike, so a JSON string can give an
  // integer in hex or with separators.
  std::optional<IntegerText> integer = splitInteger(spelling);
  if (!integer)
    return impl.fail("expected an integer, but got " + quote(spelling));
  // The width is at least this; refused before the digits are read.
  double bitsPerDigit =
      integer->radix == 10 ? 3.3219 : llvm::Log2_32(integer->radix);
  // A number of n digits is at least the radix to the power n-1. Three hex digits are at least
  // 0x100, which needs 9 bits and a sign bit: 2 * 4 + 2 = 10. The decimal factor is rounded down,
  // so the estimate never exceeds the true width.
  uint64_t minBits = integer->numDigits
                         ? uint64_t((integer->numDigits - 1) * bitsPerDigit) + 2
                         : 1;
  // The extra 1 is the sign bit that the estimate includes: an unsigned type as wide as the limit
  // has no sign bit, and its largest values must get through. The exact check is left to the
  // builder.
  if (minBits > impl.options.maxIntegerBits + 1)
    return impl.fail("integer of " + Twine(integer->numDigits) +
                     " digits exceeds the limit of " +
                     Twine(impl.options.maxIntegerBits) + " bits");
  llvm::SmallVector<uint64_t> words;
  readMagnitude(*integer, words);
  // Zero has no significant digit, and so no word.
  if (words.empty())
    words.push_back(0);
  // One more bit for the sign.
  APInt value(words.size() * 64 + 1, words);
  // The spare top bit makes this exact: a magnitude that fills its words, such as 2^64 - 1, turns
  // into a proper negative number rather than wrapping.
  if (integer->negative)
    value.negate();
  return impl.integer(type, APSInt(value, /*isUnsigned=*/false));
}

// The parser yields steps of string references, while the builders take steps that own their
// strings.
static std::vector<PathStep> copySteps(ArrayRef<PathStepRef> steps) {
  std::vector<PathStep> result;
  result.reserve(steps.size());
  for (auto [module, instance] : steps)
    result.push_back({module.str(), instance.str()});
  return result;
}

ValueNode *ParameterReader::basePathText(const ValueType &type,
                                         StringRef spelling) {
  llvm::SmallVector<PathStepRef> steps;
  // The parser returns true on failure, so the branch taken is the error.
  if (parseBasePath(spelling, steps))
    return impl.fail("invalid base path " + quote(spelling) +
                     ": expected Module/instance steps joined by ':', such "
                     "as Top/soc:SoC/cpu0");
  return impl.basePath(type, copySteps(steps));
}

ValueNode *ParameterReader::pathText(const ValueType &type,
                                     StringRef spelling) {
  // The empty text is the empty path, which has no target kind. The builder takes a missing kind
  // as the mark of it.
  if (spelling.empty())
    return impl.path(type, std::nullopt, {}, "", "", "");
  // Splits at the first space only. For `instance Top/soc:SoC/cpu0:Core` the keyword is `instance`
  // and the rest is the path; without a space the whole text is the keyword and the path is empty.
  auto [keyword, rest] = spelling.split(' ');
  return pathParts(type, keyword, rest);
}

ValueNode *ParameterReader::pathParts(const ValueType &type, StringRef keyword,
                                      StringRef spelling) {
  // Text and JSON strings arrive here through `pathText`, and JSON objects directly with their two
  // members, so all forms share the same checks.
  std::optional<TargetKind> kind = symbolizeTargetKind(keyword);
  if (!kind) {
    std::string kinds;
    // Builds the list of kinds from the enum itself, so a new kind shows up in the message.
    // Numbers without a kind are passed over.
    for (uint32_t i = 0; i <= getMaxEnumValForTargetKind(); ++i)
      if (std::optional<TargetKind> known = symbolizeTargetKind(i))
        kinds +=
            (kinds.empty() ? "" : ", ") + stringifyTargetKind(*known).str();
    return impl.fail("expected a target kind (" + kinds +
                     ") and a path, such as 'instance Top/soc:SoC/cpu0:Core', "
                     "but got " +
                     quote(keyword));
  }
  llvm::SmallVector<PathStepRef> steps;
  StringRef module, ref, field;
  if (parsePath(spelling, steps, module, ref, field, /*allowEmptyModule=*/true))
    return impl.fail("invalid path " + quote(spelling) +
                     ": expected Module/instance steps and the target's "
                     "module joined by ':', such as Top/soc:SoC/cpu0:Core or "
                     "Top/soc:SoC>regs[3].valid");
  return impl.path(type, kind, copySteps(steps), module, ref, field);
}

ValueNode *ParameterReader::referenceText(const ValueType &type,
                                          StringRef spelling) {
  // `@Module::@name`; a name with `::` would be a nested reference.
  StringRef rest = spelling;
  // Splits at the first `::`, so `@A::@b::@c` leaves `@b::@c` as the name, which the test below
  // refuses for its inner `::`.
  auto [module, name] = rest.split("::");
  if (!module.consume_front("@") || !name.consume_front("@") ||
      module.empty() || name.empty() || name.contains("::"))
    return impl.fail("expected @Module::@name, such as @Top::@cpu0, but got " +
                     quote(spelling));
  return impl.reference(type, module, name);
}

ValueNode *ParameterReader::readText(const ValueType &type) {
  // As in a params file, whatever the type.
  if (!llvm::json::isUTF8(text))
    return impl.fail("invalid UTF-8 in the value");
  // Tested on the very first byte, before any space is skipped: a text with a space before the `{`
  // is read in the plain notation of its type.
  bool isJSONObject = text.starts_with("{");
  switch (type.getKind()) {
  case Kind::OMInteger:
  case Kind::Integer:
    return integerText(type, text);
  case Kind::Bool:
    if (text == "true" || text == "false")
      return impl.boolean(type, text == "true");
    return impl.fail("expected true or false, but got " + quote(text));
  case Kind::String:
    return impl.string(type, text);
  case Kind::List:
  case Kind::Any:
    // For these kinds the text has to be JSON. A string for a parameter of any type therefore
    // needs its quotes, while one for a string parameter is taken as it stands.
    return readJSON(type);
  case Kind::BasePath:
    return isJSONObject ? readJSON(type) : basePathText(type, text);
  case Kind::Path:
    return isJSONObject ? readJSON(type) : pathText(type, text);
  case Kind::Reference:
    return isJSONObject ? readJSON(type) : referenceText(type, text);
  case Kind::SymbolRef: {
    if (isJSONObject)
      return readJSON(type);
    StringRef name = text;
    // The `@` is optional, so `@Top` and `Top` name the same symbol. A lone `@` leaves an empty
    // name, which the builder refuses.
    name.consume_front("@");
    return impl.symbol(type, name);
  }
  case Kind::Object:
  case Kind::Other:
    break;
  }
  return impl.fail("a value of type " + type.getName() +
                   " cannot be given as text");
}

//===----------------------------------------------------------------------===//
// JSON values
//===----------------------------------------------------------------------===//

namespace {
/// Points the errors of a builder at the JSON value being read.
class ValueLocScope {
public:
  // Takes over the slot for the lifetime of the scope and gives the old function back on every way
  // out. An empty `loc` counts too: it hides an outer function, and errors fall back to the
  // parameter or the request.
  ValueLocScope(std::function<Location()> &slot, std::function<Location()> loc)
      : slot(slot), saved(std::move(slot)) {
    slot = std::move(loc);
  }
  ~ValueLocScope() { slot = std::move(saved); }

private:
  std::function<Location()> &slot;
  std::function<Location()> saved;
};
} // namespace

ValueNode *ParameterReader::readJSON(const ValueType &type) {
  std::function<Location()> loc;
  // The lambda reads `valueStart` when an error is reported, not now, so one function serves every
  // nested value. Without a file name there is no position to give, and `syntaxError` puts the
  // offset into its message instead.
  if (!filename.empty())
    loc = [this] { return locAt(valueStart); };
  ValueLocScope scope(impl.valueLoc, std::move(loc));
  ValueNode *result = value(type, 0);
  skipSpace();
  // Checked only after a value was built, since a failed value has already reported its error and
  // may have stopped in the middle of the text.
  if (result && !atEnd() &&
      failed(syntaxError("unexpected text after the JSON value")))
    return nullptr;
  return result;
}

/// What the JSON value starting with `c` is, for a message.
static StringRef describeJSON(char c) {
  switch (c) {
  case '"':
    return "a JSON string";
  case '[':
    return "a JSON array";
  case '{':
    return "a JSON object";
  case 't':
  case 'f':
    return "a JSON boolean";
  default:
    return "a JSON number";
  }
}

// Reads one JSON value at `pos`, choosing by its first character, and returns null once an error
// was reported. A syntax error also sets `syntaxFailed`; a value of the wrong type does not, which
// lets `readParams` go on with the next entry.
ValueNode *ParameterReader::value(const ValueType &type, unsigned depth) {
  if (depth > kMaxDepth) {
    (void)syntaxError("nested more than 256 levels deep");
    return nullptr;
  }
  skipSpace();
  // Set before anything is consumed, so that an error of a builder points at the first character
  // of the value. Nested values move it, and `array` has to set it back.
  valueStart = pos;
  if (atEnd()) {
    (void)syntaxError("expected a value");
    return nullptr;
  }
  char c = text[pos];
  // Allowed for every type: null stands for an unknown value. The word is matched as a prefix, so
  // `nullx` passes here and its `x` is reported by the caller as unexpected text.
  if (consume("null"))
    return impl.unknown(type);
  if (consume("true") || consume("false")) {
    if (type.getKind() == Kind::Bool || type.getKind() == Kind::Any)
      return impl.boolean(type, c == 't');
    return mismatch(type, c);
  }
  if (c == '"')
    return string(type);
  if (c == '-' || llvm::isDigit(c))
    return number(type);
  if (c == '[')
    return array(type, depth);
  // Gets no depth, as the members it accepts are flat strings and it never calls back into
  // `value`.
  if (c == '{')
    return object(type);
  (void)syntaxError("expected a value");
  return nullptr;
}

ValueNode *ParameterReader::mismatch(const ValueType &type, char c) {
  return impl.fail("expected a value of type " + type.getName() + ", but got " +
                   describeJSON(c));
}

ValueNode *ParameterReader::array(const ValueType &type, unsigned depth) {
  // A value of any type is refused here as well, because a list needs an element type to read its
  // elements by.
  if (type.getKind() != Kind::List)
    return mismatch(type, '[');
  size_t start = pos++;
  std::vector<ValueNode *> elements;
  skipSpace();
  if (!consume("]")) {
    while (true) {
      ValueNode *element;
      {
        // The scope covers only the element, so an error inside it names, say, `regs[2]`, while a
        // missing comma after it names the list.
        ParameterBuilder::ElementScope scope(builder, elements.size());
        // After a comma a value is required, so `[1,]` fails here at the `]`.
        element = value(*type.getElement(), depth + 1);
      }
      if (!element)
        return nullptr;
      elements.push_back(element);
      skipSpace();
      if (consume("]"))
        break;
      if (!consume(",")) {
        (void)syntaxError("expected ',' or ']'");
        return nullptr;
      }
    }
  }
  // The elements moved this, and an error about the list itself, such as the size limit, belongs
  // at its `[`.
  valueStart = start;
  return impl.list(type, std::move(elements));
}

ValueNode *ParameterReader::number(const ValueType &type) {
  StringRef spelling;
  // The token is read before the type is looked at, so a malformed number is a syntax error
  // whatever the type.
  if (failed(readNumber(spelling)))
    return nullptr;
  if (type.getKind() != Kind::OMInteger && type.getKind() != Kind::Integer &&
      type.getKind() != Kind::Any)
    return mismatch(type, '0');
  // Goes by the spelling and not by the value: `1.0` and `1e3` are refused even though both are
  // whole numbers.
  if (spelling.find_first_of(".eE") != StringRef::npos)
    return impl.fail("expected an integer, but got " + quote(spelling));
  return integerText(type, spelling);
}

ValueNode *ParameterReader::string(const ValueType &type) {
  size_t start = pos;
  if (failed(readString(scratch)))
    return nullptr;
  valueStart = start;
  // A string can carry the text notation of most kinds, so `"Top/soc:SoC/cpu0"` works for a base
  // path just as its object form does.
  switch (type.getKind()) {
  case Kind::String:
  case Kind::Any:
    return impl.string(type, scratch);
  case Kind::OMInteger:
  case Kind::Integer:
    return integerText(type, scratch);
  case Kind::BasePath:
    return basePathText(type, scratch);
  case Kind::Path:
    return pathText(type, scratch);
  case Kind::Reference:
    return referenceText(type, scratch);
  case Kind::SymbolRef: {
    StringRef name = scratch;
    name.consume_front("@");
    return impl.symbol(type, name);
  }
  default:
    return mismatch(type, '"');
  }
}

/// The members of the JSON object that stands for a value of `kind`, as the
/// JSON writer writes it.
static ArrayRef<StringRef> getObjectMembers(Kind kind) {
  // The order matters: `object` stores each member at the index of its name here and picks them up
  // by that index.
  static const StringRef basePath[] = {"basepath"};
  static const StringRef path[] = {"kind", "path"};
  static const StringRef reference[] = {"module", "name"};
  static const StringRef symbol[] = {"symbol"};
  switch (kind) {
  case Kind::BasePath:
    return basePath;
  case Kind::Path:
    return path;
  case Kind::Reference:
    return reference;
  case Kind::SymbolRef:
    return symbol;
  default:
    return {};
  }
}

/// The JSON object of `names`, for a message: `{"kind": ..., "path": ...}`.
static std::string describeMembers(ArrayRef<StringRef> names) {
  std::string text;
  for (StringRef name : names)
    text += (text.empty() ? "{\"" : ", \"") + name.str() + "\": ...";
  return text + "}";
}

// Collects the members first and builds afterwards, so they may come in any order. A member given
// twice keeps its last string.
ValueNode *ParameterReader::object(const ValueType &type) {
  ArrayRef<StringRef> names = getObjectMembers(type.getKind());
  // Kinds without an object form, any type among them, have no names and are refused at once.
  if (names.empty())
    return mismatch(type, '{');
  size_t start = pos;
  // Each member is a string, but the kind of the empty path is null.
  std::optional<std::string> members[2];
  bool nullKind = false, wrongShape = false;
  LogicalResult read = readMembers([&](StringRef key, size_t) {
    const StringRef *it = llvm::find(names, key);
    skipSpace();
    // Only a path has a member called `kind`, so null is accepted for no other object.
    if (it != names.end() && key == "kind" && consume("null")) {
      nullKind = true;
      return success();
    }
    // Stops at the first unknown member or non-string value without reporting it. `wrongShape`
    // tells this failure from a syntax error, so that exactly one message is given below.
    if (it == names.end() || atEnd() || text[pos] != '"') {
      wrongShape = true;
      return failure();
    }
    std::optional<std::string> &member = members[it - names.begin()];
    member.emplace();
    return readString(*member);
  });
  valueStart = start;
  if (failed(read) && !wrongShape)
    return nullptr;
  if (nullKind) {
    // The empty path is `{"kind": null}`, with `"path": ""` allowed beside it. A null kind with a
    // nonempty path, or beside a second `kind` that is a string, is a wrong shape.
    if (!wrongShape && !members[0] && (!members[1] || members[1]->empty()))
      return impl.path(type, std::nullopt, {}, "", "", "");
    wrongShape = true;
  }
  // A missing member counts as a wrong shape too, so the members can be dereferenced freely below.
  for (size_t i = 0; i != names.size(); ++i)
    wrongShape |= !members[i];
  if (wrongShape)
    return impl.fail("expected a value of type " + type.getName() +
                     ", but got a JSON object other than " +
                     describeMembers(names));
  switch (type.getKind()) {
  case Kind::BasePath:
    return basePathText(type, *members[0]);
  case Kind::Path:
    return pathParts(type, *members[0], *members[1]);
  case Kind::Reference:
    // Module and name are passed on as written. No `@` is stripped in the object form, and the
    // same holds for the symbol below.
    return impl.reference(type, *members[0], *members[1]);
  default:
    return impl.symbol(type, *members[0]);
  }
}

// Needs `pos` at the opening brace. `member` is called after each colon and must consume the whole
// value; if it fails, the failure is passed on without a message, so it has to report its own.
LogicalResult ParameterReader::readMembers(
    llvm::function_ref<LogicalResult(StringRef key, size_t keyPos)> member) {
  ++pos;
  skipSpace();
  if (consume("}"))
    return success();
  // A string of its own rather than `scratch`, because `member` may read strings into `scratch`
  // while it still uses the key.
  std::string key;
  while (true) {
    skipSpace();
    size_t keyPos = pos;
    if (atEnd() || text[pos] != '"')
      return syntaxError("expected a member name");
    if (failed(readString(key)))
      return failure();
    skipSpace();
    if (!consume(":"))
      return syntaxError("expected ':'");
    if (failed(member(key, keyPos)))
      return failure();
    skipSpace();
    if (consume("}"))
      return success();
    if (!consume(","))
      return syntaxError("expected ',' or '}'");
  }
}

// Walks over one value and checks only its syntax: nothing is built and nothing charged. It can
// still fail, in which case the error has been reported.
LogicalResult ParameterReader::skip(unsigned depth) {
  if (depth > kMaxDepth)
    return syntaxError("nested more than 256 levels deep");
  skipSpace();
  if (atEnd())
    return syntaxError("expected a value");
  char c = text[pos];
  if (consume("null") || consume("true") || consume("false"))
    return success();
  if (c == '"')
    return readString(scratch);
  if (c == '-' || llvm::isDigit(c)) {
    StringRef spelling;
    return readNumber(spelling);
  }
  if (c == '{')
    return readMembers([&](StringRef, size_t) { return skip(depth + 1); });
  if (c != '[')
    return syntaxError("expected a value");
  ++pos;
  skipSpace();
  if (consume("]"))
    return success();
  while (true) {
    if (failed(skip(depth + 1)))
      return failure();
    skipSpace();
    if (consume("]"))
      return success();
    if (!consume(","))
      return syntaxError("expected ',' or ']'");
  }
}

LogicalResult ParameterReader::readParams() {
  std::function<Location()> loc;
  if (!filename.empty())
    loc = [this] { return locAt(valueStart); };
  ValueLocScope scope(impl.valueLoc, std::move(loc));
  skipSpace();
  // An empty text gives no parameters and is not an error.
  if (atEnd())
    return success();
  if (text[pos] != '{')
    return syntaxError("the parameters must be a JSON object");
  const FormalParameters &formals = impl.formals;
  // An entry that is not a value of its parameter is reported and skipped,
  // so that one run reports every bad entry; a syntax error ends the read.
  bool anyFailed = false;
  std::vector<bool> seen(formals.getParams().size());
  LogicalResult result = readMembers([&](StringRef key, size_t keyPos) {
    std::optional<size_t> index = formals.lookup(key);
    // Made only for an error: a location may add to its message.
    auto keyLoc = [&] {
      return filename.empty() ? impl.requestLoc : locAt(keyPos);
    };
    if (!index) {
      impl.reportUnknown(keyLoc(), key);
      anyFailed = true;
      return skip(1);
    }
    if (seen[*index]) {
      impl.report(keyLoc(), "parameter '" + key + "' is given more than once");
      anyFailed = true;
      return skip(1);
    }
    // Marked before the test for text below, so that a second entry is reported as a duplicate
    // even for a parameter given as text.
    seen[*index] = true;
    // A value given as text wins over the file. Its entry is still walked, so that broken JSON
    // does not go unnoticed.
    if (impl.fromTextParams[*index])
      return skip(1);
    ParameterBuilder::ParamScope param(builder, *index);
    skipSpace();
    size_t start = pos;
    // Starts at depth 1, as the object of the parameters is itself level 0.
    ValueNode *node = value(*formals.getParams()[*index].type, 1);
    if (node) {
      builder.set(*index, node);
      return success();
    }
    // Once the syntax is broken there is no telling where the next entry starts, so the read ends
    // here.
    if (syntaxFailed)
      return failure();
    anyFailed = true;
    // A refused value may have stopped anywhere inside itself. Going back to its start lets `skip`
    // find its real end and the next comma.
    pos = start;
    return skip(1);
  });
  if (failed(result))
    return failure();
  skipSpace();
  if (!atEnd())
    return syntaxError("unexpected text after the JSON value");
  if (anyFailed)
    return failure();
  return success();
}

//===----------------------------------------------------------------------===//
// JSON tokens
//===----------------------------------------------------------------------===//

Location ParameterReader::locAt(size_t offset) {
  StringRef before = text.take_front(offset);
  unsigned line = 1 + before.count('\n');
  size_t lineStart = before.rfind('\n');
  lineStart = lineStart == StringRef::npos ? 0 : lineStart + 1;
  unsigned column = offset - lineStart + 1;
  MLIRContext *context = impl.formals.getLoc()->getContext();
  // A long line, such as a whole file on one line, is not shown with the
  // error: the position goes into the message.
  constexpr size_t kMaxShownLine = 512;
  size_t lineEnd = std::min(text.find('\n', offset), text.size());
  if (lineEnd - lineStart > kMaxShownLine) {
    // The suffix waits in `impl` for the next `report`, which appends and clears it. A call to
    // `locAt` must therefore be followed by its error, or the position would end up on another
    // message.
    impl.locSuffix =
        (" (at line " + Twine(line) + ", column " + Twine(column) + ")").str();
    return tessark::getFileLoc(context, filename);
  }
  return FileLineColLoc::get(context, filename, line, column);
}

LogicalResult ParameterReader::syntaxError(const Twine &message) {
  // Moves the error to the offending character, since the location function reads `valueStart`.
  // Callers must set `pos` there first.
  valueStart = pos;
  syntaxFailed = true;
  if (!filename.empty())
    impl.fail("invalid JSON: " + message);
  else
    impl.fail("invalid JSON at offset " + Twine(pos) + ": " + message);
  return failure();
}

void ParameterReader::skipSpace() {
  // The four whitespace characters of JSON and no others.
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' ||
                               text[pos] == '\n' || text[pos] == '\r'))
    ++pos;
}

// Moves past `token` if it comes next, and otherwise leaves `pos` alone, so calls can be chained
// to try alternatives.
bool ParameterReader::consume(StringRef token) {
  if (!text.substr(pos).starts_with(token))
    return false;
  pos += token.size();
  return true;
}

LogicalResult ParameterReader::readNumber(StringRef &spelling) {
  size_t start = pos;
  consume("-");
  auto digits = [&] {
    size_t begin = pos;
    while (pos < text.size() && llvm::isDigit(text[pos]))
      ++pos;
    // Tells whether at least one digit was read, so `-`, `1.` and `1e` are refused.
    return pos != begin;
  };
  if (!digits())
    return syntaxError("expected digits");
  if (consume(".") && !digits())
    return syntaxError("expected digits");
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    if (!consume("+"))
      consume("-");
    if (!digits())
      return syntaxError("expected digits");
  }
  // A view of the input from the sign to the last digit. Nothing is converted here, so no
  // precision is lost on long integers.
  spelling = text.slice(start, pos);
  return success();
}

// Moves `pos` only when all four digits are good, so an error points at the first of them.
LogicalResult ParameterReader::readHex4(unsigned &value) {
  if (pos + 4 > text.size())
    return syntaxError("expected four hex digits");
  value = 0;
  for (char c : text.substr(pos, 4)) {
    unsigned digit = llvm::hexDigitValue(c);
    if (digit == -1U)
      return syntaxError("expected four hex digits");
    value = value * 16 + digit;
  }
  pos += 4;
  return success();
}

LogicalResult ParameterReader::readEscape(std::string &out) {
  if (atEnd())
    return syntaxError("unterminated string");
  char escape = text[pos++];
  // Two parallel strings: the escape letter at an index of the first stands for the character at
  // that index of the second. `n` is at index 5 in both, and gives a newline.
  static constexpr StringRef kEscapes = "\"\\/bfnrt";
  static constexpr StringRef kChars = "\"\\/\b\f\n\r\t";
  if (size_t i = kEscapes.find(escape); i != StringRef::npos) {
    out += kChars[i];
    return success();
  }
  if (escape != 'u') {
    // Steps back so that the error points at the letter after the backslash.
    --pos;
    return syntaxError("invalid escape");
  }
  unsigned code;
  if (failed(readHex4(code)))
    return failure();
  // A low surrogate may come only after a high one, where the code below consumes it. One met here
  // has no partner.
  if (code >= 0xDC00 && code < 0xE000)
    return syntaxError("unpaired surrogate");
  if (code >= 0xD800 && code < 0xDC00) {
    unsigned low;
    if (!consume("\\u"))
      return syntaxError("unpaired surrogate");
    if (failed(readHex4(low)))
      return failure();
    if (low < 0xDC00 || low >= 0xE000)
      return syntaxError("unpaired surrogate");
    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
  }
  char buffer[4];
  char *end = buffer;
  // Advances `end` past the bytes it writes, at most 4, which is the size of the buffer.
  // Surrogates were ruled out above.
  llvm::ConvertCodePointToUTF8(code, end);
  out.append(buffer, end);
  return success();
}

// Needs `pos` at the opening quote and leaves it after the closing one. `out` is replaced, and
// holds a partial string after a failure.
LogicalResult ParameterReader::readString(std::string &out) {
  out.clear();
  size_t start = ++pos;
  while (true) {
    // Runs of plain bytes are copied at once.
    size_t end = pos;
    while (end < text.size() && text[end] != '"' && text[end] != '\\' &&
           static_cast<unsigned char>(text[end]) >= 0x20)
      ++end;
    out.append(text.data() + pos, end - pos);
    pos = end;
    if (atEnd())
      return syntaxError("unterminated string");
    char c = text[pos++];
    if (c == '"')
      break;
    if (c != '\\') {
      --pos;
      return syntaxError("control character in string");
    }
    if (failed(readEscape(out)))
      return failure();
  }
  // Checked once over the whole string. The error then goes to the start of the string, as the
  // offset of the bad byte is not known.
  if (!llvm::json::isUTF8(out)) {
    pos = start;
    return syntaxError("invalid UTF-8 in string");
  }
  return success();
}

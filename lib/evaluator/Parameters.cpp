//===- Parameters.cpp - Actual parameters from outside input --------------===//
//
// The typed builders check a value against its type and the limits and
// charge its bytes; the readers of text and JSON only parse and call them.
// JSON is read by a reader of its own that builds the values while it reads:
// llvm::json reads numbers as 64-bit integers or doubles, and building a
// document first would cost several times the values.
//
//===----------------------------------------------------------------------===//

#include "om/Evaluator/Parameters.h"
#include "ValueCost.h"
#include "mlir/IR/BuiltinTypes.h"
#include "om/Diagnostics.h"
#include "om/OMOps.h"
#include "om/OMTypes.h"
#include "om/OMUtils.h"
#include "llvm/ADT/SmallString.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/Support/ConvertUTF.h"
#include "llvm/Support/JSON.h"

using namespace mlir;
using namespace tessark::om;
using namespace tessark::om::evaluator;
using Kind = ParameterType::Kind;
using llvm::APInt;
using llvm::APSInt;
using llvm::Twine;

/// Each value is charged once, at its creation, as the evaluation charges
/// it (a list only its entries, besides its elements).
static constexpr uint64_t kNodeBytes = ValueCost::node;

/// `text` in quotes for a message, cut when long.
static std::string quote(StringRef text) {
  constexpr size_t kMax = 64;
  if (text.size() <= kMax)
    return ("'" + text + "'").str();
  return ("'" + text.take_front(kMax) + "...' (" + Twine(text.size()) +
          " bytes)")
      .str();
}

//===----------------------------------------------------------------------===//
// FormalParameters
//===----------------------------------------------------------------------===//

FormalParameters::FormalParameters(ClassLike cls)
    : className(cls.getSymName().str()), loc(cls.getLoc()) {
  ArrayAttr names = cls.getFormalParamNames();
  Block *body = cls.getBody().empty() ? nullptr : &cls.getBody().front();
  if (!body || !names)
    return;
  for (auto [arg, name] : llvm::zip(body->getArguments(), names))
    params.push_back({cast<StringAttr>(name).getValue().str(),
                      describe(arg.getType()), arg.getLoc()});
}

const ParameterType *FormalParameters::describe(Type type) {
  auto [it, inserted] = typeIndex.try_emplace(type, nullptr);
  if (!inserted)
    return it->second;
  ParameterType desc;
  desc.name = typeToString(type);
  if (isa<OMIntegerType>(type)) {
    desc.kind = Kind::OMInteger;
  } else if (auto integer = dyn_cast<IntegerType>(type)) {
    desc.kind = integer.isSignlessInteger(1) ? Kind::Bool : Kind::Integer;
    desc.width = integer.getWidth();
    desc.isSigned = integer.isSigned();
    desc.isUnsigned = integer.isUnsigned();
  } else if (isa<StringType>(type)) {
    desc.kind = Kind::String;
  } else if (auto list = dyn_cast<ListType>(type)) {
    desc.kind = Kind::List;
    desc.element = describe(list.getElementType());
  } else if (isa<BasePathType, FrozenBasePathType>(type)) {
    desc.kind = Kind::BasePath;
    desc.frozen = isa<FrozenBasePathType>(type);
  } else if (isa<PathType, FrozenPathType>(type)) {
    desc.kind = Kind::Path;
    desc.frozen = isa<FrozenPathType>(type);
  } else if (isa<ReferenceType>(type)) {
    desc.kind = Kind::Reference;
  } else if (isa<SymbolRefType>(type)) {
    desc.kind = Kind::SymbolRef;
  } else if (auto classType = dyn_cast<ClassType>(type)) {
    desc.kind = Kind::Object;
    desc.className = classType.getClassName().getValue().str();
  } else if (isa<AnyType>(type)) {
    desc.kind = Kind::Any;
  }
  types.push_back(std::move(desc));
  // The map may have grown while the element type was described.
  return typeIndex[type] = &types.back();
}

std::optional<size_t> FormalParameters::lookup(StringRef name) const {
  for (auto [i, param] : llvm::enumerate(params))
    if (param.name == name)
      return i;
  return std::nullopt;
}

//===----------------------------------------------------------------------===//
// Positions and errors
//===----------------------------------------------------------------------===//

ParameterBuilder::ParamScope::ParamScope(ParameterBuilder &builder,
                                         size_t index)
    : builder(builder), savedParam(builder.positionParam),
      savedIndices(std::move(builder.positionIndices)) {
  builder.positionParam = index;
  builder.positionIndices.clear();
}

ParameterBuilder::ParamScope::~ParamScope() {
  builder.positionParam = savedParam;
  builder.positionIndices = std::move(savedIndices);
}

ParameterBuilder::ElementScope::ElementScope(ParameterBuilder &builder,
                                             size_t index)
    : builder(builder) {
  builder.positionIndices.push_back(index);
}

ParameterBuilder::ElementScope::~ElementScope() {
  builder.positionIndices.pop_back();
}

ParameterBuilder::ParameterBuilder(const FormalParameters &formals,
                                   const EvaluatorOptions &options,
                                   Location requestLoc, DiagnosticSink sink)
    : formals(formals), options(options), requestLoc(requestLoc),
      sink(std::move(sink)), owner(ValueOwner::create()),
      values(formals.getParams().size()),
      fromTextParams(formals.getParams().size()) {}

ParameterBuilder::~ParameterBuilder() = default;

std::string ParameterBuilder::getPositionName() const {
  if (!positionParam)
    return "";
  std::string name = formals.getParams()[*positionParam].name;
  for (size_t index : positionIndices)
    name += "[" + std::to_string(index) + "]";
  return name;
}

void ParameterBuilder::report(Location loc, const Twine &message) {
  Diagnostic diag(loc, DiagnosticSeverity::Error);
  diag << message.str() << locSuffix;
  locSuffix.clear();
  if (sink)
    return sink(diag);
  loc->getContext()->getDiagEngine().emit(std::move(diag));
}

void ParameterBuilder::reportUnknown(Location loc, StringRef name) {
  llvm::SmallVector<StringRef> names;
  for (const FormalParameter &param : formals.getParams())
    names.push_back(param.name);
  report(loc, "class '" + formals.getClassName() + "' has no parameter '" +
                  name + "'" + tessark::suggestName(name, names, "parameters"));
}

std::nullptr_t ParameterBuilder::fail(const Twine &message) {
  Location loc = requestLoc;
  if (valueLoc)
    loc = valueLoc();
  else if (positionParam)
    loc = formals.getParams()[*positionParam].loc;
  if (!positionParam)
    report(loc, message);
  else
    report(loc, "parameter '" + getPositionName() + "': " + message);
  return nullptr;
}

bool ParameterBuilder::mismatch(const ParameterType &type, Kind kind,
                                StringRef what, bool any) {
  if (type.kind == kind || (any && type.kind == Kind::Any))
    return false;
  fail("expected a value of type " + type.name + ", but got " + what);
  return true;
}

LogicalResult ParameterBuilder::charge(uint64_t size) {
  uint64_t limit = options.maxTotalBytes;
  if (size <= limit && bytes <= limit - size) {
    bytes += size;
    return success();
  }
  sizeLimitExceeded = true;
  fail("the parameters exceed the size limit of " + Twine(limit) + " bytes");
  return failure();
}

//===----------------------------------------------------------------------===//
// Typed builders
//===----------------------------------------------------------------------===//

LogicalResult ParameterBuilder::checkIntegerBits(uint64_t bits) {
  if (bits <= options.maxIntegerBits)
    return success();
  fail("integer of " + Twine(bits) + " bits exceeds the limit of " +
       Twine(options.maxIntegerBits) + " bits");
  return failure();
}

/// `value` for a message: in decimal when short, else by its width.
static std::string describeInteger(const APSInt &value) {
  if (value.getSignificantBits() > 128)
    return "of " + std::to_string(value.getSignificantBits()) + " bits";
  llvm::SmallString<48> text;
  value.toString(text, 10);
  return std::string(text);
}

/// Whether `value` is one of the integers of the builtin type `type`.
static bool fitsIn(const ParameterType &type, const APSInt &value) {
  // Even in 0 bits.
  if (value.isZero())
    return true;
  bool negative = value.isSigned() && value.isNegative();
  if (type.isUnsigned)
    return !negative && value.getActiveBits() <= type.width;
  if (type.isSigned || negative)
    return value.getSignificantBits() <= type.width;
  return value.getActiveBits() <= type.width;
}

ValueNode *ParameterBuilder::integer(const ParameterType &type,
                                     const APSInt &given) {
  // A 0-bit value is 0, and has no sign bit to test.
  APSInt zero(llvm::APInt(1u, uint64_t(0)), given.isUnsigned());
  const APSInt &value = given.getBitWidth() ? given : zero;
  if (type.kind != Kind::Integer &&
      mismatch(type, Kind::OMInteger, "an integer"))
    return nullptr;
  auto extend = [&](unsigned width) {
    return value.isSigned() ? value.sextOrTrunc(width)
                            : value.zextOrTrunc(width);
  };
  if (type.kind != Kind::Integer) {
    // Signed, as every `!om.integer`: one more bit for an unsigned value.
    uint64_t needed = value.isSigned() ? value.getSignificantBits()
                                       : value.getActiveBits() + 1;
    unsigned width = std::max<uint64_t>(64, needed);
    if (failed(checkIntegerBits(needed)) ||
        failed(charge(ValueCost::integer(width))))
      return nullptr;
    return owner->createOMInteger(APSInt(extend(width), /*isUnsigned=*/false));
  }
  if (failed(checkIntegerBits(type.width)))
    return nullptr;
  if (!fitsIn(type, value))
    return fail("integer " + describeInteger(value) + " does not fit in " +
                type.name);
  if (failed(charge(ValueCost::integer(type.width))))
    return nullptr;
  return owner->createBuiltinInteger(
      type.name, APSInt(extend(type.width), type.isUnsigned));
}

ValueNode *ParameterBuilder::boolean(const ParameterType &type, bool value) {
  if (mismatch(type, Kind::Bool, "a boolean") || failed(charge(kNodeBytes)))
    return nullptr;
  return owner->createBool(value);
}

ValueNode *ParameterBuilder::string(const ParameterType &type,
                                    StringRef value) {
  if (mismatch(type, Kind::String, "a string"))
    return nullptr;
  if (value.size() > options.maxStringBytes)
    return fail("string of " + Twine(value.size()) +
                " bytes exceeds the limit of " + Twine(options.maxStringBytes) +
                " bytes");
  if (failed(charge(ValueCost::string(value.size()))))
    return nullptr;
  return owner->createString(value);
}

ValueNode *ParameterBuilder::list(const ParameterType &type,
                                  std::vector<ValueNode *> elements) {
  if (mismatch(type, Kind::List, "a list", /*any=*/false) ||
      failed(charge(ValueCost::list(elements.size()))))
    return nullptr;
  return owner->createList(type.element->name, std::move(elements));
}

/// The bytes of the steps of a path in its text.
static uint64_t stepBytes(ArrayRef<PathStep> steps) {
  uint64_t bytes = 0;
  for (const PathStep &step : steps)
    bytes += step.module.size() + step.instance.size() + 2;
  return bytes;
}

ValueNode *ParameterBuilder::basePath(const ParameterType &type,
                                      std::vector<PathStep> steps) {
  if (mismatch(type, Kind::BasePath, "a base path", /*any=*/false) ||
      failed(charge(ValueCost::pathCreation(stepBytes(steps)))))
    return nullptr;
  return owner->createBasePath(type.frozen, std::move(steps));
}

ValueNode *ParameterBuilder::path(const ParameterType &type,
                                  std::optional<TargetKind> kind,
                                  std::vector<PathStep> steps, StringRef module,
                                  StringRef ref, StringRef field) {
  if (mismatch(type, Kind::Path, "a path", /*any=*/false))
    return nullptr;
  uint64_t bytes =
      stepBytes(steps) + module.size() + ref.size() + field.size() + 1;
  if (failed(charge(ValueCost::pathCreation(bytes))))
    return nullptr;
  if (!kind)
    return owner->createEmptyPath(type.frozen);
  return owner->createPath(type.frozen, kind, std::move(steps), module.str(),
                           ref.str(), field.str());
}

ValueNode *ParameterBuilder::reference(const ParameterType &type,
                                       StringRef module, StringRef name) {
  if (mismatch(type, Kind::Reference, "a reference", /*any=*/false) ||
      failed(charge(2 * kNodeBytes + module.size() + name.size())))
    return nullptr;
  return owner->createReference(module, name);
}

ValueNode *ParameterBuilder::symbol(const ParameterType &type, StringRef name) {
  if (mismatch(type, Kind::SymbolRef, "a symbol", /*any=*/false) ||
      failed(charge(kNodeBytes + name.size())))
    return nullptr;
  return owner->createSymbolRef(name);
}

ValueNode *ParameterBuilder::unknown(const ParameterType &type) {
  ValueNode *&value = unknowns[&type];
  if (!value)
    value = owner->createUnknown(type.name);
  return value;
}

void ParameterBuilder::retain(std::shared_ptr<const void> other) {
  // Objects of one evaluation share one control block: retain it once.
  if (lastRetained && !lastRetained.owner_before(other) &&
      !other.owner_before(lastRetained))
    return;
  lastRetained = other;
  owner->retain(std::move(other));
}

ValueNode *ParameterBuilder::object(const ParameterType &type,
                                    std::shared_ptr<const ObjectValue> object) {
  if (mismatch(type, Kind::Object, "an object"))
    return nullptr;
  if (type.kind == Kind::Object && object->getClassName() != type.className)
    return fail("expected an object of class " + type.className +
                ", but got one of class " + object->getClassName());
  auto *value = const_cast<ObjectValue *>(object.get());
  retain(std::move(object));
  return value;
}

//===----------------------------------------------------------------------===//
// Integer text
//===----------------------------------------------------------------------===//

namespace {

/// An integer in the text notation: its sign, radix and digits.
struct IntegerText {
  bool negative = false;
  unsigned radix = 10;
  /// The digits, `_` separators included, leading zeros not.
  StringRef digits;
  size_t numDigits = 0;
};

} // namespace

/// Splits `text` into sign, radix and digits and checks the digits: `_`
/// only between two digits, or after a radix prefix.
static std::optional<IntegerText> splitInteger(StringRef text) {
  IntegerText result;
  StringRef rest = text;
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
  if (prefixed)
    rest.consume_front("_");
  bool afterDigit = false, significant = false;
  size_t start = rest.size();
  for (auto [i, c] : llvm::enumerate(rest)) {
    if (c == '_') {
      if (!afterDigit || i + 1 == rest.size())
        return std::nullopt;
      afterDigit = false;
      continue;
    }
    unsigned digit = llvm::hexDigitValue(c);
    if (digit >= result.radix)
      return std::nullopt;
    afterDigit = true;
    if (!significant && digit != 0) {
      significant = true;
      start = i;
    }
    result.numDigits += significant;
  }
  if (!afterDigit)
    return std::nullopt;
  result.digits = rest.drop_front(start);
  return result;
}

/// The magnitude of `text`, in `words`, least significant first.
static void readMagnitude(const IntegerText &text,
                          llvm::SmallVectorImpl<uint64_t> &words) {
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
      if (bit % 64 + bitsPerDigit > 64)
        words[bit / 64 + 1] |= digit >> (64 - bit % 64);
      bit += bitsPerDigit;
    }
    return;
  }
  // Decimal: multiply-accumulate 19 digits at a time.
  auto accumulate = [&](uint64_t factor, uint64_t addend) {
    unsigned __int128 carry = addend;
    for (uint64_t &word : words) {
      carry += static_cast<unsigned __int128>(word) * factor;
      word = static_cast<uint64_t>(carry);
      carry >>= 64;
    }
    if (carry)
      words.push_back(static_cast<uint64_t>(carry));
  };
  uint64_t chunk = 0, factor = 1;
  for (char c : text.digits) {
    if (c == '_')
      continue;
    chunk = chunk * 10 + (c - '0');
    factor *= 10;
    if (factor == 10'000'000'000'000'000'000ULL) {
      accumulate(factor, chunk);
      chunk = 0;
      factor = 1;
    }
  }
  if (factor != 1)
    accumulate(factor, chunk);
}

namespace tessark::om::evaluator {

/// Reads values in the text notation and in JSON and builds them through
/// the typed builders of a `ParameterBuilder`.
class ParameterReader {
public:
  ParameterReader(ParameterBuilder &builder, StringRef text,
                  StringRef filename = "")
      : builder(builder), text(text), filename(filename) {}

  ValueNode *readText(const ParameterType &type);
  ValueNode *readJSON(const ParameterType &type);
  LogicalResult readParams();

private:
  static constexpr unsigned kMaxDepth = 256;

  // Text.
  ValueNode *integerText(const ParameterType &type, StringRef spelling);
  ValueNode *basePathText(const ParameterType &type, StringRef spelling);
  ValueNode *pathText(const ParameterType &type, StringRef spelling);
  ValueNode *pathParts(const ParameterType &type, StringRef keyword,
                       StringRef spelling);
  ValueNode *referenceText(const ParameterType &type, StringRef spelling);

  // JSON values.
  ValueNode *value(const ParameterType &type, unsigned depth);
  /// A value of `type` cannot be the JSON value starting with `c`.
  ValueNode *mismatch(const ParameterType &type, char c);
  ValueNode *array(const ParameterType &type, unsigned depth);
  ValueNode *object(const ParameterType &type);
  ValueNode *number(const ParameterType &type);
  ValueNode *string(const ParameterType &type);
  LogicalResult readMembers(
      llvm::function_ref<LogicalResult(StringRef key, size_t keyPos)> member);
  LogicalResult skip(unsigned depth);

  // JSON tokens.
  Location locAt(size_t offset);
  LogicalResult syntaxError(const Twine &message);
  void skipSpace();
  bool consume(StringRef token);
  bool atEnd() { return pos == text.size(); }
  LogicalResult readString(std::string &out);
  LogicalResult readEscape(std::string &out);
  LogicalResult readHex4(unsigned &value);
  LogicalResult readNumber(StringRef &spelling);

  ParameterBuilder &builder;
  StringRef text;
  StringRef filename;
  size_t pos = 0;
  /// Where the value being read starts.
  size_t valueStart = 0;
  std::string scratch;
};

} // namespace tessark::om::evaluator

//===----------------------------------------------------------------------===//
// Text notation
//===----------------------------------------------------------------------===//

ValueNode *ParameterReader::integerText(const ParameterType &type,
                                        StringRef spelling) {
  std::optional<IntegerText> integer = splitInteger(spelling);
  if (!integer)
    return builder.fail("expected an integer, but got " + quote(spelling));
  // The width is at least this; refused before the digits are read.
  double bitsPerDigit =
      integer->radix == 10 ? 3.3219 : llvm::Log2_32(integer->radix);
  uint64_t minBits = integer->numDigits
                         ? uint64_t((integer->numDigits - 1) * bitsPerDigit) + 2
                         : 1;
  if (minBits > builder.options.maxIntegerBits + 1)
    return builder.fail("integer of " + Twine(integer->numDigits) +
                        " digits exceeds the limit of " +
                        Twine(builder.options.maxIntegerBits) + " bits");
  llvm::SmallVector<uint64_t> words;
  readMagnitude(*integer, words);
  // Zero has no significant digit, and so no word.
  if (words.empty())
    words.push_back(0);
  // One more bit for the sign.
  APInt value(words.size() * 64 + 1, words);
  if (integer->negative)
    value.negate();
  return builder.integer(type, APSInt(value, /*isUnsigned=*/false));
}

static std::vector<PathStep> copySteps(ArrayRef<PathStepRef> steps) {
  std::vector<PathStep> result;
  result.reserve(steps.size());
  for (auto [module, instance] : steps)
    result.push_back({module.str(), instance.str()});
  return result;
}

ValueNode *ParameterReader::basePathText(const ParameterType &type,
                                         StringRef spelling) {
  llvm::SmallVector<PathStepRef> steps;
  if (parseBasePath(spelling, steps))
    return builder.fail("invalid base path " + quote(spelling));
  return builder.basePath(type, copySteps(steps));
}

ValueNode *ParameterReader::pathText(const ParameterType &type,
                                     StringRef spelling) {
  if (spelling.empty())
    return builder.path(type, std::nullopt, {}, "", "", "");
  auto [keyword, rest] = spelling.split(' ');
  return pathParts(type, keyword, rest);
}

ValueNode *ParameterReader::pathParts(const ParameterType &type,
                                      StringRef keyword, StringRef spelling) {
  std::optional<TargetKind> kind = symbolizeTargetKind(keyword);
  if (!kind)
    return builder.fail("expected a target kind, but got " + quote(keyword));
  llvm::SmallVector<PathStepRef> steps;
  StringRef module, ref, field;
  if (parsePath(spelling, steps, module, ref, field, /*allowEmptyModule=*/true))
    return builder.fail("invalid path " + quote(spelling));
  return builder.path(type, kind, copySteps(steps), module, ref, field);
}

ValueNode *ParameterReader::referenceText(const ParameterType &type,
                                          StringRef spelling) {
  // `@Module::@name`; a name with `::` would be a nested reference.
  StringRef rest = spelling;
  auto [module, name] = rest.split("::");
  if (!module.consume_front("@") || !name.consume_front("@") ||
      module.empty() || name.empty() || name.contains("::"))
    return builder.fail("expected @Module::@name, but got " + quote(spelling));
  return builder.reference(type, module, name);
}

ValueNode *ParameterReader::readText(const ParameterType &type) {
  bool isJSONObject = text.starts_with("{");
  switch (type.kind) {
  case Kind::OMInteger:
  case Kind::Integer:
    return integerText(type, text);
  case Kind::Bool:
    if (text == "true" || text == "false")
      return builder.boolean(type, text == "true");
    return builder.fail("expected true or false, but got " + quote(text));
  case Kind::String:
    return builder.string(type, text);
  case Kind::List:
  case Kind::Any:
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
    name.consume_front("@");
    return builder.symbol(type, name);
  }
  case Kind::Object:
  case Kind::Other:
    break;
  }
  return builder.fail("a value of type " + type.name +
                      " cannot be given as text");
}

//===----------------------------------------------------------------------===//
// JSON values
//===----------------------------------------------------------------------===//

namespace {
/// Points the errors of a builder at the JSON value being read.
class ValueLocScope {
public:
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

ValueNode *ParameterReader::readJSON(const ParameterType &type) {
  std::function<Location()> loc;
  if (!filename.empty())
    loc = [this] { return locAt(valueStart); };
  ValueLocScope scope(builder.valueLoc, std::move(loc));
  ValueNode *result = value(type, 0);
  skipSpace();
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

ValueNode *ParameterReader::value(const ParameterType &type, unsigned depth) {
  if (depth > kMaxDepth) {
    (void)syntaxError("nested more than 256 levels deep");
    return nullptr;
  }
  skipSpace();
  valueStart = pos;
  if (atEnd()) {
    (void)syntaxError("expected a value");
    return nullptr;
  }
  char c = text[pos];
  if (consume("null"))
    return builder.unknown(type);
  if (consume("true") || consume("false")) {
    if (type.kind == Kind::Bool || type.kind == Kind::Any)
      return builder.boolean(type, c == 't');
    return mismatch(type, c);
  }
  if (c == '"')
    return string(type);
  if (c == '-' || llvm::isDigit(c))
    return number(type);
  if (c == '[')
    return array(type, depth);
  if (c == '{')
    return object(type);
  (void)syntaxError("expected a value");
  return nullptr;
}

ValueNode *ParameterReader::mismatch(const ParameterType &type, char c) {
  return builder.fail("expected a value of type " + type.name + ", but got " +
                      describeJSON(c));
}

ValueNode *ParameterReader::array(const ParameterType &type, unsigned depth) {
  if (type.kind != Kind::List)
    return mismatch(type, '[');
  size_t start = pos++;
  std::vector<ValueNode *> elements;
  skipSpace();
  if (!consume("]")) {
    while (true) {
      ValueNode *element;
      {
        ParameterBuilder::ElementScope scope(builder, elements.size());
        element = value(*type.element, depth + 1);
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
  valueStart = start;
  return builder.list(type, std::move(elements));
}

ValueNode *ParameterReader::number(const ParameterType &type) {
  StringRef spelling;
  if (failed(readNumber(spelling)))
    return nullptr;
  if (type.kind != Kind::OMInteger && type.kind != Kind::Integer &&
      type.kind != Kind::Any)
    return mismatch(type, '0');
  if (spelling.find_first_of(".eE") != StringRef::npos)
    return builder.fail("expected an integer, but got " + quote(spelling));
  return integerText(type, spelling);
}

ValueNode *ParameterReader::string(const ParameterType &type) {
  size_t start = pos;
  if (failed(readString(scratch)))
    return nullptr;
  valueStart = start;
  switch (type.kind) {
  case Kind::String:
  case Kind::Any:
    return builder.string(type, scratch);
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
    return builder.symbol(type, name);
  }
  default:
    return mismatch(type, '"');
  }
}

/// The members of the JSON object that stands for a value of `kind`, as the
/// JSON writer writes it.
static ArrayRef<StringRef> getObjectMembers(Kind kind) {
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

ValueNode *ParameterReader::object(const ParameterType &type) {
  ArrayRef<StringRef> names = getObjectMembers(type.kind);
  if (names.empty())
    return mismatch(type, '{');
  size_t start = pos;
  // Each member is a string, but the kind of the empty path is null.
  std::optional<std::string> members[2];
  bool nullKind = false, wrongShape = false;
  LogicalResult read = readMembers([&](StringRef key, size_t) {
    const StringRef *it = llvm::find(names, key);
    skipSpace();
    if (it != names.end() && key == "kind" && consume("null")) {
      nullKind = true;
      return success();
    }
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
    if (!wrongShape && !members[0] && (!members[1] || members[1]->empty()))
      return builder.path(type, std::nullopt, {}, "", "", "");
    wrongShape = true;
  }
  for (size_t i = 0; i != names.size(); ++i)
    wrongShape |= !members[i];
  if (wrongShape)
    return builder.fail("expected a value of type " + type.name +
                        ", but got a JSON object other than " +
                        describeMembers(names));
  switch (type.kind) {
  case Kind::BasePath:
    return basePathText(type, *members[0]);
  case Kind::Path:
    return pathParts(type, *members[0], *members[1]);
  case Kind::Reference:
    return builder.reference(type, *members[0], *members[1]);
  default:
    return builder.symbol(type, *members[0]);
  }
}

LogicalResult ParameterReader::readMembers(
    llvm::function_ref<LogicalResult(StringRef key, size_t keyPos)> member) {
  ++pos;
  skipSpace();
  if (consume("}"))
    return success();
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
  ValueLocScope scope(builder.valueLoc, std::move(loc));
  skipSpace();
  if (atEnd())
    return success();
  if (text[pos] != '{')
    return syntaxError("the parameters must be a JSON object");
  const FormalParameters &formals = builder.getFormals();
  LogicalResult result = readMembers([&](StringRef key, size_t keyPos) {
    std::optional<size_t> index = formals.lookup(key);
    if (!index) {
      valueStart = keyPos;
      builder.reportUnknown(
          filename.empty() ? builder.requestLoc : locAt(keyPos), key);
      return failure();
    }
    if (builder.fromTextParams[*index])
      return skip(1);
    ParameterBuilder::ParamScope param(builder, *index);
    ValueNode *node = value(*formals.getParams()[*index].type, 1);
    if (!node)
      return failure();
    builder.set(*index, node);
    return success();
  });
  if (failed(result))
    return failure();
  skipSpace();
  if (!atEnd())
    return syntaxError("unexpected text after the JSON value");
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
  MLIRContext *context = builder.getFormals().getLoc()->getContext();
  // A long line, such as a whole file on one line, is not shown with the
  // error: the position goes into the message.
  constexpr size_t kMaxShownLine = 512;
  size_t lineEnd = std::min(text.find('\n', offset), text.size());
  if (lineEnd - lineStart > kMaxShownLine) {
    builder.locSuffix =
        (" (at line " + Twine(line) + ", column " + Twine(column) + ")").str();
    return tessark::getFileLoc(context, filename);
  }
  return FileLineColLoc::get(context, filename, line, column);
}

LogicalResult ParameterReader::syntaxError(const Twine &message) {
  valueStart = pos;
  if (!filename.empty())
    builder.fail("invalid JSON: " + message);
  else
    builder.fail("invalid JSON at offset " + Twine(pos) + ": " + message);
  return failure();
}

void ParameterReader::skipSpace() {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' ||
                               text[pos] == '\n' || text[pos] == '\r'))
    ++pos;
}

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
  spelling = text.slice(start, pos);
  return success();
}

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
  static constexpr StringRef kEscapes = "\"\\/bfnrt";
  static constexpr StringRef kChars = "\"\\/\b\f\n\r\t";
  if (size_t i = kEscapes.find(escape); i != StringRef::npos) {
    out += kChars[i];
    return success();
  }
  if (escape != 'u') {
    --pos;
    return syntaxError("invalid escape");
  }
  unsigned code;
  if (failed(readHex4(code)))
    return failure();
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
  llvm::ConvertCodePointToUTF8(code, end);
  out.append(buffer, end);
  return success();
}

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
  if (!llvm::json::isUTF8(out)) {
    pos = start;
    return syntaxError("invalid UTF-8 in string");
  }
  return success();
}

//===----------------------------------------------------------------------===//
// Parameters by name
//===----------------------------------------------------------------------===//

ValueNode *ParameterBuilder::fromText(const ParameterType &type,
                                      StringRef text) {
  return ParameterReader(*this, text).readText(type);
}

ValueNode *ParameterBuilder::fromJSON(const ParameterType &type,
                                      StringRef json) {
  return ParameterReader(*this, json).readJSON(type);
}

void ParameterBuilder::set(size_t index, ValueNode *value) {
  values[index] = value;
  fromTextParams[index] = false;
}

LogicalResult ParameterBuilder::setText(StringRef name, StringRef text) {
  std::optional<size_t> index = formals.lookup(name);
  if (!index) {
    reportUnknown(requestLoc, name);
    return failure();
  }
  ParamScope scope(*this, *index);
  ValueNode *value = fromText(*formals.getParams()[*index].type, text);
  if (!value)
    return failure();
  set(*index, value);
  fromTextParams[*index] = true;
  return success();
}

LogicalResult ParameterBuilder::readJSON(StringRef json, StringRef filename) {
  return ParameterReader(*this, json, filename).readParams();
}

FailureOr<ActualParameters> ParameterBuilder::finish(bool allowUnknown) {
  std::string missing;
  for (auto [i, param] : llvm::enumerate(formals.getParams())) {
    if (values[i])
      continue;
    const ParameterType &type = *param.type;
    ParamScope scope(*this, i);
    if (type.kind == Kind::BasePath)
      values[i] = basePath(type, {});
    else if (type.kind == Kind::Path)
      values[i] = path(type, std::nullopt, {}, "", "", "");
    else if (allowUnknown)
      values[i] = unknown(type);
    else {
      missing +=
          (missing.empty() ? "" : ", ") + param.name + " (" + type.name + ")";
      continue;
    }
    if (!values[i])
      return failure();
  }
  if (!missing.empty()) {
    report(formals.getLoc(), "missing actual parameters of class '" +
                                 formals.getClassName() + "': " + missing);
    return failure();
  }
  ActualParameters result;
  result.values.reserve(values.size());
  for (ValueNode *value : values)
    result.values.push_back(owner->share(value));
  result.bytes = bytes;
  return result;
}

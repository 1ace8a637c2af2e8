//===- OMAttributes.cpp - Object model attributes -------------------------===//

#include "om/OMAttributes.h"
#include "OMUtilsInternal.h"
#include "om/OMDialect.h"
#include "om/OMTypes.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/DialectImplementation.h"
#include "mlir/IR/SymbolTable.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/ADT/TypeSwitch.h"

using namespace mlir;
using namespace tessark::om;

#include "om/OMEnums.cpp.inc"

#define GET_ATTRDEF_CLASSES
#include "om/OMAttributes.cpp.inc"

//===----------------------------------------------------------------------===//
// Integer literals
//===----------------------------------------------------------------------===//

// MLIR reads a decimal literal by multiplying a full-width APInt once per
// digit, which costs seconds for a literal of tens of thousands of bits.
// `#om.integer<...>` bodies of the usual form (an optional minus, a decimal or
// hexadecimal literal, an optional integer type spelled out) are read here
// with a word at a time instead, with MLIR's results and diagnostics. Any
// other form (type aliases, floats, stray tokens) is left to MLIR.

namespace {
/// Reads the full text of an `integer<...>` attribute as MLIR's lexer would.
class IntegerLiteralReader {
public:
  explicit IntegerLiteralReader(StringRef text)
      : cur(text.begin()), end(text.end()) {}

  /// Skips white space and `//` comments.
  void skipTrivia() {
    while (cur != end) {
      if (*cur == ' ' || *cur == '\t' || *cur == '\n' || *cur == '\r') {
        ++cur;
      } else if (*cur == '/' && cur + 1 != end && cur[1] == '/') {
        while (cur != end && *cur != '\n' && *cur != '\r')
          ++cur;
      } else {
        return;
      }
    }
  }
  bool consume(char c) {
    if (cur == end || *cur != c)
      return false;
    ++cur;
    return true;
  }
  /// A bare identifier, or empty.
  StringRef identifier() {
    const char *start = cur;
    if (cur == end || !(llvm::isAlpha(*cur) || *cur == '_'))
      return {};
    while (cur != end &&
           (llvm::isAlnum(*cur) || *cur == '_' || *cur == '$' || *cur == '.'))
      ++cur;
    return StringRef(start, cur - start);
  }
  /// An integer literal: its digits after any `0x`, or empty.
  StringRef integer(bool &hex) {
    const char *start = cur;
    if (cur == end || !llvm::isDigit(*cur))
      return {};
    hex = *cur == '0' && cur + 2 < end && cur[1] == 'x' &&
          llvm::isHexDigit(cur[2]);
    if (hex) {
      cur += 2;
      start = cur;
      while (cur != end && llvm::isHexDigit(*cur))
        ++cur;
    } else {
      while (cur != end && llvm::isDigit(*cur))
        ++cur;
      // A float literal.
      if (cur != end && *cur == '.')
        return {};
    }
    return StringRef(start, cur - start);
  }
  SMLoc loc() const { return SMLoc::getFromPointer(cur); }
  bool atEnd() const { return cur == end; }

private:
  const char *cur, *end;
};
} // namespace

/// The value of the digits `digits`, hexadecimal or decimal, without leading
/// zeros, in `width` bits; none if it needs more.
static std::optional<APInt> readDigits(StringRef digits, bool hex,
                                       unsigned width) {
  digits = digits.ltrim('0');
  if (digits.empty())
    return APInt(width, 0);
  // Too many digits for the width: a decimal number of n digits is at least
  // 10^(n-1) > 2^(3.3219 * (n-1)).
  uint64_t numDigits = digits.size();
  if (hex ? 4 * (numDigits - 1) >= width
          : (numDigits - 1) * 33219 >= uint64_t(width) * 10000)
    return std::nullopt;
  SmallVector<uint64_t> words;
  if (hex) {
    words.assign((numDigits + 15) / 16, 0);
    for (uint64_t i = 0; i != numDigits; ++i) {
      uint64_t digit = llvm::hexDigitValue(digits[numDigits - 1 - i]);
      words[i / 16] |= digit << (4 * (i % 16));
    }
  } else {
    // Chunks of up to 19 digits: words = words * 10^k + chunk.
    words.reserve(numDigits * 34 / 640 + 2);
    for (size_t pos = 0; pos != numDigits;) {
      size_t chunk = std::min<size_t>(19, numDigits - pos);
      uint64_t scale = 1, add = 0;
      for (size_t i = 0; i != chunk; ++i) {
        scale *= 10;
        add = add * 10 + (digits[pos + i] - '0');
      }
      pos += chunk;
      for (uint64_t &word : words) {
        unsigned __int128 product = (unsigned __int128)word * scale + add;
        word = static_cast<uint64_t>(product);
        add = static_cast<uint64_t>(product >> 64);
      }
      if (add)
        words.push_back(add);
    }
  }
  APInt value(words.size() * 64, words);
  if (value.getActiveBits() > width)
    return std::nullopt;
  return value.zextOrTrunc(width);
}

/// Reads the body of `#om.integer<...>` when it has the usual form; returns
/// the attribute, or null after a diagnostic, or none for MLIR to read.
static std::optional<Attribute> readIntegerLiteral(DialectAsmParser &parser) {
  IntegerLiteralReader reader(parser.getFullSymbolSpec());
  if (reader.identifier() != tessark::om::IntegerAttr::getMnemonic())
    return std::nullopt;
  reader.skipTrivia();
  SMLoc lessLoc = reader.loc();
  if (!reader.consume('<'))
    return std::nullopt;
  reader.skipTrivia();
  bool negative = reader.consume('-');
  reader.skipTrivia();
  SMLoc literalLoc = reader.loc();
  bool hex = false;
  StringRef digits = reader.integer(hex);
  if (digits.empty())
    return std::nullopt;
  reader.skipTrivia();

  // The type: a number without one is an i64.
  MLIRContext *context = parser.getContext();
  Type type;
  if (reader.consume(':')) {
    reader.skipTrivia();
    StringRef spelling = reader.identifier();
    if (spelling == "index") {
      type = IndexType::get(context);
    } else {
      IntegerType::SignednessSemantics signedness = IntegerType::Signless;
      if (spelling.consume_front("si"))
        signedness = IntegerType::Signed;
      else if (spelling.consume_front("ui"))
        signedness = IntegerType::Unsigned;
      else if (!spelling.consume_front("i"))
        return std::nullopt;
      // Bad widths are MLIR's to report.
      unsigned width;
      if (spelling.empty() || !llvm::all_of(spelling, llvm::isDigit) ||
          spelling.getAsInteger(10, width) || width > IntegerType::kMaxWidth)
        return std::nullopt;
      type = IntegerType::get(context, width, signedness);
    }
    reader.skipTrivia();
  } else {
    type = IntegerType::get(context, 64);
  }
  SMLoc greaterLoc = reader.loc();
  if (!reader.consume('>') || !reader.atEnd())
    return std::nullopt;

  auto fail = [&](StringRef message) -> Attribute {
    parser.emitError(literalLoc, message);
    parser.emitError(greaterLoc,
                     "failed to parse OMIntegerAttr parameter 'value' which "
                     "is to be a `mlir::IntegerAttr`");
    return {};
  };
  if (negative && type.isUnsignedInteger())
    return fail("negative integer literal not valid for unsigned integer type");
  unsigned width = type.isIndex() ? IndexType::kInternalStorageBitWidth
                                  : type.getIntOrFloatBitWidth();
  std::optional<APInt> value = readDigits(digits, hex, width);
  bool inRange = value.has_value();
  if (inRange && width == 0) {
    inRange = !negative;
  } else if (inRange && negative) {
    value->negate();
    inRange = value->isSignBitSet();
  } else if (inRange && (type.isSignedInteger() || type.isIndex())) {
    inRange = !value->isSignBitSet();
  }
  if (!inRange)
    return fail("integer constant out of range for attribute");
  return tessark::om::IntegerAttr::getChecked(
      [&] { return parser.emitError(lessLoc); }, context,
      mlir::IntegerAttr::get(type, *value));
}

Attribute OMDialect::parseAttribute(DialectAsmParser &parser, Type type) const {
  SMLoc typeLoc = parser.getCurrentLocation();
  NestingGuard guard;
  if (failed(guard.check(parser, typeLoc)))
    return {};
  StringRef attrTag;
  Attribute attr;
  OptionalParseResult parseResult = std::nullopt;
  if (std::optional<Attribute> literal = readIntegerLiteral(parser)) {
    attr = *literal;
    parseResult = success(static_cast<bool>(attr));
  } else {
    parseResult = generatedAttributeParser(parser, &attrTag, type, attr);
  }
  if (parseResult.has_value()) {
    // A typed attribute reports its own type; a different one written after
    // it (or expected by the caller) would be dropped.
    auto typed = dyn_cast_or_null<TypedAttr>(attr);
    if (type && typed && typed.getType() != type) {
      parser.emitError(typeLoc)
          << "attribute type different than expected: expected " << type
          << ", but got " << typed.getType();
      return {};
    }
    return attr;
  }
  parser.emitError(typeLoc) << "unknown attribute `" << attrTag
                            << "` in dialect `" << getNamespace() << "`";
  return {};
}

void OMDialect::printAttribute(Attribute attr,
                               DialectAsmPrinter &printer) const {
  (void)generatedAttributePrinter(attr, printer);
}

void OMDialect::registerAttributes() {
  addAttributes<
#define GET_ATTRDEF_LIST
#include "om/OMAttributes.cpp.inc"
      >();
}

//===----------------------------------------------------------------------===//
// Typed attributes
//===----------------------------------------------------------------------===//

Type ReferenceAttr::getType() { return ReferenceType::get(getContext()); }

Type tessark::om::SymbolRefAttr::getType() {
  return SymbolRefType::get(getContext());
}

tessark::om::SymbolRefAttr tessark::om::SymbolRefAttr::get(Operation *symbol) {
  return get(symbol->getLoc().getContext(),
             FlatSymbolRefAttr::get(SymbolTable::getSymbolName(symbol)));
}

tessark::om::SymbolRefAttr tessark::om::SymbolRefAttr::get(StringAttr name) {
  return get(name.getContext(), FlatSymbolRefAttr::get(name));
}

Type ListAttr::getType() {
  return ListType::get(getContext(), getElementType());
}

LogicalResult ListAttr::verify(function_ref<InFlightDiagnostic()> emitError,
                               Type elementType, ArrayAttr elements) {
  for (Attribute element : elements) {
    auto typed = dyn_cast<TypedAttr>(element);
    if (!typed)
      return emitError()
             << "an element of a list attribute must be a typed attr but got "
             << element;
    if (typed.getType() != elementType)
      return emitError() << "an element of a list attribute must have a type "
                         << elementType << " but got " << typed.getType();
  }
  return success();
}

Type tessark::om::IntegerAttr::getType() {
  return OMIntegerType::get(getContext());
}

LogicalResult
tessark::om::IntegerAttr::verify(function_ref<InFlightDiagnostic()> emitError,
                                 mlir::IntegerAttr value) {
  if (value.getType().isUnsignedInteger())
    return emitError() << "integers must be signed";
  return success();
}

//===----------------------------------------------------------------------===//
// PathAttr
//===----------------------------------------------------------------------===//

LogicalResult PathAttr::verify(function_ref<InFlightDiagnostic()>,
                               ArrayRef<PathElement>) {
  return success();
}

/// Parses `[Module:instance, ...]`.
Attribute PathAttr::parse(AsmParser &parser, Type) {
  SmallVector<PathElement> path;
  auto parseName = [&](StringAttr &name) -> ParseResult {
    std::string text;
    if (parser.parseKeywordOrString(&text))
      return failure();
    name = StringAttr::get(parser.getContext(), text);
    return success();
  };
  if (parser.parseCommaSeparatedList(
          AsmParser::Delimiter::Square, [&]() -> ParseResult {
            StringAttr module, instance;
            if (parseName(module) || parser.parseColon() ||
                parseName(instance))
              return failure();
            path.emplace_back(module, instance);
            return success();
          }))
    return {};
  return PathAttr::get(parser.getContext(), path);
}

void PathAttr::print(AsmPrinter &printer) const {
  printer << '[';
  llvm::interleaveComma(getPath(), printer, [&](const PathElement &element) {
    printer.printKeywordOrString(element.module.getValue());
    printer << ':';
    printer.printKeywordOrString(element.instance.getValue());
  });
  printer << ']';
}

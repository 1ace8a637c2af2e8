//===- OMUtils.cpp - Object model utilities -------------------------------===//

#include "om/OMUtils.h"
#include "OMUtilsInternal.h"
#include "llvm/ADT/SmallString.h"

using namespace mlir;
using namespace tessark::om;

//===----------------------------------------------------------------------===//
// Path string parser
//===----------------------------------------------------------------------===//

namespace {

enum class TokenKind {
  Tilde,
  Bar,
  Colon,
  Greater,
  Slash,
  LBracket,
  RBracket,
  Period,
  Identifier,
  EndOfFile,
};

/// Parses path strings by consuming the input from the front. The blank
/// separates identifiers but is no token, so no parse gets past it.
class PathParser {
public:
  PathParser(MLIRContext *context, StringRef spelling)
      : context(context), spelling(spelling) {}

  ParseResult parseBasePath(PathAttr &path);
  ParseResult parsePath(PathAttr &path, StringAttr &module, StringAttr &ref,
                        StringAttr &field);

private:
  /// Consumes the next token if it has kind `kind` and sets `text` to it.
  ParseResult parseToken(TokenKind kind, StringRef &text);
  ParseResult parseToken(TokenKind kind) {
    StringRef text;
    return parseToken(kind, text);
  }
  ParseResult parseIdentifier(StringAttr &name);

  MLIRContext *context;
  StringRef spelling;
};

} // namespace

static std::optional<TokenKind> getPunctuation(char c) {
  switch (c) {
  case '~':
    return TokenKind::Tilde;
  case '|':
    return TokenKind::Bar;
  case ':':
    return TokenKind::Colon;
  case '>':
    return TokenKind::Greater;
  case '/':
    return TokenKind::Slash;
  case '[':
    return TokenKind::LBracket;
  case ']':
    return TokenKind::RBracket;
  case '.':
    return TokenKind::Period;
  default:
    return std::nullopt;
  }
}

static bool isSeparator(char c) { return c == ' ' || getPunctuation(c); }

ParseResult PathParser::parseToken(TokenKind kind, StringRef &text) {
  TokenKind found = TokenKind::Identifier;
  size_t length = 0;
  if (spelling.empty()) {
    found = TokenKind::EndOfFile;
  } else if (std::optional<TokenKind> punctuation =
                 getPunctuation(spelling.front())) {
    found = *punctuation;
    length = 1;
  }
  if (found != kind)
    return failure();
  // Only a consumed identifier is scanned, so every byte is looked at once.
  if (found == TokenKind::Identifier)
    length = std::min(spelling.size(), spelling.find_if(isSeparator));
  text = spelling.take_front(length);
  spelling = spelling.drop_front(length);
  return success();
}

ParseResult PathParser::parseIdentifier(StringAttr &name) {
  StringRef text;
  if (parseToken(TokenKind::Identifier, text))
    return failure();
  name = StringAttr::get(context, text);
  return success();
}

ParseResult PathParser::parseBasePath(PathAttr &path) {
  if (succeeded(parseToken(TokenKind::EndOfFile))) {
    path = PathAttr::get(context, {});
    return success();
  }
  SmallVector<PathElement> elements;
  StringAttr module, instance;
  if (parseIdentifier(module))
    return failure();
  while (true) {
    if (parseToken(TokenKind::Slash) || parseIdentifier(instance))
      return failure();
    elements.emplace_back(module, instance);
    if (failed(parseToken(TokenKind::Colon)))
      break;
    if (parseIdentifier(module))
      return failure();
  }
  path = PathAttr::get(context, elements);
  return parseToken(TokenKind::EndOfFile);
}

ParseResult PathParser::parsePath(PathAttr &path, StringAttr &module,
                                  StringAttr &ref, StringAttr &field) {
  SmallVector<PathElement> elements;
  StringAttr current;
  if (parseIdentifier(current))
    return failure();
  while (succeeded(parseToken(TokenKind::Slash))) {
    StringAttr instance;
    if (parseIdentifier(instance) || parseToken(TokenKind::Colon))
      return failure();
    elements.emplace_back(current, instance);
    if (parseIdentifier(current))
      return failure();
  }
  path = PathAttr::get(context, elements);
  module = current;

  if (failed(parseToken(TokenKind::Greater))) {
    ref = StringAttr::get(context);
    field = StringAttr::get(context);
    return parseToken(TokenKind::EndOfFile);
  }
  if (parseIdentifier(ref))
    return failure();

  SmallString<64> selectors;
  while (true) {
    StringRef text;
    if (succeeded(parseToken(TokenKind::LBracket))) {
      if (parseToken(TokenKind::Identifier, text) ||
          parseToken(TokenKind::RBracket))
        return failure();
      selectors += '[';
      selectors += text;
      selectors += ']';
    } else if (succeeded(parseToken(TokenKind::Period))) {
      if (parseToken(TokenKind::Identifier, text))
        return failure();
      selectors += '.';
      selectors += text;
    } else {
      break;
    }
  }
  field = StringAttr::get(context, selectors);
  return parseToken(TokenKind::EndOfFile);
}

ParseResult tessark::om::parseBasePath(MLIRContext *context, StringRef spelling,
                                       PathAttr &path) {
  return PathParser(context, spelling).parseBasePath(path);
}

ParseResult tessark::om::parsePath(MLIRContext *context, StringRef spelling,
                                   PathAttr &path, StringAttr &module,
                                   StringAttr &ref, StringAttr &field) {
  return PathParser(context, spelling).parsePath(path, module, ref, field);
}

//===----------------------------------------------------------------------===//
// Path string printers
//===----------------------------------------------------------------------===//

/// Writes a name inside a quoted string so that the string literal lexer
/// reads it back unchanged: it takes every byte raw except these.
static void printName(raw_ostream &os, StringRef name) {
  for (char c : name) {
    switch (c) {
    case '"':
      os << "\\\"";
      break;
    case '\\':
      os << "\\\\";
      break;
    case '\n':
      os << "\\0A";
      break;
    case '\v':
      os << "\\0B";
      break;
    case '\f':
      os << "\\0C";
      break;
    default:
      os << c;
    }
  }
}

static ArrayRef<PathElement> getElements(PathAttr path) {
  if (!path)
    return {};
  return path.getPath();
}

/// Whether `name` reads back as one identifier of the path notation.
static bool isIdentifier(StringAttr name) {
  return name && !name.getValue().empty() &&
         llvm::none_of(name.getValue(), isSeparator);
}

/// Whether `path` reads back as the steps of a path string.
static bool isSpellable(PathAttr path) {
  return path && llvm::all_of(path.getPath(), [](const PathElement &element) {
           return isIdentifier(element.module) &&
                  isIdentifier(element.instance);
         });
}

/// Whether `field` reads back as the selectors of a path string: a run of
/// "[" identifier "]" and "." identifier.
static bool isSpellableField(StringRef field) {
  while (!field.empty()) {
    char open = field.front();
    if (open != '[' && open != '.')
      return false;
    field = field.drop_front();
    size_t length = std::min(field.size(), field.find_if(isSeparator));
    if (length == 0)
      return false;
    field = field.drop_front(length);
    if (open == '[' && !field.consume_front("]"))
      return false;
  }
  return true;
}

/// Writes the values that the path notation cannot spell as a properties
/// dictionary in angle brackets, leaving out absent ones.
static void
printPathProperties(OpAsmPrinter &printer, Operation *op,
                    ArrayRef<std::pair<StringRef, Attribute>> values) {
  NamedAttrList attrs;
  for (auto [name, value] : values)
    if (value)
      attrs.append(name, value);
  printer << '<';
  printer.printAttribute(attrs.getDictionary(op->getContext()));
  printer << '>';
}

using NameWriter = llvm::function_ref<void(raw_ostream &, StringRef)>;
using StepRange = ArrayRef<std::pair<StringRef, StringRef>>;

static SmallVector<std::pair<StringRef, StringRef>> getSteps(PathAttr path) {
  SmallVector<std::pair<StringRef, StringRef>> steps;
  for (const PathElement &element : getElements(path))
    steps.emplace_back(element.module ? element.module.getValue() : "",
                       element.instance ? element.instance.getValue() : "");
  return steps;
}

static StringRef getName(StringAttr name) {
  return name ? name.getValue() : StringRef();
}

/// The base path notation: steps `module/instance` joined by ":".
static void writeBasePath(raw_ostream &os, StepRange steps,
                          NameWriter writeName) {
  llvm::interleave(
      steps, os,
      [&](const std::pair<StringRef, StringRef> &step) {
        writeName(os, step.first);
        os << '/';
        writeName(os, step.second);
      },
      ":");
}

/// The path notation: each step `module/instance:`, the module, then `>`
/// and the target when there is one, then the field selectors.
static void writePath(raw_ostream &os, StepRange steps, StringRef module,
                      StringRef ref, StringRef field, NameWriter writeName) {
  for (const auto &step : steps) {
    writeName(os, step.first);
    os << '/';
    writeName(os, step.second);
    os << ':';
  }
  writeName(os, module);
  if (!ref.empty()) {
    os << '>';
    writeName(os, ref);
  }
  writeName(os, field);
}

static void writeVerbatim(raw_ostream &os, StringRef name) { os << name; }

static void writeEscaped(raw_ostream &os, StringRef name) {
  printName(os, name);
}

void tessark::om::printBasePathString(OpAsmPrinter &printer, Operation *op,
                                      PathAttr path) {
  if (!isSpellable(path))
    return printPathProperties(printer, op, {{"path", path}});
  raw_ostream &os = printer.getStream();
  os << '"';
  writeBasePath(os, getSteps(path), writeEscaped);
  os << '"';
}

void tessark::om::printPathString(OpAsmPrinter &printer, Operation *op,
                                  PathAttr path, StringAttr module,
                                  StringAttr ref, StringAttr field) {
  bool spellable =
      isSpellable(path) && isIdentifier(module) && ref && field &&
      isSpellableField(field.getValue()) &&
      (ref.getValue().empty() ? field.getValue().empty() : isIdentifier(ref));
  if (!spellable)
    return printPathProperties(
        printer, op,
        {{"field", field}, {"module", module}, {"path", path}, {"ref", ref}});
  raw_ostream &os = printer.getStream();
  os << '"';
  writePath(os, getSteps(path), getName(module), getName(ref), getName(field),
            writeEscaped);
  os << '"';
}

void tessark::om::printBasePath(raw_ostream &os, PathAttr path) {
  writeBasePath(os, getSteps(path), writeVerbatim);
}

void tessark::om::printBasePath(raw_ostream &os, StepRange steps) {
  writeBasePath(os, steps, writeVerbatim);
}

void tessark::om::printPath(raw_ostream &os, PathAttr path, StringRef module,
                            StringRef ref, StringRef field) {
  writePath(os, getSteps(path), module, ref, field, writeVerbatim);
}

void tessark::om::printPath(raw_ostream &os, StepRange steps, StringRef module,
                            StringRef ref, StringRef field) {
  writePath(os, steps, module, ref, field, writeVerbatim);
}

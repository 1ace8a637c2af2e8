//===- OMUtils.cpp - Path string parsers, printers and directives ---------===//

#include "om/OMUtils.h"
#include "OMUtilsInternal.h"
#include "llvm/ADT/SmallString.h"

#include <array>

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
  /// Only a byte class: the blank, which ends an identifier.
  Blank,
};

/// Parses path strings by consuming the input from the front. The blank
/// separates identifiers but is no token, so no parse gets past it. The parts
/// are views into the spelling; nothing is created in a context.
class PathParser {
public:
  explicit PathParser(StringRef spelling) : spelling(spelling) {}

  ParseResult parseBasePath(SmallVectorImpl<PathStepRef> &steps);
  ParseResult parsePath(SmallVectorImpl<PathStepRef> &steps, StringRef &module,
                        StringRef &ref, StringRef &field,
                        bool allowEmptyModule);

private:
  /// Consumes the next token if it has kind `kind` and sets `text` to it.
  ParseResult parseToken(TokenKind kind, StringRef &text);
  ParseResult parseToken(TokenKind kind) {
    StringRef text;
    return parseToken(kind, text);
  }

  // The input not yet consumed. It shrinks only when parseToken succeeds, so a failed attempt
  // leaves it in place and the caller can try another kind.
  StringRef spelling;
};

} // namespace

/// What each byte is to the tokenizer: the kind of the punctuation it is,
/// `Identifier` for a byte of an identifier, or `Blank`.
static constexpr std::array<TokenKind, 256> byteKinds = [] {
  std::array<TokenKind, 256> kinds{};
  for (TokenKind &kind : kinds)
    kind = TokenKind::Identifier;
  kinds[' '] = TokenKind::Blank;
  kinds['~'] = TokenKind::Tilde;
  kinds['|'] = TokenKind::Bar;
  kinds[':'] = TokenKind::Colon;
  kinds['>'] = TokenKind::Greater;
  kinds['/'] = TokenKind::Slash;
  kinds['['] = TokenKind::LBracket;
  kinds[']'] = TokenKind::RBracket;
  kinds['.'] = TokenKind::Period;
  return kinds;
}();

static TokenKind getByteKind(char c) {
  return byteKinds[static_cast<unsigned char>(c)];
}

static bool isSeparator(char c) {
  return getByteKind(c) != TokenKind::Identifier;
}

ParseResult PathParser::parseToken(TokenKind kind, StringRef &text) {
  TokenKind found = TokenKind::EndOfFile;
  if (!spelling.empty()) {
    found = getByteKind(spelling.front());
    // The blank starts an empty identifier.
    if (found == TokenKind::Blank)
      found = TokenKind::Identifier;
  }
  if (found != kind)
    return failure();
  size_t length = found == TokenKind::EndOfFile ? 0 : 1;
  // Only a consumed identifier is scanned, so every byte is looked at once.
  if (found == TokenKind::Identifier) {
    const char *begin = spelling.data(), *end = begin + spelling.size();
    const char *cur = begin;
    while (cur != end && getByteKind(*cur) == TokenKind::Identifier)
      ++cur;
    length = cur - begin;
  }
  text = spelling.take_front(length);
  spelling = spelling.drop_front(length);
  return success();
}

// An empty spelling is a valid base path with no steps. Otherwise steps are appended as they are
// read, so after a failure `steps` may hold the ones before the error. "Top/core:Core/alu" appends
// (Top, core) and (Core, alu).
ParseResult PathParser::parseBasePath(SmallVectorImpl<PathStepRef> &steps) {
  if (succeeded(parseToken(TokenKind::EndOfFile)))
    return success();
  StringRef module, instance;
  // A ParseResult converts to true on failure, so these conditions test for failure, and || stops
  // at the first token that does not fit.
  if (parseToken(TokenKind::Identifier, module))
    return failure();
  while (true) {
    if (parseToken(TokenKind::Slash) ||
        parseToken(TokenKind::Identifier, instance))
      return failure();
    steps.emplace_back(module, instance);
    if (failed(parseToken(TokenKind::Colon)))
      break;
    if (parseToken(TokenKind::Identifier, module))
      return failure();
  }
  return parseToken(TokenKind::EndOfFile);
}

// "Top/core:Core/alu:ALU>regs[3].valid" gives the steps (Top, core) and (Core, alu), module ALU,
// ref regs and field [3].valid. An identifier is a step's module if a slash follows it and the
// final module otherwise, which is known only after reading it; hence `current`.
ParseResult PathParser::parsePath(SmallVectorImpl<PathStepRef> &steps,
                                  StringRef &module, StringRef &ref,
                                  StringRef &field, bool allowEmptyModule) {
  module = ref = field = StringRef();
  StringRef current;
  bool named = succeeded(parseToken(TokenKind::Identifier, current));
  if (!named && !allowEmptyModule)
    return failure();
  while (named && succeeded(parseToken(TokenKind::Slash))) {
    StringRef instance;
    // Unlike in a base path, the last step needs its colon too: "Top/core" fails, "Top/core:Core"
    // passes.
    if (parseToken(TokenKind::Identifier, instance) ||
        parseToken(TokenKind::Colon))
      return failure();
    steps.emplace_back(current, instance);
    // parseToken leaves its text alone on failure. Without this reset, "Top/core:" with
    // allowEmptyModule would return Top as the module.
    current = StringRef();
    named = succeeded(parseToken(TokenKind::Identifier, current));
    if (!named && !allowEmptyModule)
      return failure();
  }
  module = current;

  // Selectors are reached only through a target, so "Core.a" fails on the period.
  if (failed(parseToken(TokenKind::Greater)))
    return parseToken(TokenKind::EndOfFile);
  if (parseToken(TokenKind::Identifier, ref))
    return failure();

  // The selectors are the rest of the spelling, checked token by token.
  StringRef selectors = spelling;
  while (true) {
    StringRef text;
    if (succeeded(parseToken(TokenKind::LBracket))) {
      if (parseToken(TokenKind::Identifier, text) ||
          parseToken(TokenKind::RBracket))
        return failure();
    } else if (succeeded(parseToken(TokenKind::Period))) {
      if (parseToken(TokenKind::Identifier, text))
        return failure();
    } else {
      break;
    }
  }
  // What is left of `spelling` is the tail of `selectors`, so cutting off its length leaves just
  // the text the loop consumed, brackets and periods included.
  field = selectors.drop_back(spelling.size());
  return parseToken(TokenKind::EndOfFile);
}

// The attributes own copies of the names in the context, so the result outlives the spelling the
// steps point into. No steps give an empty path, not a null one.
static PathAttr getPathAttr(MLIRContext *context, ArrayRef<PathStepRef> steps) {
  SmallVector<PathElement> elements;
  for (auto [module, instance] : steps)
    elements.emplace_back(StringAttr::get(context, module),
                          StringAttr::get(context, instance));
  return PathAttr::get(context, elements);
}

ParseResult tessark::om::parseBasePath(StringRef spelling,
                                       SmallVectorImpl<PathStepRef> &steps) {
  return PathParser(spelling).parseBasePath(steps);
}

ParseResult tessark::om::parsePath(StringRef spelling,
                                   SmallVectorImpl<PathStepRef> &steps,
                                   StringRef &module, StringRef &ref,
                                   StringRef &field, bool allowEmptyModule) {
  return PathParser(spelling).parsePath(steps, module, ref, field,
                                        allowEmptyModule);
}

ParseResult tessark::om::parseBasePath(MLIRContext *context, StringRef spelling,
                                       PathAttr &path) {
  SmallVector<PathStepRef> steps;
  if (parseBasePath(spelling, steps))
    return failure();
  // Attributes are made only once the whole spelling has parsed, so a failure leaves `path`
  // untouched and adds no strings to the context.
  path = getPathAttr(context, steps);
  return success();
}

ParseResult tessark::om::parsePath(MLIRContext *context, StringRef spelling,
                                   PathAttr &path, StringAttr &module,
                                   StringAttr &ref, StringAttr &field) {
  SmallVector<PathStepRef> steps;
  StringRef moduleName, refName, fieldName;
  if (parsePath(spelling, steps, moduleName, refName, fieldName))
    return failure();
  path = getPathAttr(context, steps);
  // A missing ref or field becomes an empty StringAttr, not a null one; printPathString relies on
  // the difference.
  module = StringAttr::get(context, moduleName);
  ref = StringAttr::get(context, refName);
  field = StringAttr::get(context, fieldName);
  return success();
}

//===----------------------------------------------------------------------===//
// The custom<BasePathString> and custom<PathString> directives
//===----------------------------------------------------------------------===//

/// Reads, after its "<", the properties dictionary in angle brackets that the
/// printers write for values the path notation cannot spell: entries named
/// `names`, each optional, whose values have the kinds of `values`.
template <typename... AttrTs>
static ParseResult parsePathProperties(OpAsmParser &parser,
                                       ArrayRef<StringRef> names,
                                       AttrTs &...values) {
  llvm::SMLoc loc = parser.getCurrentLocation();
  DictionaryAttr dict;
  if (parser.parseAttribute(dict) || parser.parseGreater())
    return failure();
  for (NamedAttribute entry : dict)
    if (!llvm::is_contained(names, entry.getName().getValue()))
      return parser.emitError(loc)
             << "unexpected entry '" << entry.getName().getValue()
             << "' in path properties";
  // names[i] belongs to the i-th of `values`: the fold below calls read from left to right, so
  // both lists must be in the same order.
  unsigned i = 0;
  ParseResult result = success();
  auto read = [&](auto &value) {
    StringRef name = names[i++];
    Attribute attr = dict.get(name);
    if (failed(result) || !attr)
      return;
    value = dyn_cast<std::remove_reference_t<decltype(value)>>(attr);
    if (!value)
      result = parser.emitError(loc)
               << "path property '" << name << "' has the wrong kind: " << attr;
  };
  (read(values), ...);
  return result;
}

ParseResult tessark::om::parseBasePathString(OpAsmParser &parser,
                                             PathAttr &path) {
  if (succeeded(parser.parseOptionalLess()))
    return parsePathProperties(parser, {"path"}, path);
  std::string spelling;
  llvm::SMLoc loc = parser.getCurrentLocation();
  if (parser.parseString(&spelling))
    return failure();
  if (parseBasePath(parser.getContext(), spelling, path))
    return parser.emitError(loc, "invalid base path");
  return success();
}

ParseResult tessark::om::parsePathString(OpAsmParser &parser, PathAttr &path,
                                         StringAttr &module, StringAttr &ref,
                                         StringAttr &field) {
  // The names pair up with the outputs by position, in alphabetical order rather than that of the
  // parameters.
  if (succeeded(parser.parseOptionalLess()))
    return parsePathProperties(parser, {"field", "module", "path", "ref"},
                               field, module, path, ref);
  std::string spelling;
  llvm::SMLoc loc = parser.getCurrentLocation();
  if (parser.parseString(&spelling))
    return failure();
  if (parsePath(parser.getContext(), spelling, path, module, ref, field))
    return parser.emitError(loc, "invalid path");
  return success();
}

/// Writes a name inside a quoted string so that the string literal lexer
/// reads it back unchanged: it takes every byte raw except these.
static void printName(raw_ostream &os, StringRef name) {
  // parseString undoes these escapes before the path notation is read, so a quote or a newline may
  // be part of an identifier: a"b is written a\"b and comes back whole.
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

/// Whether `name` reads back as one identifier of the path notation.
static bool isIdentifier(StringAttr name) {
  return name && !name.getValue().empty() &&
         llvm::none_of(name.getValue(), isSeparator);
}

/// Whether `path` reads back as the steps of a path string.
static bool isSpellable(PathAttr path) {
  // A path without elements passes, as it is written as no steps; a null one does not.
  return path && llvm::all_of(path.getPath(), [](const PathElement &element) {
           return isIdentifier(element.module) &&
                  isIdentifier(element.instance);
         });
}

/// Whether `field` reads back as the selectors of a path string: a run of
/// "[" identifier "]" and "." identifier.
static bool isSpellableField(StringRef field) {
  // Follows the selector loop of parsePath. For "[3].valid", "[" is dropped, 3 has length 1, "]"
  // is consumed, then "." is dropped and valid ends the field. The empty field passes.
  while (!field.empty()) {
    char open = field.front();
    if (open != '[' && open != '.')
      return false;
    field = field.drop_front();
    size_t length = std::min(field.size(), field.find_if(isSeparator));
    // Rejects "[]" and "..", and a blank right after the opening character.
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
  // Entries are found by name when read back, so absent ones can be dropped; with none present
  // this writes <{}>.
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

// Null paths and null names turn into no steps and empty names, so the plain text printers accept
// incomplete attributes.
static SmallVector<std::pair<StringRef, StringRef>> getSteps(PathAttr path) {
  SmallVector<std::pair<StringRef, StringRef>> steps;
  if (!path)
    return steps;
  for (const PathElement &element : path.getPath())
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
  // The colon goes only between steps, so no steps write nothing, which parseBasePath reads as the
  // empty base path.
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
  // Here the last step gets its colon as well, because the module follows: (Top, core) and module
  // Core write Top/core:Core.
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
  // The null checks on ref and field come before their getValue calls. An empty ref allows only an
  // empty field: module Core with field .a would write "Core.a", which parsePath refuses, so such
  // values go to the dictionary.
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

// Takes the steps as they are, so no attribute or context is needed.
void tessark::om::printBasePath(raw_ostream &os, StepRange steps) {
  writeBasePath(os, steps, writeVerbatim);
}

// Writes any values, with no check that they parse back; no steps, an empty module and the ref r
// give ">r".
void tessark::om::printPath(raw_ostream &os, PathAttr path, StringRef module,
                            StringRef ref, StringRef field) {
  writePath(os, getSteps(path), module, ref, field, writeVerbatim);
}

void tessark::om::printPath(raw_ostream &os, StepRange steps, StringRef module,
                            StringRef ref, StringRef field) {
  writePath(os, steps, module, ref, field, writeVerbatim);
}

//===- Document.cpp - One object model open in the editor -----------------===//
//
// MLIR's parser state gives the source range of every operation name, value,
// block and symbol use; the field names of the object model are strings to
// MLIR, so their ranges are found here by scanning the text of the class
// headers and of the `om.object.field` operations the parser state locates.
// The index is built only for chunks that parse and verify, so that every
// field occurrence is one the verifier has matched with its class.
//
//===----------------------------------------------------------------------===//

#include "Document.h"
#include "Scanner.h"

#include "hw/HWOps.h"
#include "mlir/AsmParser/AsmParser.h"
#include "mlir/AsmParser/AsmParserState.h"
#include "mlir/AsmParser/CodeComplete.h"
#include "mlir/IR/Block.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/Operation.h"
#include "mlir/IR/SymbolTable.h"
#include "mlir/IR/Verifier.h"
#include "mlir/Parser/Parser.h"
#include "om/OMAttributes.h"
#include "om/OMOpInterfaces.h"
#include "om/OMOps.h"
#include "om/OMTypes.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/ADT/StringSet.h"
#include "llvm/Support/raw_ostream.h"

using namespace mlir;
using namespace tessark;
using namespace tessark::omlsp;
namespace lsp = llvm::lsp;
using om::ClassLike;

//===----------------------------------------------------------------------===//
// Chunks and diagnostics
//===----------------------------------------------------------------------===//

std::vector<ChunkText> tessark::omlsp::splitChunks(StringRef text) {
  std::vector<ChunkText> chunks;
  size_t start = 0;
  unsigned startLine = 0, line = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == StringRef::npos)
      end = text.size();
    if (text.slice(pos, end).trim().starts_with("// -----")) {
      chunks.push_back({text.slice(start, pos), startLine});
      start = end + 1;
      startLine = line + 1;
    }
    pos = end + 1;
    ++line;
  }
  // If the text ends in a separator without a newline, start is one past the end; clamping it
  // gives an empty last chunk.
  chunks.push_back({text.substr(std::min(start, text.size())), startLine});
  return chunks;
}

static lsp::Range toRange(const llvm::SourceMgr &mgr, SMRange range,
                          unsigned firstLine) {
  auto position = [&](SMLoc loc) {
    auto [line, col] = mgr.getLineAndColumn(loc);
    return lsp::Position(line - 1 + firstLine, col - 1);
  };
  return lsp::Range(position(range.Start), position(range.End));
}

lsp::Location DiagnosticConverter::getLocation(Location loc) const {
  lsp::Location result;
  result.uri = uri;
  auto file = loc->findInstanceOf<FileLineColLoc>();
  const llvm::MemoryBuffer *buffer =
      sourceMgr.getMemoryBuffer(sourceMgr.getMainFileID());
  if (!file || file.getFilename() != buffer->getBufferIdentifier() ||
      file.getLine() == 0) {
    result.range = lsp::Range(lsp::Position(firstLine, 0));
    return result;
  }
  SMLoc start = sourceMgr.FindLocForLineAndColumn(
      sourceMgr.getMainFileID(), file.getLine(), file.getColumn());
  // The source manager returns an invalid location when the line or column lies outside the
  // buffer.
  if (!start.isValid()) {
    result.range = lsp::Range(lsp::Position(firstLine, 0));
    return result;
  }
  // An MLIR location is a single point; this widens it to the identifier that starts there, so the
  // editor underlines a word instead of a caret position.
  SMRange range = AsmParserState::convertIdLocToRange(start);
  result.range = toRange(sourceMgr, range, firstLine);
  return result;
}

static lsp::DiagnosticSeverity toSeverity(DiagnosticSeverity severity) {
  switch (severity) {
  case DiagnosticSeverity::Note:
    // convert passes the severity of the main diagnostic alone. Attached notes travel as related
    // information, which has no severity field.
    return lsp::DiagnosticSeverity::Hint;
  case DiagnosticSeverity::Warning:
    return lsp::DiagnosticSeverity::Warning;
  case DiagnosticSeverity::Error:
    return lsp::DiagnosticSeverity::Error;
  case DiagnosticSeverity::Remark:
    return lsp::DiagnosticSeverity::Information;
  }
  return lsp::DiagnosticSeverity::Error;
}

lsp::Diagnostic DiagnosticConverter::convert(Diagnostic &diag,
                                             StringRef category,
                                             StringRef source) const {
  lsp::Diagnostic result;
  result.range = getLocation(diag.getLocation()).range;
  result.severity = toSeverity(diag.getSeverity());
  result.source = source.str();
  result.category = category.str();
  result.message = diag.str();
  std::vector<lsp::DiagnosticRelatedInformation> related;
  for (Diagnostic &note : diag.getNotes())
    related.emplace_back(getLocation(note.getLocation()), note.str());
  // Left unset when there are no notes, so a consumer can test for presence, as the handler in
  // BackgroundEvaluator::evaluate does before it appends notes to the message.
  if (!related.empty())
    result.relatedInformation = std::move(related);
  return result;
}

//===----------------------------------------------------------------------===//
// Printing helpers
//===----------------------------------------------------------------------===//

static bool isBareKeyword(StringRef name) {
  // Follows MLIR's bare identifier: a letter or underscore first, then letters, digits, "_", "$"
  // or ".". So "a.b" can stand unquoted, while "2x", "my-field" and the empty name need quotes.
  if (name.empty() || !(llvm::isAlpha(name[0]) || name[0] == '_'))
    return false;
  return llvm::all_of(name, [](char c) {
    return llvm::isAlnum(c) || c == '_' || c == '$' || c == '.';
  });
}

static std::string quoted(StringRef name) {
  std::string text;
  llvm::raw_string_ostream os(text);
  os << '"';
  // Quotes and unprintable characters come out as a backslash and two hex digits, which MLIR's
  // lexer reads back: a"b is written as "a\22b".
  llvm::printEscapedString(name, os);
  os << '"';
  return text;
}

static std::string keywordOrString(StringRef name) {
  return isBareKeyword(name) ? name.str() : quoted(name);
}

/// The class header as the printer writes it, on one line.
static std::string printHeader(ClassLike cls) {
  std::string text;
  llvm::raw_string_ostream os(text);
  os << cls->getName().getStringRef() << ' ';
  if (auto visibility =
          cls->getAttrOfType<StringAttr>(SymbolTable::getVisibilityAttrName()))
    os << visibility.getValue() << ' ';
  os << FlatSymbolRefAttr::get(cls.getSymNameAttr()) << '(';
  ArrayAttr params = cls.getFormalParamNames();
  // A class whose region holds no block has no arguments to take types from, so its parameters are
  // printed by name alone.
  Block *body = cls->getRegion(0).empty() ? nullptr : cls.getBodyBlock();
  for (unsigned i = 0, e = params.size(); i != e; ++i) {
    if (i)
      os << ", ";
    os << '%' << cast<StringAttr>(params[i]).getValue();
    if (body && i < body->getNumArguments())
      os << ": " << body->getArgument(i).getType();
  }
  os << ')';
  ArrayAttr fields = cls.getFieldNames();
  if (!fields.empty()) {
    os << " -> (";
    llvm::interleaveComma(fields, os, [&](Attribute name) {
      auto field = cast<StringAttr>(name);
      os << keywordOrString(field.getValue()) << ": ";
      // The names and the types are separate attributes. A name without a type is marked in the
      // output, so the header can still be shown.
      if (std::optional<Type> type = cls.getFieldType(field))
        os << *type;
      else
        os << "<missing>";
    });
    os << ')';
  }
  return text;
}

static std::string codeBlock(StringRef code) {
  return ("```mlir\n" + code + "\n```\n").str();
}

/// The generic form of `op` as MLIR's server shows it.
static std::string printGeneric(Operation *op) {
  std::string text;
  llvm::raw_string_ostream os(text);
  // Skipping regions and eliding large constants keeps the hover short even for an op with a big
  // body. Local scope prints the op on its own, without numbering or aliases drawn from the
  // enclosing module.
  op->print(os, OpPrintingFlags()
                    .printGenericOpForm()
                    .elideLargeElementsAttrs()
                    .skipRegions()
                    .useLocalScope());
  return text;
}

/// The path string that a `hw.hierpath` contributes after a base path, as
/// the evaluator builds it: steps `M/s` joined by ":", then for a path the
/// target module and, for a kind that names something in it, ">" and the
/// name.
static std::string hierPathString(hw::HierPathOp path,
                                  std::optional<om::TargetKind> kind) {
  // Take the name path [@Top::@a, @Mid::@b, @Leaf] with kind instance: two steps and a module give
  // "Top/a:Mid/b:Leaf". If the last element is @Leaf::@w and the kind is reference, the result is
  // "Top/a:Mid/b:Leaf>w". Without a kind, [@Top::@a, @Mid::@b] is a base path and gives
  // "Top/a:Mid/b".
  bool named = kind && (*kind == om::TargetKind::reference ||
                        *kind == om::TargetKind::member_reference ||
                        *kind == om::TargetKind::dont_touch);
  std::string steps, module, ref;
  ArrayAttr namepath = path.getNamepath();
  for (auto [i, element] : llvm::enumerate(namepath)) {
    auto symbol = dyn_cast<SymbolRefAttr>(element);
    if (!symbol)
      return "";
    bool last = i + 1 == namepath.size();
    // A bare module name is accepted as the last element of a path with a kind. In the middle, or
    // at the end of a base path, it reaches the check below and the whole string comes back empty.
    if (symbol.getNestedReferences().empty() && last && kind) {
      module = symbol.getRootReference().getValue().str();
      continue;
    }
    // A step needs one module and one name inside it; for deeper references the function gives up
    // instead of printing part of a path.
    if (symbol.getNestedReferences().size() != 1)
      return "";
    if (last && named) {
      module = symbol.getRootReference().getValue().str();
      ref = symbol.getLeafReference().getValue().str();
      continue;
    }
    if (!steps.empty())
      steps += ':';
    steps += (symbol.getRootReference().getValue() + "/" +
              symbol.getLeafReference().getValue())
                 .str();
  }
  // A base path consists of steps alone, so there is no module or target to append.
  if (!kind)
    return steps;
  std::string text = steps;
  if (!steps.empty())
    text += ':';
  text += module;
  if (!ref.empty())
    text += ">" + ref;
  return text;
}

//===----------------------------------------------------------------------===//
// Chunk
//===----------------------------------------------------------------------===//

namespace {
/// One occurrence of a field name in the text.
struct FieldOccurrence {
  // Points into the buffer owned by the chunk's source manager, so an occurrence is valid as long
  // as its chunk is.
  SMRange range;
  // The class that declares the field. For a read this is the class of the object being read, not
  // the class whose body contains the read.
  ClassLike cls;
  StringAttr name;
  /// A declaration (class header, `fieldNames`, `fieldTypes`), or a read.
  bool declaration;
  /// Whether the text must be a quoted string (a read, `fieldNames`), rather
  /// than a keyword or string.
  bool stringOnly;
};
} // namespace

// Holds one separately parsed part of a document: its text, the parser state, the module and an
// index of field and symbol ranges. When parsing fails, module stays null and the state and index
// stay empty, so position queries find nothing, yet genericCompletion still works because it
// parses the kept text anew.
class tessark::omlsp::Chunk {
public:
  Chunk(MLIRContext &context, const lsp::URIForFile &uri, ChunkText chunk,
        std::vector<lsp::Diagnostic> &diagnostics);

  SMLoc getLoc(const lsp::Position &pos) const {
    // Expects a position relative to the chunk, as Document::locate returns it, and adds 1 because
    // the source manager counts from 1. The result is invalid for positions outside the text, so
    // callers test it first.
    return sourceMgr.FindLocForLineAndColumn(sourceMgr.getMainFileID(),
                                             pos.line + 1, pos.character + 1);
  }
  /// The LSP range of `r`: a line table keeps this logarithmic on a long
  /// line, where the source manager would scan back to the line's start.
  lsp::Range range(SMRange r) const {
    return lsp::Range(position(r.Start), position(r.End));
  }
  lsp::Position position(SMLoc loc) const {
    size_t offset = loc.getPointer() - getBuffer().data();
    auto next = llvm::upper_bound(lineStarts, offset);
    size_t line = next - lineStarts.begin() - 1;
    return lsp::Position(line + firstLine, offset - lineStarts[line]);
  }
  lsp::Location location(SMRange r) const {
    lsp::Location loc;
    loc.uri = uri;
    loc.range = range(r);
    return loc;
  }
  StringRef textOf(SMRange r) const {
    return StringRef(r.Start.getPointer(),
                     r.End.getPointer() - r.Start.getPointer());
  }
  StringRef getBuffer() const {
    return sourceMgr.getMemoryBuffer(sourceMgr.getMainFileID())->getBuffer();
  }

  std::optional<lsp::Hover> hover(SMLoc loc);
  void definition(SMLoc loc, std::vector<lsp::Location> &locations);
  void references(SMLoc loc, bool includeDeclaration,
                  std::vector<lsp::Location> &locations);
  void documentSymbols(std::vector<lsp::DocumentSymbol> &symbols);
  void inlayHints(SMRange range, std::vector<lsp::InlayHint> &hints);
  const FieldOccurrence *findField(SMLoc loc) const;
  /// A symbol or value at `loc` as a rename sees it: the ranges of its
  /// definition and uses, each the sigil and the name.
  struct RenameSite {
    // For a value the definition comes first, and renameSymbolOrValue relies on that when it reads
    // the current name from the front. For a symbol the ranges keep the order in which the parser
    // recorded them.
    std::vector<SMRange> ranges;
    char sigil;
    // Set for a symbol and null for a value; renameSymbolOrValue picks its rules by this pointer,
    // and value is filled in just in the second case.
    Operation *symbol = nullptr;
    Value value;
  };
  std::optional<RenameSite> findRenameSite(SMLoc loc) const;
  /// Whether `name` names another value visible where `value` is defined.
  bool definesValue(Value value, StringRef name) const;
  /// Whether the text writes `cls` in the generic form.
  bool isGenericForm(ClassLike cls) const {
    // The parser records an op's location at its name, and the generic form writes that name in
    // quotes.
    const AsmParserState::OperationDefinition *def = state.getOpDef(cls);
    return def && textOf(def->loc).starts_with("\"");
  }
  std::vector<const FieldOccurrence *> fieldOccurrences(ClassLike cls,
                                                        StringAttr name) const;
  void genericCompletion(MLIRContext &context, SMLoc loc,
                         lsp::CompletionList &list);
  void addToSummary(Summary &summary) const;

  const lsp::URIForFile &uri;
  // The zero-based document line at which the chunk starts. position adds it to each line it
  // reports and Document::locate subtracts it from the incoming one; the two must stay paired.
  unsigned firstLine;
  mutable llvm::SourceMgr sourceMgr;
  AsmParserState state;
  // Null after a failed parse. Document's constructor reads that as an incomplete version, and the
  // outline, hints and summary skip such a chunk.
  OwningOpRef<ModuleOp> module;

private:
  void buildIndex();
  void indexHeader(ClassLike cls, const AsmParserState::OperationDefinition &);
  void indexGenericHeader(ClassLike cls,
                          const AsmParserState::OperationDefinition &);
  void indexFieldRead(om::ObjectFieldOp op,
                      const AsmParserState::OperationDefinition &);
  ClassLike lookupClass(StringRef name) const;
  std::string documentation(Operation *op) const;
  std::string hoverOperation(Operation *op);
  std::string hoverSymbol(Operation *symbolOp, Operation *user);
  std::string hoverClass(ClassLike cls);
  std::string hoverField(const FieldOccurrence &field);
  std::optional<std::string> hoverFrozenPath(Operation *op, SMLoc loc);
  Operation *findSymbolUse(SMLoc loc, SMRange &range) const;
  Operation *findUser(SMRange use) const;

  /// The offset of each line's first character.
  std::vector<size_t> lineStarts;
  std::vector<FieldOccurrence> fields;
  /// Each symbol use (and symbol name) the parser recorded, with its symbol.
  std::vector<std::pair<SMRange, Operation *>> symbolUses;
  llvm::StringMap<ClassLike> classes;
};

// Both ends count, so a caret just behind the last letter still hits the name: a name at offsets 4
// to 7 matches offset 7. Where two ranges touch, the one searched first wins.
static bool contains(SMRange range, SMLoc loc) {
  return range.Start.getPointer() <= loc.getPointer() &&
         loc.getPointer() <= range.End.getPointer();
}

Chunk::Chunk(MLIRContext &context, const lsp::URIForFile &uri, ChunkText chunk,
             std::vector<lsp::Diagnostic> &diagnostics)
    : uri(uri), firstLine(chunk.firstLine) {
  // The buffer is a copy, so the ranges in the parser state and the index do not depend on the
  // caller's text. It is named after the file because DiagnosticConverter compares that name with
  // the one in a location.
  sourceMgr.AddNewSourceBuffer(
      llvm::MemoryBuffer::getMemBufferCopy(chunk.text, uri.file()), SMLoc());
  lineStarts.push_back(0);
  for (size_t i = 0; i < chunk.text.size(); ++i)
    if (chunk.text[i] == '\n')
      lineStarts.push_back(i + 1);
  DiagnosticConverter converter(uri, sourceMgr, firstLine);
  // Lives until the constructor ends and so catches what parsing and verification report.
  // Diagnostics are appended, which lets the chunks of a document share one list.
  ScopedDiagnosticHandler handler(&context, [&](Diagnostic &diag) {
    diagnostics.push_back(converter.convert(diag, "Parse Error", "mlir"));
  });
  Block block;
  ParserConfig config(&context);
  if (failed(parseAsmSourceFile(sourceMgr, &block, config, &state))) {
    // A failed parse may leave definitions in the state that refer to ops which die with the local
    // block. Clearing it keeps later queries from following such pointers.
    state = AsmParserState();
    return;
  }
  // The ops stay where the parser put them in the text; a module around
  // them makes symbol lookups work as they did during verification.
  if (block.getOperations().size() == 1 && isa<ModuleOp>(block.front())) {
    // A text whose one top-level op is a module uses that module directly. It has to be detached
    // from the local block, which destroys the ops it still holds when the constructor returns.
    module = cast<ModuleOp>(block.front());
    (*module)->remove();
  } else {
    OpBuilder builder(&context);
    module = ModuleOp::create(builder,
                              FileLineColLoc::get(&context, uri.file(), 0, 0));
    // Splicing moves the ops without cloning them, so the Operation pointers in the parser state
    // remain valid. Cloning here would break the lookups that go through the state.
    module->getBody()->getOperations().splice(module->getBody()->begin(),
                                              block.getOperations());
  }
  buildIndex();
}

ClassLike Chunk::lookupClass(StringRef name) const {
  return classes.lookup(name);
}

void Chunk::buildIndex() {
  // The names of the top-level classes are collected in a pass of their own because a class body
  // may read a field of a class that appears later in the text; indexFieldRead needs the full
  // table.
  for (Operation &op : *module->getBody())
    if (auto cls = dyn_cast<ClassLike>(op))
      classes[cls.getSymName()] = cls;
  for (const AsmParserState::OperationDefinition &def : state.getOpDefs()) {
    for (SMRange use : def.symbolUses)
      symbolUses.emplace_back(use, def.op);
    if (auto cls = dyn_cast<ClassLike>(def.op)) {
      // The two spellings need different scans: the custom form lists the fields in its header,
      // whereas the generic form keeps them in the fieldNames and fieldTypes attributes.
      if (textOf(def.loc).starts_with("\""))
        indexGenericHeader(cls, def);
      else
        indexHeader(cls, def);
    } else if (auto read = dyn_cast<om::ObjectFieldOp>(def.op)) {
      indexFieldRead(read, def);
    }
  }
}

void Chunk::indexHeader(ClassLike cls,
                        const AsmParserState::OperationDefinition &def) {
  // Scans from behind the op name to the end of the op. The scanner supplies ranges and the IR
  // supplies names, and the two lists are paired by position.
  Scanner scan(textOf(SMRange(def.loc.End, def.scopeLoc.End)));
  std::vector<SMRange> names;
  if (failed(scan.classHeaderFields(names)))
    return;
  ArrayAttr fieldNames = cls.getFieldNames();
  // If the counts differ, the pairing would attach ranges to the wrong names, so the class gets no
  // declarations. Document::rename then refuses to rename its fields instead of editing the wrong
  // text.
  if (names.size() != fieldNames.size())
    return;
  for (auto [range, name] : llvm::zip(names, fieldNames))
    fields.push_back(
        {range, cls, cast<StringAttr>(name), /*declaration=*/true, false});
}

void Chunk::indexGenericHeader(ClassLike cls,
                               const AsmParserState::OperationDefinition &def) {
  StringRef text = textOf(SMRange(def.loc.End, def.scopeLoc.End));
  // The properties come before the region, or as attributes after it.
  std::vector<SMRange> names, keys;
  // Cutting the text at the outer region keeps attributes of ops in the class body from being
  // taken for the class's own. Without a region, find returns npos and take_front keeps the whole
  // text.
  size_t region = text.find("({");
  Scanner(text.take_front(region)).genericFieldNames(names, keys);
  // The last closing pair is taken, so regions nested inside the body do not end the search early;
  // what follows it is scanned for attributes.
  size_t regionEnd = text.rfind("})");
  if (region != StringRef::npos && regionEnd != StringRef::npos)
    Scanner(text.drop_front(regionEnd + 2)).genericFieldNames(names, keys);
  ArrayAttr fieldNames = cls.getFieldNames();
  if (names.size() == fieldNames.size())
    for (auto [range, name] : llvm::zip(names, fieldNames))
      fields.push_back({range, cls, cast<StringAttr>(name), true, true});
  // The dictionary is sorted by name, as the printer writes it; match the
  // keys by their text.
  DictionaryAttr types = cls.getFieldTypes();
  for (SMRange range : keys) {
    std::optional<std::string> key = Scanner::unquote(textOf(range));
    if (!key)
      continue;
    auto name = StringAttr::get(cls->getContext(), *key);
    // Keys that are no field of this class are ignored. A field of a generic class thus normally
    // has two declarations, its entry in fieldNames and its key in fieldTypes, a count that
    // Document::rename checks.
    if (types.get(name))
      fields.push_back({range, cls, name, true, false});
  }
}

void Chunk::indexFieldRead(om::ObjectFieldOp op,
                           const AsmParserState::OperationDefinition &def) {
  // The owner comes from the type of the object operand, not from the text. If that class is not
  // at the top level of this chunk, the read is left out of the index, so hover and rename do not
  // treat it as a field.
  auto type = dyn_cast<om::ClassType>(op.getObject().getType());
  if (!type)
    return;
  ClassLike cls = lookupClass(type.getClassName().getValue());
  if (!cls)
    return;
  Scanner scan(textOf(SMRange(def.loc.End, def.scopeLoc.End)));
  std::optional<SMRange> range = scan.fieldReadName();
  if (range)
    fields.push_back({*range, cls, op.getFieldAttr(), false, true});
}

const FieldOccurrence *Chunk::findField(SMLoc loc) const {
  for (const FieldOccurrence &field : fields)
    if (contains(field.range, loc))
      return &field;
  return nullptr;
}

std::vector<const FieldOccurrence *>
Chunk::fieldOccurrences(ClassLike cls, StringAttr name) const {
  std::vector<const FieldOccurrence *> result;
  // Both comparisons are cheap: attributes are uniqued in the context, so equal names are the same
  // pointer. The result points into the fields vector, which stops growing once the constructor
  // has built the index.
  for (const FieldOccurrence &field : fields)
    if (field.cls == cls && field.name == name)
      result.push_back(&field);
  return result;
}

Operation *Chunk::findSymbolUse(SMLoc loc, SMRange &range) const {
  // range is written on a hit and left alone otherwise, so callers must look at the returned op
  // before using it.
  for (auto &[use, op] : symbolUses)
    if (contains(use, loc)) {
      range = use;
      return op;
    }
  return nullptr;
}

/// The operation whose text holds the symbol use `use`.
Operation *Chunk::findUser(SMRange use) const {
  Operation *best = nullptr;
  // Ops nest, so several may enclose the use; the one that starts last is the innermost. If a
  // class starts at offset 0 and an op in its body at 40, a use at 60 belongs to the second.
  for (const AsmParserState::OperationDefinition &def : state.getOpDefs())
    if (contains(def.scopeLoc, use.Start) &&
        (!best || def.scopeLoc.Start.getPointer() >=
                      state.getOpDef(best)->scopeLoc.Start.getPointer()))
      best = def.op;
  return best;
}

std::optional<Chunk::RenameSite> Chunk::findRenameSite(SMLoc loc) const {
  SMRange use;
  // Symbols come before values. Fields are not looked for here, so prepareRename and rename ask
  // findField first.
  if (Operation *symbol = findSymbolUse(loc, use)) {
    RenameSite site{{}, '@', symbol, {}};
    site.ranges.assign(state.getOpDef(symbol)->symbolUses.begin(),
                       state.getOpDef(symbol)->symbolUses.end());
    return site;
  }
  auto siteOf = [&](const AsmParserState::SMDefinition &def,
                    Value value) -> std::optional<RenameSite> {
    if (!contains(def.loc, loc) &&
        llvm::none_of(def.uses, [&](SMRange r) { return contains(r, loc); }))
      return std::nullopt;
    RenameSite site{{def.loc}, '%', nullptr, value};
    site.ranges.insert(site.ranges.end(), def.uses.begin(), def.uses.end());
    return site;
  };
  // An op such as %r:2 defines several results under one name, which the parser keeps as one
  // group. The group's first result stands for it, which is enough because definesValue needs just
  // the region the value lives in.
  for (const AsmParserState::OperationDefinition &def : state.getOpDefs())
    for (const auto &group : def.resultGroups)
      if (auto site =
              siteOf(group.definition, def.op->getResult(group.startIndex)))
        return site;
  for (const AsmParserState::BlockDefinition &block : state.getBlockDefs())
    for (auto [i, arg] : llvm::enumerate(block.arguments))
      if (auto site = siteOf(arg, block.block->getArgument(i)))
        return site;
  return std::nullopt;
}

/// The operation whose regions the names of values defined in `region` are
/// scoped to.
static Operation *getNameScope(Region *region) {
  // MLIR lets a region see the value names outside it up to the nearest op that is isolated from
  // above, so that op bounds a rename. The result is null when no such op encloses the region.
  Operation *scope = region ? region->getParentOp() : nullptr;
  while (scope && !scope->hasTrait<OpTrait::IsIsolatedFromAbove>())
    scope = scope->getParentOp();
  return scope;
}

bool Chunk::definesValue(Value value, StringRef name) const {
  // The name must carry its "%", because it is compared with the text of the definition. Names in
  // nested or sibling regions of the same scope count too, which is stricter than visibility. The
  // value itself is not excluded; the caller first checks whether the name changes at all.
  Operation *scope = getNameScope(value.getParentRegion());
  auto named = [&](SMRange range) { return textOf(range) == name; };
  for (const AsmParserState::OperationDefinition &def : state.getOpDefs())
    for (const auto &group : def.resultGroups)
      if (named(group.definition.loc) &&
          getNameScope(def.op->getParentRegion()) == scope)
        return true;
  for (const AsmParserState::BlockDefinition &block : state.getBlockDefs())
    for (const AsmParserState::SMDefinition &arg : block.arguments)
      if (named(arg.loc) && getNameScope(block.block->getParent()) == scope)
        return true;
  return false;
}

/// The `//` comment lines directly above `op`, without their markers.
std::string Chunk::documentation(Operation *op) const {
  const AsmParserState::OperationDefinition *def = state.getOpDef(op);
  if (!def)
    return "";
  StringRef buffer = getBuffer();
  // Begins at the newline before the op and walks upwards as long as the lines are comments. A
  // chunk separator is also written as a comment, so it is tested for and ends the walk.
  size_t lineStart =
      buffer.rfind('\n', def->loc.Start.getPointer() - buffer.data());
  std::vector<StringRef> lines;
  while (lineStart != StringRef::npos && lineStart > 0) {
    size_t prev = buffer.rfind('\n', lineStart - 1);
    size_t from = prev == StringRef::npos ? 0 : prev + 1;
    StringRef line = buffer.slice(from, lineStart).trim();
    if (!line.starts_with("//") || line.starts_with("// -----"))
      break;
    line = line.drop_front(2);
    // Drops one space behind the marker, so deeper indentation, as in a list or a code sample,
    // survives: "//   x" becomes "x" with two spaces before it.
    if (line.starts_with(" "))
      line = line.drop_front();
    lines.push_back(line);
    lineStart = prev;
  }
  std::string text;
  // The lines were gathered from the bottom up, so they are joined in reverse.
  for (StringRef line : llvm::reverse(lines))
    text += (line + "\n").str();
  return text;
}

//===----------------------------------------------------------------------===//
// Hover
//===----------------------------------------------------------------------===//

std::string Chunk::hoverClass(ClassLike cls) {
  std::string text = codeBlock(printHeader(cls));
  if (isa<om::ClassExternOp>(cls))
    text += "\nExternal class: declared here, defined in another file.\n";
  std::string docs = documentation(cls);
  if (!docs.empty())
    text += "\n---\n" + docs;
  return text;
}

std::string Chunk::hoverField(const FieldOccurrence &field) {
  std::string text;
  llvm::raw_string_ostream os(text);
  ClassLike cls = field.cls;
  os << "```mlir\n" << keywordOrString(field.name.getValue()) << ": ";
  if (std::optional<Type> type = cls.getFieldType(field.name))
    os << *type;
  os << "\n```\n\nField of class `" << cls.getSymName() << "`:\n\n"
     << codeBlock(printHeader(cls));
  return text;
}

std::string Chunk::hoverOperation(Operation *op) {
  if (auto cls = dyn_cast<ClassLike>(op))
    return hoverClass(cls);
  std::string text;
  llvm::raw_string_ostream os(text);
  os << '"' << op->getName() << '"';
  if (auto symbol = dyn_cast<SymbolOpInterface>(op))
    os << " : " << symbol.getVisibility() << " @" << symbol.getName();
  os << "\n\nGeneric Form:\n\n" << codeBlock(printGeneric(op));
  return text;
}

std::string Chunk::hoverSymbol(Operation *symbolOp, Operation *user) {
  // The same hierpath contributes different text depending on the op that refers to it, so the
  // user is needed as well as the symbol. Symbols that are not hierpaths get the plain operation
  // hover.
  auto path = dyn_cast<hw::HierPathOp>(symbolOp);
  if (!path)
    return hoverOperation(symbolOp);
  std::string text;
  llvm::raw_string_ostream os(text);
  os << "```mlir\nhw.hierpath ";
  if (path.isPrivate())
    os << "private ";
  else if (path.isNested())
    os << "nested ";
  os << "@" << path.getSymName() << ' ' << path.getNamepath() << "\n```\n";
  std::optional<om::TargetKind> kind;
  StringRef what = "a base path";
  // user may be null. When the cursor is on the hierpath's own name, the user found is the
  // hierpath itself, and the text describes it as a base path.
  if (auto create = dyn_cast_or_null<om::PathCreateOp>(user)) {
    kind = create.getTargetKind();
    what = "a path";
  }
  std::string contributed = hierPathString(path, kind);
  os << "\nAs " << what;
  if (kind)
    os << " (" << om::stringifyTargetKind(*kind) << ")";
  os << ", it appends `" << contributed << "` to the base path's steps.\n";
  std::string docs = documentation(path);
  if (!docs.empty())
    os << "\n---\n" << docs;
  return text;
}

std::optional<std::string> Chunk::hoverFrozenPath(Operation *op, SMLoc loc) {
  if (!isa<om::FrozenPathCreateOp, om::FrozenBasePathCreateOp>(op))
    return std::nullopt;
  const AsmParserState::OperationDefinition *def = state.getOpDef(op);
  // The first string after the op name is the path text, and the hover appears when the cursor is
  // on it. Elsewhere in the op the caller goes on searching for other matches.
  Scanner scan(textOf(SMRange(def->loc.End, def->scopeLoc.End)));
  std::optional<SMRange> string = scan.firstString();
  if (!string || !contains(*string, loc))
    return std::nullopt;
  std::string text;
  llvm::raw_string_ostream os(text);
  auto steps = [&](om::PathAttr path) {
    std::string result;
    // Prints the parsed attribute rather than the source string, so the hover shows how the text
    // was understood: elements Top, a and Mid, b give "Top/a:Mid/b".
    for (const om::PathElement &element : path.getPath()) {
      if (!result.empty())
        result += ':';
      result +=
          (element.module.getValue() + "/" + element.instance.getValue()).str();
    }
    return result;
  };
  if (auto base = dyn_cast<om::FrozenBasePathCreateOp>(op)) {
    os << "Frozen base path `" << textOf(*string).drop_front().drop_back()
       << "`\n\n- steps: `" << steps(base.getPath()) << "`\n";
    return text;
  }
  auto path = cast<om::FrozenPathCreateOp>(op);
  os << "Frozen path `" << textOf(*string).drop_front().drop_back()
     << "`\n\n- target kind: `" << om::stringifyTargetKind(path.getTargetKind())
     << "`\n- steps: `" << steps(path.getPath()) << "`\n- module: `"
     << path.getModule() << "`\n";
  if (!path.getRef().empty())
    os << "- target: `" << path.getRef() << "`\n";
  if (!path.getField().empty())
    os << "- field: `" << path.getField() << "`\n";
  return text;
}

static std::string hoverValue(Value value) {
  std::string text;
  llvm::raw_string_ostream os(text);
  // An MLIR value is either an op result or a block argument, so the cast in the other branch
  // cannot fail.
  if (auto result = dyn_cast<OpResult>(value)) {
    os << "Operation: \"" << result.getOwner()->getName() << "\"\n\nResult #"
       << result.getResultNumber() << "\n\n";
  } else {
    auto arg = cast<BlockArgument>(value);
    Operation *parent = arg.getOwner()->getParentOp();
    os << "Operation: \"" << parent->getName() << "\"\n\nBlock: <Block #"
       << arg.getOwner()->computeBlockNumber() << ">\n\nArgument #"
       << arg.getArgNumber() << "\n\n";
    if (auto cls = dyn_cast<ClassLike>(parent)) {
      ArrayAttr params = cls.getFormalParamNames();
      if (arg.getArgNumber() < params.size())
        os << "Parameter `"
           << cast<StringAttr>(params[arg.getArgNumber()]).getValue()
           << "` of class `" << cls.getSymName() << "`\n\n";
    }
  }
  os << "Type: `" << value.getType() << "`\n\n";
  return text;
}

std::optional<lsp::Hover> Chunk::hover(SMLoc loc) {
  auto make = [&](SMRange r, std::string text) {
    lsp::Hover hover(range(r));
    hover.contents.value = std::move(text);
    return hover;
  };
  // Order decides here. A field name or symbol lies within the text of some op, so these narrow
  // matches are tried before op names, values, blocks and aliases.
  if (const FieldOccurrence *field = findField(loc))
    return make(field->range, hoverField(*field));
  SMRange useRange;
  if (Operation *symbol = findSymbolUse(loc, useRange))
    return make(useRange, hoverSymbol(symbol, findUser(useRange)));
  for (const AsmParserState::OperationDefinition &def : state.getOpDefs()) {
    if (contains(def.loc, loc))
      return make(def.loc, hoverOperation(def.op));
    for (const auto &group : def.resultGroups) {
      // One name can cover several results; the hover then shows the number and type of the first
      // in the group.
      Value value = def.op->getResult(group.startIndex);
      if (contains(group.definition.loc, loc))
        return make(group.definition.loc, hoverValue(value));
      for (SMRange use : group.definition.uses)
        if (contains(use, loc))
          return make(use, hoverValue(value));
    }
    // The scope covers the whole op, body included, so a hit here means little by itself.
    // hoverFrozenPath returns nothing unless the op is a frozen path and the cursor is on its
    // string, and the loop then continues.
    if (contains(def.scopeLoc, loc))
      if (std::optional<std::string> text = hoverFrozenPath(def.op, loc))
        return make(def.scopeLoc, *text);
  }
  for (const AsmParserState::BlockDefinition &block : state.getBlockDefs()) {
    // Built on demand: computing a block's number walks its region, which would be wasted on
    // blocks the cursor is not on.
    auto blockText = [&] {
      return ("Operation: \"" +
              block.block->getParentOp()->getName().getStringRef() +
              "\"\n\nBlock #" + Twine(block.block->computeBlockNumber()) +
              "\n\n")
          .str();
    };
    if (contains(block.definition.loc, loc))
      return make(block.definition.loc, blockText());
    for (SMRange use : block.definition.uses)
      if (contains(use, loc))
        return make(use, blockText());
    for (auto [i, arg] : llvm::enumerate(block.arguments)) {
      Value value = block.block->getArgument(i);
      if (contains(arg.loc, loc))
        return make(arg.loc, hoverValue(value));
      for (SMRange use : arg.uses)
        if (contains(use, loc))
          return make(use, hoverValue(value));
    }
  }
  // The hover of an alias's definition or use at `loc`, if any.
  auto aliasHover = [&](const auto &alias,
                        StringRef kind) -> std::optional<lsp::Hover> {
    std::optional<SMRange> at;
    if (contains(alias.definition.loc, loc))
      at = alias.definition.loc;
    for (SMRange use : alias.definition.uses)
      if (!at && contains(use, loc))
        at = use;
    if (!at)
      return std::nullopt;
    std::string text;
    llvm::raw_string_ostream os(text);
    os << kind << " Alias: \"" << alias.name << "\"\n\nValue: ```mlir\n"
       << alias.value << "\n```\n";
    return make(*at, text);
  };
  for (const auto &alias : state.getAttributeAliasDefs())
    if (std::optional<lsp::Hover> hover = aliasHover(alias, "Attribute"))
      return hover;
  for (const auto &alias : state.getTypeAliasDefs())
    if (std::optional<lsp::Hover> hover = aliasHover(alias, "Type"))
      return hover;
  return std::nullopt;
}

//===----------------------------------------------------------------------===//
// Definitions and references
//===----------------------------------------------------------------------===//

/// The definition and uses of what is at `loc`: a value, a block, an
/// operation's symbol or an alias.
static const AsmParserState::SMDefinition *
findDefinition(const AsmParserState &state, SMLoc loc) {
  // Covers values, blocks and aliases. The callers deal with fields and symbol uses beforehand,
  // through findField and findSymbolUse. The pointer returned refers into the parser state and
  // lives as long as that does.
  auto holds = [&](const AsmParserState::SMDefinition &def) {
    return contains(def.loc, loc) ||
           llvm::any_of(def.uses, [&](SMRange r) { return contains(r, loc); });
  };
  for (const AsmParserState::OperationDefinition &def : state.getOpDefs())
    for (const auto &group : def.resultGroups)
      if (holds(group.definition))
        return &group.definition;
  for (const AsmParserState::BlockDefinition &block : state.getBlockDefs()) {
    if (holds(block.definition))
      return &block.definition;
    for (const AsmParserState::SMDefinition &arg : block.arguments)
      if (holds(arg))
        return &arg;
  }
  for (const auto &alias : state.getAttributeAliasDefs())
    if (holds(alias.definition))
      return &alias.definition;
  for (const auto &alias : state.getTypeAliasDefs())
    if (holds(alias.definition))
      return &alias.definition;
  return nullptr;
}

void Chunk::definition(SMLoc loc, std::vector<lsp::Location> &locations) {
  if (const FieldOccurrence *field = findField(loc)) {
    // A field of a generic class has two declarations; the jump goes to the first one indexed,
    // which is its entry in fieldNames when that was found.
    for (const FieldOccurrence *decl :
         fieldOccurrences(field->cls, field->name))
      if (decl->declaration) {
        locations.push_back(location(decl->range));
        return;
      }
    // Returning even without a declaration stops the search from carrying on to a value or block
    // that has nothing to do with the field.
    return;
  }
  SMRange useRange;
  if (Operation *symbol = findSymbolUse(loc, useRange)) {
    // The jump lands on the op's name, such as om.class, and not on the symbol behind it.
    if (const auto *def = state.getOpDef(symbol))
      locations.push_back(location(def->loc));
    return;
  }
  if (const AsmParserState::SMDefinition *def = findDefinition(state, loc))
    locations.push_back(location(def->loc));
}

void Chunk::references(SMLoc loc, bool includeDeclaration,
                       std::vector<lsp::Location> &locations) {
  if (const FieldOccurrence *field = findField(loc)) {
    for (const FieldOccurrence *use : fieldOccurrences(field->cls, field->name))
      if (includeDeclaration || !use->declaration)
        locations.push_back(location(use->range));
    return;
  }
  SMRange useRange;
  Operation *symbol = findSymbolUse(loc, useRange);
  // With the cursor on an op name instead of a symbol, the op's own symbol is meant, provided the
  // parser recorded one for it.
  if (!symbol)
    for (const AsmParserState::OperationDefinition &def : state.getOpDefs())
      if (contains(def.loc, loc) && !def.symbolUses.empty())
        symbol = def.op;
  if (symbol) {
    for (SMRange use : state.getOpDef(symbol)->symbolUses)
      locations.push_back(location(use));
    return;
  }
  const AsmParserState::SMDefinition *def = findDefinition(state, loc);
  // Likewise, an op name without a symbol stands for the first group of results the op defines.
  if (!def)
    for (const AsmParserState::OperationDefinition &op : state.getOpDefs())
      if (contains(op.loc, loc) && !op.resultGroups.empty())
        def = &op.resultGroups.front().definition;
  if (!def)
    return;
  locations.push_back(location(def->loc));
  for (SMRange use : def->uses)
    locations.push_back(location(use));
}

//===----------------------------------------------------------------------===//
// Outline
//===----------------------------------------------------------------------===//

void Chunk::documentSymbols(std::vector<lsp::DocumentSymbol> &symbols) {
  if (!module)
    return;
  // Grouping the declarations by class once avoids scanning the whole field index again for each
  // class in the loop below.
  llvm::DenseMap<Operation *, std::vector<const FieldOccurrence *>>
      declarations;
  for (const FieldOccurrence &field : fields)
    if (field.declaration)
      declarations[field.cls].push_back(&field);
  for (Operation &op : *module->getBody()) {
    auto symbol = dyn_cast<SymbolOpInterface>(op);
    const AsmParserState::OperationDefinition *def = state.getOpDef(&op);
    if (!symbol || !def)
      continue;
    // The first range is the whole op, which the editor uses to place the cursor in the outline;
    // the second is the op name to select. LSP wants the second inside the first.
    lsp::DocumentSymbol entry(symbol.getName(), lsp::SymbolKind::Class,
                              range(def->scopeLoc), range(def->loc));
    auto cls = dyn_cast<ClassLike>(op);
    if (!cls) {
      symbols.push_back(std::move(entry));
      continue;
    }
    entry.detail = printHeader(cls);
    // Parameters get entries when the parser recorded a definition for the body block; without one
    // there are no ranges to point at.
    if (const AsmParserState::BlockDefinition *block =
            state.getBlockDef(cls.getBodyBlock())) {
      ArrayAttr params = cls.getFormalParamNames();
      for (auto [i, arg] : llvm::enumerate(block->arguments)) {
        if (i >= params.size())
          break;
        lsp::DocumentSymbol param(cast<StringAttr>(params[i]).getValue(),
                                  lsp::SymbolKind::Variable, range(arg.loc),
                                  range(arg.loc));
        llvm::raw_string_ostream(param.detail)
            << cls.getBodyBlock()->getArgument(i).getType();
        entry.children.push_back(std::move(param));
      }
    }
    llvm::DenseSet<StringAttr> listed;
    for (const FieldOccurrence *declaration : declarations.lookup(cls)) {
      const FieldOccurrence &field = *declaration;
      // A generic header lists each field twice; the outline once.
      if (!listed.insert(field.name).second)
        continue;
      lsp::DocumentSymbol child(field.name.getValue(), lsp::SymbolKind::Field,
                                range(field.range), range(field.range));
      if (std::optional<Type> type = cls.getFieldType(field.name))
        llvm::raw_string_ostream(child.detail) << *type;
      entry.children.push_back(std::move(child));
    }
    symbols.push_back(std::move(entry));
  }
}

//===----------------------------------------------------------------------===//
// Inlay hints
//===----------------------------------------------------------------------===//

namespace {
/// Folds the integer and string expressions of a chunk for display, without
/// changing the IR. Each value is folded once; an explicit stack keeps long
/// chains off the machine stack, and wide results are not built.
class DisplayFolder {
public:
  Attribute fold(Value value);

private:
  Attribute foldOp(Operation *op, ArrayRef<Attribute> operands);
  static constexpr unsigned kMaxBits = 256;
  static constexpr size_t kMaxString = 256;
  // Keeps failures as null attributes too, so an operand that could not be folded is not tried
  // again when another op uses it.
  llvm::DenseMap<Operation *, Attribute> folded;
};
} // namespace

Attribute DisplayFolder::foldOp(Operation *op, ArrayRef<Attribute> operands) {
  if (auto constant = dyn_cast<om::ConstantOp>(op))
    return constant.getValue();
  // A null attribute stands for an unknown value, and one unknown operand makes the result
  // unknown; a class parameter therefore leaves the ops that depend on it without a hint.
  if (llvm::any_of(operands, [](Attribute a) { return !a; }))
    return {};
  if (auto binary = dyn_cast<om::IntegerBinaryOp>(op)) {
    auto integer = [](Attribute attr) -> std::optional<llvm::APSInt> {
      if (auto om = dyn_cast<om::IntegerAttr>(attr))
        return om.getValue().getAPSInt();
      // Builtin integers are read as unsigned, matching how inlayHints prints them: an i8 with its
      // bits all set counts as 255, not -1.
      if (auto builtin = dyn_cast<mlir::IntegerAttr>(attr))
        return llvm::APSInt(builtin.getValue(), true);
      return std::nullopt;
    };
    std::optional<llvm::APSInt> lhs = integer(operands[0]),
                                rhs = integer(operands[1]);
    if (!lhs || !rhs || lhs->getBitWidth() > kMaxBits ||
        rhs->getBitWidth() > kMaxBits)
      return {};
    unsigned width = std::max(lhs->getBitWidth(), rhs->getBitWidth());
    // A left shift can ask for a huge number, so the width it would need is checked beforehand: a
    // 64-bit operand shifted by 200 would need 264 bits, over the limit of 256. The test for 16
    // active bits comes first because getZExtValue requires an amount that fits in 64 bits.
    if (isa<om::IntegerShlOp>(op) &&
        (rhs->isNegative() || rhs->getActiveBits() > 16 ||
         width + rhs->getZExtValue() > kMaxBits))
      return {};
    bool om = isa<om::IntegerAttr>(operands[0]);
    // Arithmetic on LLVM integers needs equal widths. Operands of the object model's integer type
    // are extended to the wider one, so 8 and 16 bits both become 16; builtin integers of
    // different widths are refused.
    if (om) {
      *lhs = lhs->extend(width);
      *rhs = rhs->extend(width);
    } else if (lhs->getBitWidth() != rhs->getBitWidth()) {
      return {};
    }
    // A rejected operation (a bad shift) reports at the op: not here.
    ScopedDiagnosticHandler quiet(op->getContext(),
                                  [](Diagnostic &) { return success(); });
    FailureOr<llvm::APSInt> result =
        binary.evaluateIntegerOperation(*lhs, *rhs);
    if (failed(result) || result->getBitWidth() > kMaxBits)
      return {};
    MLIRContext *context = op->getContext();
    if (om)
      return om::IntegerAttr::get(context,
                                  mlir::IntegerAttr::get(context, *result));
    // The attribute must have the width of its type, so the value is brought back to the operands'
    // width, keeping the low bits: a 9-bit 300 would become 44 for 8-bit operands.
    return mlir::IntegerAttr::get(op->getResult(0).getType(),
                                  result->extOrTrunc(lhs->getBitWidth()));
  }
  if (isa<om::StringConcatOp>(op)) {
    std::string text;
    for (Attribute operand : operands) {
      auto string = dyn_cast<StringAttr>(operand);
      // Tested before appending, so a chain of concatenations stops growing at the limit and the
      // hint is left out instead of being cut short.
      if (!string || text.size() + string.size() > kMaxString)
        return {};
      text += string.getValue();
    }
    return StringAttr::get(text, op->getResult(0).getType());
  }
  return {};
}

Attribute DisplayFolder::fold(Value value) {
  Operation *root = value.getDefiningOp();
  // Block arguments have no defining op and stay unknown. Ops with several results are left out
  // because the table holds one attribute per op.
  if (!root || root->getNumResults() != 1)
    return {};
  // An op stays on the stack while operands it still needs are pushed above it, and is folded when
  // it comes up again with nothing left to push. For an addition of the constants 2 and 3, the
  // addition waits, both constants are folded and popped, and then the addition yields 5.
  std::vector<Operation *> stack{root};
  llvm::DenseSet<Operation *> onStack{root};
  while (!stack.empty()) {
    Operation *op = stack.back();
    bool ready = true;
    if (!isa<om::ConstantOp>(op))
      for (Value operand : op->getOperands()) {
        Operation *def = operand.getDefiningOp();
        if (!def || def->getNumResults() != 1 || folded.count(def) ||
            onStack.contains(def))
          continue;
        stack.push_back(def);
        onStack.insert(def);
        ready = false;
      }
    if (!ready)
      continue;
    stack.pop_back();
    onStack.erase(op);
    std::vector<Attribute> operands;
    for (Value operand : op->getOperands()) {
      Operation *def = operand.getDefiningOp();
      // Unknown operands are passed on as null, so the list keeps the op's operand positions;
      // foldOp reads the left and right sides by index.
      operands.push_back(def ? folded.lookup(def) : Attribute());
    }
    folded[op] = foldOp(op, operands);
  }
  return folded.lookup(root);
}

void Chunk::inlayHints(SMRange visible, std::vector<lsp::InlayHint> &hints) {
  if (!module)
    return;
  // One folder serves the whole pass, so an expression later in the chunk can reuse operands
  // folded for an earlier one.
  DisplayFolder folder;
  for (const AsmParserState::OperationDefinition &def : state.getOpDefs()) {
    Operation *op = def.op;
    if (!isa<om::IntegerBinaryOp, om::StringConcatOp>(op) ||
        !contains(visible, def.scopeLoc.Start))
      continue;
    Attribute value = folder.fold(op->getResult(0));
    if (!value)
      continue;
    std::string label = "= ";
    // The stream appends to the string, so the "= " already in the label remains in front of the
    // value.
    llvm::raw_string_ostream os(label);
    if (auto om = dyn_cast<om::IntegerAttr>(value))
      os << om.getValue().getAPSInt();
    else if (auto integer = dyn_cast<mlir::IntegerAttr>(value))
      os << (integer.getType().isInteger(1)
                 ? (integer.getValue().isZero() ? "false" : "true")
                 : llvm::toString(integer.getValue(), 10, false));
    else if (auto string = dyn_cast<StringAttr>(value))
      os << quoted(string.getValue());
    // A zero-length range at the end of the op gives the point at which the hint is drawn, behind
    // the source text.
    lsp::InlayHint hint(
        lsp::InlayHintKind::Type,
        range(SMRange(def.scopeLoc.End, def.scopeLoc.End)).start);
    hint.label = std::move(label);
    hint.paddingLeft = true;
    hints.push_back(std::move(hint));
  }
}

//===----------------------------------------------------------------------===//
// Completion
//===----------------------------------------------------------------------===//

namespace {
/// MLIR's parser stops at the completion point and says what may come
/// there: a dialect, an operation, a value, a block, a type or a keyword.
class GenericCompleter : public AsmParserCodeCompleteContext {
public:
  // The string passed as an item's last argument is its sort key, which orders the kinds of
  // proposal: "0" for expected keywords, "1" for operations and builtin names, "2" for aliases and
  // "3" for dialects. Values and blocks are given none.
  GenericCompleter(SMLoc loc, MLIRContext &context, lsp::CompletionList &list)
      : AsmParserCodeCompleteContext(loc), context(context), list(list) {}

  void completeDialectName(StringRef prefix) override {
    for (StringRef name : context.getAvailableDialects()) {
      lsp::CompletionItem item(prefix + name, lsp::CompletionItemKind::Module,
                               "3");
      item.detail = "dialect";
      list.items.push_back(item);
    }
  }
  void completeOperationName(StringRef dialectName) override {
    // Loading makes a dialect's operations appear in the registered list even if the text has not
    // used it yet. An unknown name gives null and no proposals.
    Dialect *dialect = context.getOrLoadDialect(dialectName);
    if (!dialect)
      return;
    for (RegisteredOperationName op : context.getRegisteredOperations()) {
      // The context lists the operations of all loaded dialects together, so the others are
      // filtered out by comparing dialect pointers.
      if (&op.getDialect() != dialect)
        continue;
      lsp::CompletionItem item(
          op.getStringRef().drop_front(dialectName.size() + 1),
          lsp::CompletionItemKind::Field, "1");
      item.detail = "operation";
      list.items.push_back(item);
    }
  }
  void appendSSAValueCompletion(StringRef name, std::string type) override {
    lsp::CompletionItem item(name, lsp::CompletionItemKind::Variable);
    item.detail = std::move(type);
    // The label shows the full name while the inserted text leaves out the sigil; otherwise
    // completing after a typed "%" would double it. Block names are treated the same way.
    if (name.starts_with("%"))
      item.insertText = name.drop_front().str();
    list.items.push_back(item);
  }
  void appendBlockCompletion(StringRef name) override {
    lsp::CompletionItem item(name, lsp::CompletionItemKind::Field);
    if (name.starts_with("^"))
      item.insertText = name.drop_front().str();
    list.items.push_back(item);
  }
  void completeExpectedTokens(ArrayRef<StringRef> tokens, bool) override {
    for (StringRef token : tokens)
      list.items.emplace_back(token, lsp::CompletionItemKind::Keyword, "0");
  }
  void completeAttribute(const llvm::StringMap<Attribute> &aliases) override {
    for (StringRef name : {"unit", "true", "false", "loc", "dense", "array"})
      list.items.emplace_back(name, lsp::CompletionItemKind::Field, "1");
    completeDialectName("#");
    completeAliases(aliases, "#");
  }
  void completeDialectAttributeOrAlias(
      const llvm::StringMap<Attribute> &aliases) override {
    // At this point the "#" has already been read, so names are offered without it, unlike in
    // completeAttribute, which has to supply it.
    completeDialectName("");
    completeAliases(aliases, "");
  }
  void completeType(const llvm::StringMap<Type> &aliases) override {
    for (StringRef name :
         {"memref", "tensor", "complex", "tuple", "vector", "bf16", "f16",
          "f32", "f64", "index", "none", "i1", "i32", "i64"})
      list.items.emplace_back(name, lsp::CompletionItemKind::Field, "1");
    completeDialectName("!");
    completeAliases(aliases, "!");
  }
  void
  completeDialectTypeOrAlias(const llvm::StringMap<Type> &aliases) override {
    completeDialectName("");
    completeAliases(aliases, "");
  }

private:
  template <typename T>
  void completeAliases(const llvm::StringMap<T> &aliases, StringRef prefix) {
    for (const auto &alias : aliases) {
      lsp::CompletionItem item(prefix + alias.getKey(),
                               lsp::CompletionItemKind::Field, "2");
      llvm::raw_string_ostream(item.detail) << alias.getValue();
      list.items.push_back(item);
    }
  }

  MLIRContext &context;
  lsp::CompletionList &list;
};
} // namespace

void Chunk::genericCompletion(MLIRContext &context, SMLoc loc,
                              lsp::CompletionList &list) {
  GenericCompleter completer(loc, context, list);
  // The text is usually unfinished during completion, so parse errors are expected and swallowed;
  // the document's diagnostics come from the Chunk constructor.
  ScopedDiagnosticHandler quiet(&context,
                                [](Diagnostic &) { return success(); });
  // The chunk is parsed again into a temporary block and state, so the module and index that other
  // requests use stay untouched. Verification is off because incomplete ops would fail it, and the
  // parse result is ignored for the same reason.
  Block block;
  ParserConfig config(&context, /*verifyAfterParse=*/false);
  AsmParserState completionState;
  (void)parseAsmSourceFile(sourceMgr, &block, config, &completionState,
                           &completer);
}

void Chunk::addToSummary(Summary &summary) const {
  if (!module)
    return;
  ModuleOp parsed = module.get();
  for (Operation &op : *parsed.getBody()) {
    if (auto cls = dyn_cast<ClassLike>(op)) {
      // Types and headers are stored as printed text, not as attributes or types, because a later
      // Document merges this summary and has an MLIRContext of its own.
      Summary::Class entry;
      entry.name = cls.getSymName().str();
      entry.header = printHeader(cls);
      entry.documentation = documentation(cls);
      for (Attribute name : cls.getFieldNames()) {
        auto field = cast<StringAttr>(name);
        std::string type;
        if (std::optional<Type> t = cls.getFieldType(field))
          llvm::raw_string_ostream(type) << *t;
        entry.fields.emplace_back(field.getValue().str(), type);
      }
      summary.classes.push_back(std::move(entry));
    } else if (auto path = dyn_cast<hw::HierPathOp>(op)) {
      std::string namepath;
      llvm::raw_string_ostream(namepath) << path.getNamepath();
      summary.hierPaths.emplace_back(path.getSymName().str(), namepath);
    }
  }
}

//===----------------------------------------------------------------------===//
// Document
//===----------------------------------------------------------------------===//

Document::Document(const DialectRegistry &registry, const lsp::URIForFile &uri,
                   StringRef text, int64_t version,
                   std::vector<lsp::Diagnostic> &diagnostics,
                   const Document *previous)
    : context(registry, MLIRContext::Threading::DISABLED), uri(uri),
      text(text.str()), version(version) {
  // As MLIR's own server: an op of another dialect is no error.
  context.allowUnregisteredDialects();
  auto summary = std::make_shared<Summary>();
  bool complete = true;
  // Splits the member copy, not the argument, so the chunk texts do not depend on the caller's
  // string. Each chunk is parsed separately, so a syntax error in one leaves the others usable.
  for (ChunkText chunk : splitChunks(this->text)) {
    chunks.push_back(
        std::make_unique<Chunk>(context, this->uri, chunk, diagnostics));
    chunks.back()->addToSummary(*summary);
    complete &= static_cast<bool>(chunks.back()->module);
  }
  // While a chunk does not parse, completion still knows what the last
  // version that did parse declared.
  if (!complete && previous)
    summary->merge(*previous->summary);
  this->summary = std::move(summary);
}

Document::~Document() = default;

void Summary::merge(const Summary &other) {
  // Entries already present win; from the other summary come just the names that are missing. If
  // this one has A and the older has A and B, the result is the new A and the old B. So a deleted
  // class may still be proposed until each chunk parses again.
  llvm::StringSet<> names;
  for (const Class &cls : classes)
    names.insert(cls.name);
  for (const Class &cls : other.classes)
    if (names.insert(cls.name).second)
      classes.push_back(cls);
  // Classes and hierpaths are separate lists, so a path is not dropped for sharing a name with a
  // class.
  names.clear();
  for (const auto &path : hierPaths)
    names.insert(path.first);
  for (const auto &path : other.hierPaths)
    if (names.insert(path.first).second)
      hierPaths.push_back(path);
}

std::pair<Chunk *, lsp::Position> Document::locate(const lsp::Position &pos) {
  Chunk *chunk = chunks.front().get();
  for (auto &candidate : chunks)
    if (candidate->firstLine <= unsigned(std::max(pos.line, 0)))
      chunk = candidate.get();
  return {chunk, lsp::Position(pos.line - chunk->firstLine, pos.character)};
}

std::optional<lsp::Hover> Document::hover(const lsp::Position &pos) {
  auto [chunk, local] = locate(pos);
  SMLoc loc = chunk->getLoc(local);
  // The editor may send a position beyond the end of the text, for which no location exists; the
  // other requests make the same test.
  if (!loc.isValid())
    return std::nullopt;
  return chunk->hover(loc);
}

void Document::definition(const lsp::Position &pos,
                          std::vector<lsp::Location> &locations) {
  auto [chunk, local] = locate(pos);
  SMLoc loc = chunk->getLoc(local);
  if (loc.isValid())
    chunk->definition(loc, locations);
}

void Document::references(const lsp::Position &pos, bool includeDeclaration,
                          std::vector<lsp::Location> &locations) {
  auto [chunk, local] = locate(pos);
  SMLoc loc = chunk->getLoc(local);
  if (loc.isValid())
    chunk->references(loc, includeDeclaration, locations);
}

void Document::documentSymbols(std::vector<lsp::DocumentSymbol> &symbols) {
  for (auto &chunk : chunks)
    chunk->documentSymbols(symbols);
}

void Document::inlayHints(const lsp::Range &range,
                          std::vector<lsp::InlayHint> &hints) {
  for (auto &chunk : chunks) {
    StringRef buffer = chunk->getBuffer();
    SMLoc start = SMLoc::getFromPointer(buffer.begin());
    SMLoc end = SMLoc::getFromPointer(buffer.end());
    // Clip the visible range to the chunk.
    int from = range.start.line - int(chunk->firstLine);
    int to = range.end.line - int(chunk->firstLine);
    if (from > 0)
      if (SMLoc loc = chunk->getLoc(lsp::Position(from, 0)); loc.isValid())
        start = loc;
    // A negative end means the chunk begins below the visible part.
    if (to < 0)
      continue;
    // Uses the start of the line after the last visible one so that this line is included; when
    // there is no such line, end stays at the end of the buffer.
    if (SMLoc loc = chunk->getLoc(lsp::Position(to + 1, 0)); loc.isValid())
      end = loc;
    chunk->inlayHints(SMRange(start, end), hints);
  }
}

std::optional<std::pair<lsp::Range, std::string>>
Document::prepareRename(const lsp::Position &pos) {
  auto [chunk, local] = locate(pos);
  SMLoc loc = chunk->getLoc(local);
  if (!loc.isValid())
    return std::nullopt;
  // Offers the name from the IR, without quotes or escapes, although the range may cover a quoted
  // string. rename puts the quotes back where the text needs them.
  if (const FieldOccurrence *field = chunk->findField(loc))
    return std::make_pair(chunk->range(field->range),
                          field->name.getValue().str());
  std::optional<Chunk::RenameSite> site = chunk->findRenameSite(loc);
  if (!site)
    return std::nullopt;
  // A site has many ranges; the editor wants the one under the cursor. The proposed name lacks the
  // sigil, and renameSymbolOrValue accepts a new name with or without it.
  for (SMRange range : site->ranges)
    if (contains(range, loc))
      return std::make_pair(chunk->range(range),
                            chunk->textOf(range).drop_front().str());
  return std::nullopt;
}

/// Whether `name` may follow "%" as a value name: digits, or a letter or
/// punctuation and then also digits.
static bool isValueName(StringRef name) {
  auto punct = [](char c) {
    return c == '$' || c == '.' || c == '_' || c == '-';
  };
  if (name.empty())
    return false;
  // A name that begins with a digit must consist of digits: "12" is accepted, "3a" is not, and
  // "a-1" passes the test below.
  if (llvm::isDigit(name[0]))
    return llvm::all_of(name, llvm::isDigit);
  return llvm::all_of(name,
                      [&](char c) { return llvm::isAlnum(c) || punct(c); });
}

llvm::Expected<std::vector<lsp::TextEdit>>
Document::renameSymbolOrValue(Chunk &chunk, SMLoc loc, StringRef newName) {
  auto fail = [](const Twine &message) {
    return llvm::make_error<lsp::LSPError>(message.str(),
                                           lsp::ErrorCode::InvalidRequest);
  };
  std::optional<Chunk::RenameSite> site = chunk.findRenameSite(loc);
  if (!site)
    return fail("no field, symbol or value to rename here");
  std::string text;
  if (site->symbol) {
    newName.consume_front("@");
    if (newName.empty())
      return fail("a symbol name cannot be empty");
    // The generic form names a symbol with a string attribute, which a
    // rename of the uses alone would leave behind.
    const AsmParserState::OperationDefinition *def =
        chunk.state.getOpDef(site->symbol);
    // Searches for the definition among the ranges: one that follows the op name with nothing or
    // just a visibility keyword between. In om.class private @C the text between is "private".
    // Ranges before the op name are uses earlier in the text and cannot be the definition.
    if (!def || llvm::none_of(site->ranges, [&](SMRange range) {
          if (range.Start.getPointer() < def->loc.End.getPointer())
            return false;
          StringRef between =
              chunk.textOf(SMRange(def->loc.End, range.Start)).trim();
          return between.empty() ||
                 llvm::is_contained({"public", "private", "nested"}, between);
        }))
      return fail("the definition of the symbol is not written as @name");
    Operation *table = site->symbol->getParentOp();
    // Keeping the current name is allowed and yields edits that change nothing; without the first
    // test the symbol would collide with itself.
    if (newName != SymbolTable::getSymbolName(site->symbol).getValue() &&
        table && SymbolTable::lookupSymbolIn(table, newName))
      return fail("a symbol named '" + newName + "' already exists");
    // Printing through an attribute adds quotes when the name needs them, so a b becomes @"a b".
    llvm::raw_string_ostream(text) << FlatSymbolRefAttr::get(&context, newName);
  } else {
    newName.consume_front("%");
    if (!isValueName(newName))
      return fail("'" + newName + "' is not a value name");
    text = ("%" + newName).str();
    // findRenameSite puts a value's definition first, so the front range holds the current name.
    // As with symbols, renaming to the same name must not count as a clash.
    if (text != chunk.textOf(site->ranges.front()) &&
        chunk.definesValue(site->value, text))
      return fail("the value " + text + " is already defined here");
  }
  std::vector<lsp::TextEdit> edits;
  // One replacement text fits all the ranges because each covers the sigil as well as the name.
  for (SMRange range : site->ranges) {
    lsp::TextEdit edit;
    edit.range = chunk.range(range);
    edit.newText = text;
    edits.push_back(std::move(edit));
  }
  return edits;
}

llvm::Expected<std::vector<lsp::TextEdit>>
Document::rename(const lsp::Position &pos, StringRef newName) {
  auto fail = [](const Twine &message) {
    return llvm::make_error<lsp::LSPError>(message.str(),
                                           lsp::ErrorCode::InvalidRequest);
  };
  auto [chunk, local] = locate(pos);
  SMLoc loc = chunk->getLoc(local);
  if (!loc.isValid())
    return fail("no field, symbol or value to rename here");
  // Fields are tried first, in the same order as in prepareRename, so that the edit applies to
  // what the editor was shown.
  const FieldOccurrence *field = chunk->findField(loc);
  if (!field)
    return renameSymbolOrValue(*chunk, loc, newName);
  if (newName.empty())
    return fail("a field name cannot be empty");
  ClassLike cls = field->cls;
  // Field names need to be unique within their class alone, so the check asks this class and no
  // other. The attribute is made in this document's context, where the class's own names live.
  if (newName != field->name.getValue() &&
      cls.getFieldType(StringAttr::get(&context, newName)))
    return fail("class " + cls.getSymName() + " already has a field named '" +
                newName + "'");
  // A rename that missed the declaration would leave the reads unverified:
  // a generic class declares a field twice, a custom header once.
  std::vector<const FieldOccurrence *> uses =
      chunk->fieldOccurrences(field->cls, field->name);
  size_t declarations = llvm::count_if(
      uses, [](const FieldOccurrence *use) { return use->declaration; });
  if (declarations != (chunk->isGenericForm(cls) ? 2u : 1u))
    return fail("the declaration of field '" + field->name.getValue() +
                "' was not found in the text");
  std::vector<lsp::TextEdit> edits;
  for (const FieldOccurrence *use : uses) {
    lsp::TextEdit edit;
    edit.range = chunk->range(use->range);
    // A read and a fieldNames entry must be strings, while a header or a fieldTypes key may be a
    // bare word. Renaming to width writes "width" in the first two and width in the others;
    // my-field is quoted in all four places.
    edit.newText = use->stringOnly ? quoted(newName) : keywordOrString(newName);
    edits.push_back(std::move(edit));
  }
  return edits;
}

/// The class of `%name` as the text declares it before `before`: an
/// `om.object @C` or `om.elaborated_object @C` it is the result of, or a
/// `!om.class.type<@C>` that its definition gives.
static std::string classOfValue(StringRef text, StringRef name, size_t before) {
  // Works on text because completion is mostly asked for while the chunk does not parse and there
  // is no IR to consult.
  constexpr size_t kMaxDefinitionBytes = 1024;
  std::string found;
  size_t pos = 0;
  while ((pos = text.find(name, pos)) != StringRef::npos) {
    size_t at = pos;
    pos += name.size();
    // Names repeat from class to class, so the last definition found before the cursor wins. The
    // search runs on past the cursor while nothing has been found.
    if (at >= before && !found.empty())
      break;
    // The match must end where the name ends: a search for %a must skip %ab and %a.b.
    if (pos < text.size() && (llvm::isAlnum(text[pos]) || text[pos] == '_' ||
                              text[pos] == '$' || text[pos] == '.'))
      continue;
    StringRef rest = text.drop_front(pos).ltrim();
    std::string cls;
    // A class parameter or other declaration with its type: %a: !om.class.type<@C> gives C.
    if (rest.consume_front(":")) {
      rest = rest.ltrim();
      if (rest.consume_front("!om.class.type<@"))
        cls = rest.take_while([](char c) { return c != '>'; }).str();
    } else if (rest.consume_front("=")) {
      // The definition up to the next operation, within a bound so that
      // text without line breaks does not make each look read it all.
      StringRef def = rest.take_front(kMaxDefinitionBytes);
      // Cut where the next line defines a value, and at om.class.fields, so that a class type
      // belonging to a following op is not mistaken for this one's. When neither is found, the
      // bounded text is kept whole.
      def = def.take_front(def.find("\n  %"));
      def = def.take_front(def.find("om.class.fields"));
      StringRef body = def.ltrim();
      // For %o = om.object @C the name follows directly. The prefix also matches om.object.field,
      // but then no "@" comes next and the class is taken from the type below.
      if (body.consume_front("om.object") ||
          body.consume_front("om.elaborated_object")) {
        body = body.ltrim();
        if (body.consume_front("@"))
          cls =
              body.take_while([](char c) {
                    return llvm::isAlnum(c) || c == '_' || c == '$' || c == '.';
                  })
                  .str();
      }
      // The last class type in the definition is used, since a result type is written after the
      // operand types. The 16 skipped characters are the length of the searched prefix, "@"
      // included.
      size_t type = def.rfind("!om.class.type<@");
      if (cls.empty() && type != StringRef::npos)
        cls = def.drop_front(type + 16)
                  .take_while([](char c) { return c != '>'; })
                  .str();
    }
    if (!cls.empty())
      found = cls;
  }
  return found;
}

lsp::CompletionList Document::completion(const lsp::Position &pos) {
  lsp::CompletionList list;
  auto [chunk, local] = locate(pos);
  SMLoc loc = chunk->getLoc(local);
  if (!loc.isValid())
    return list;
  StringRef buffer = chunk->getBuffer();
  size_t offset = loc.getPointer() - buffer.data();
  size_t lineStart = buffer.rfind('\n', offset ? offset - 1 : 0);
  lineStart = lineStart == StringRef::npos ? 0 : lineStart + 1;
  if (offset < lineStart)
    lineStart = offset;
  // The part of the line before the cursor is all that the scanner gets to decide what kind of
  // name is expected.
  StringRef line = buffer.slice(lineStart, offset);

  // The first four cases are answered from the summary or a fixed list, so they work while the
  // text does not parse. What the scanner does not recognize goes to MLIR's own parser.
  switch (Scanner::completionContext(line)) {
  case CompletionContext::ClassName:
    for (const Summary::Class &cls : summary->classes) {
      lsp::CompletionItem item(cls.name, lsp::CompletionItemKind::Class);
      item.detail = cls.header;
      if (!cls.documentation.empty())
        item.documentation =
            lsp::MarkupContent{lsp::MarkupKind::Markdown, cls.documentation};
      list.items.push_back(std::move(item));
    }
    return list;
  case CompletionContext::FieldName: {
    StringRef operand = Scanner::fieldReadOperand(line);
    // An operand whose class cannot be determined gives an empty name, which matches no class in
    // the usual case, so the list stays empty.
    std::string className = classOfValue(buffer, operand, offset);
    // Directly after "[" the quotes are still missing and are inserted with the name. After [" or
    // ["wi the opening quote is there, so the plain label is inserted instead.
    bool quoteTyped = line.ends_with("\"") || line.rtrim().back() != '[';
    for (const Summary::Class &cls : summary->classes) {
      if (cls.name != className)
        continue;
      for (const auto &[name, type] : cls.fields) {
        lsp::CompletionItem item(name, lsp::CompletionItemKind::Field);
        item.detail = type;
        item.documentation = lsp::MarkupContent{
            lsp::MarkupKind::Markdown,
            "Field of class `" + cls.name + "`:\n\n" + codeBlock(cls.header)};
        if (!quoteTyped)
          item.insertText = quoted(name);
        list.items.push_back(std::move(item));
      }
    }
    return list;
  }
  case CompletionContext::HierPathName:
    for (const auto &[name, namepath] : summary->hierPaths) {
      lsp::CompletionItem item(name, lsp::CompletionItemKind::Reference);
      item.detail = namepath;
      list.items.push_back(std::move(item));
    }
    return list;
  case CompletionContext::TargetKind:
    // These spellings are a list of their own: a kind added to om::TargetKind is not offered until
    // it is added here too.
    for (StringRef kind : {"dont_touch", "instance", "member_instance",
                           "member_reference", "reference"}) {
      lsp::CompletionItem item(kind, lsp::CompletionItemKind::Keyword);
      item.detail = "target kind";
      list.items.push_back(std::move(item));
    }
    return list;
  case CompletionContext::None:
    break;
  }
  chunk->genericCompletion(context, loc, list);
  return list;
}

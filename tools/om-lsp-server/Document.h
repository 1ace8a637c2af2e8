//===- Document.h - One object model open in the editor ---------*- C++ -*-===//
//
// A text document as the language server sees it: the text split into the
// chunks that `// -----` separates, each parsed on its own with MLIR's
// parser state (the source ranges of operations, values, blocks and symbol
// uses), and an index of what MLIR's parser does not record: the field names
// of class headers and of `om.object.field`, which are strings to MLIR.
// Every query takes an LSP position and answers from the chunk it falls in.
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_OM_LSP_DOCUMENT_H
#define TESSARK_OM_LSP_DOCUMENT_H

#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/DialectRegistry.h"
#include "mlir/IR/MLIRContext.h"
#include "llvm/Support/LSP/Protocol.h"
#include "llvm/Support/SourceMgr.h"
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessark::omlsp {

class Chunk;

/// What completion offers at a point, decided from the text before it.
enum class CompletionContext {
  None,
  /// After `om.object @`, `om.elaborated_object @`, `!om.class.type<@`.
  ClassName,
  /// Inside `[` or `["` of `om.object.field %x`.
  FieldName,
  /// After `om.basepath_create %x @`, `om.path_create KIND %x @`.
  HierPathName,
  /// After `om.path_create ` or `om.frozenpath_create `.
  TargetKind,
};

/// What completion needs of a document's classes and paths, kept from the
/// last version that parsed while the text does not.
struct Summary {
  struct Class {
    std::string name, header, documentation;
    std::vector<std::pair<std::string, std::string>> fields;
  };
  std::vector<Class> classes;
  /// Each `hw.hierpath` name with its namepath.
  std::vector<std::pair<std::string, std::string>> hierPaths;
  /// Adds the entries of `other` whose names are not here.
  void merge(const Summary &other);
};

/// The `// -----` chunks of a text: each one's text and its first line.
struct ChunkText {
  llvm::StringRef text;
  unsigned firstLine;
};
std::vector<ChunkText> splitChunks(llvm::StringRef text);

/// Converts MLIR diagnostics located in one chunk's buffer into LSP ones.
/// Notes become related information; a location outside the buffer is put
/// at the start of the chunk.
class DiagnosticConverter {
public:
  DiagnosticConverter(const llvm::lsp::URIForFile &uri,
                      llvm::SourceMgr &sourceMgr, unsigned firstLine)
      : uri(uri), sourceMgr(sourceMgr), firstLine(firstLine) {}
  llvm::lsp::Diagnostic convert(mlir::Diagnostic &diag,
                                llvm::StringRef category,
                                llvm::StringRef source) const;
  llvm::lsp::Location getLocation(mlir::Location loc) const;

private:
  const llvm::lsp::URIForFile &uri;
  llvm::SourceMgr &sourceMgr;
  unsigned firstLine;
};

class Document {
public:
  /// Parses and verifies `text`; its parser and verifier errors go to
  /// `diagnostics`. `previous`, the document's last version, lends
  /// completion what a chunk that does not parse declared.
  Document(const mlir::DialectRegistry &registry,
           const llvm::lsp::URIForFile &uri, llvm::StringRef text,
           int64_t version, std::vector<llvm::lsp::Diagnostic> &diagnostics,
           const Document *previous = nullptr);
  ~Document();

  int64_t getVersion() const { return version; }
  const llvm::lsp::URIForFile &getURI() const { return uri; }
  llvm::StringRef getText() const { return text; }

  std::optional<llvm::lsp::Hover> hover(const llvm::lsp::Position &pos);
  void definition(const llvm::lsp::Position &pos,
                  std::vector<llvm::lsp::Location> &locations);
  void references(const llvm::lsp::Position &pos, bool includeDeclaration,
                  std::vector<llvm::lsp::Location> &locations);
  void documentSymbols(std::vector<llvm::lsp::DocumentSymbol> &symbols);
  llvm::lsp::CompletionList completion(const llvm::lsp::Position &pos);
  /// The range of the field name, symbol or value at `pos` and its name,
  /// for renaming.
  std::optional<std::pair<llvm::lsp::Range, std::string>>
  prepareRename(const llvm::lsp::Position &pos);
  /// The edits that rename the field, symbol or value at `pos` to `newName`
  /// in this chunk, or an error saying why it cannot be renamed.
  llvm::Expected<std::vector<llvm::lsp::TextEdit>>
  rename(const llvm::lsp::Position &pos, llvm::StringRef newName);
  void inlayHints(const llvm::lsp::Range &range,
                  std::vector<llvm::lsp::InlayHint> &hints);

private:
  /// The chunk that holds line `line`, and the position within it.
  std::pair<Chunk *, llvm::lsp::Position>
  locate(const llvm::lsp::Position &pos);
  llvm::Expected<std::vector<llvm::lsp::TextEdit>>
  renameSymbolOrValue(Chunk &chunk, llvm::SMLoc loc, llvm::StringRef newName);

  mlir::MLIRContext context;
  llvm::lsp::URIForFile uri;
  std::string text;
  int64_t version;
  std::vector<std::unique_ptr<Chunk>> chunks;
  std::shared_ptr<const Summary> summary;
};

} // namespace tessark::omlsp

#endif // TESSARK_OM_LSP_DOCUMENT_H

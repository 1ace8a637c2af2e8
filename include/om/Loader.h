//===- Loader.h - Fast loading of object models -----------------*- C++ -*-===//
//
// Reads modules of text or bytecode. Large text is parsed on the context's
// threads, split at its top-level operations; the result and the diagnostics
// are exactly those of mlir::parseSourceFile. Bytecode can be read lazily, so
// that evaluating one class reads only what that class can reach.
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_OM_LOADER_H
#define TESSARK_OM_LOADER_H

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/OwningOpRef.h"
#include "llvm/ADT/StringRef.h"

#include <cstddef>
#include <memory>
#include <string>

namespace llvm {
class SourceMgr;
} // namespace llvm

namespace mlir {
class MLIRContext;
class TimingScope;
} // namespace mlir

namespace tessark::om {

struct LoaderOptions {
  /// Text of at least this many bytes is parsed in parallel when the context
  /// has threading enabled; smaller text is parsed serially.
  size_t parallelThreshold = size_t(1) << 20;
  /// The most top-level operations one chunk holds (0: as many as spreads
  /// the text evenly over the threads).
  size_t maxOpsPerChunk = 0;
  /// Verifies the module after parsing, as mlir::ParserConfig does.
  bool verifyAfterParse = true;
  /// When set, the phases of a parallel parse are timed under it.
  mlir::TimingScope *timing = nullptr;
  /// When a load on a context with threading enabled fails, its diagnostics
  /// are dropped and the text or bytecode is parsed and verified again with
  /// the context's threading disabled, so that the diagnostics are exactly
  /// those of a single-threaded mlir::parseSourceFile (MLIR's parallel
  /// verifier stops at a failure that depends on the threads' timing). A
  /// load that succeeds reports its diagnostics (warnings, remarks) as they
  /// came. Costs a second parse of input that does not load.
  bool retrySeriallyOnFailure = false;
};

/// What a load did, for tests and timing.
struct LoadReport {
  /// Whether the text was parsed in parallel (and the result kept).
  bool parallel = false;
  /// The number of chunks parsed in parallel.
  size_t chunks = 0;
  /// Why the text was parsed serially, when it was.
  std::string serialReason;
  /// Whether a failed load was retried single-threaded
  /// (LoaderOptions::retrySeriallyOnFailure).
  bool retriedSerially = false;
};

/// Parses the main buffer of `sourceMgr`, text or bytecode, into a module as
/// mlir::parseSourceFile<ModuleOp> does, with its diagnostics. Large text is
/// parsed in parallel when the context's threading is enabled; the loader
/// then needs the context to itself.
mlir::OwningOpRef<mlir::ModuleOp>
loadModule(const std::shared_ptr<llvm::SourceMgr> &sourceMgr,
           mlir::MLIRContext *context, const LoaderOptions &options = {},
           LoadReport *report = nullptr);

/// Reads the file `path` ("-" for the standard input) and parses it as the
/// SourceMgr form does. A file that cannot be read is reported as an error
/// at `path` through the context's diagnostic handlers.
mlir::OwningOpRef<mlir::ModuleOp> loadModule(llvm::StringRef path,
                                             mlir::MLIRContext &context,
                                             const LoaderOptions &options = {},
                                             LoadReport *report = nullptr);

/// Whether `buffer` holds MLIR bytecode.
bool isBytecode(llvm::StringRef buffer);

/// A module read from bytecode whose classes and hardware modules are
/// materialized on demand. Their symbols and attributes are there at once;
/// their bodies only after `loadClosure` or `loadAll`.
class LazyModule {
public:
  /// Reads the top level of the bytecode in the main buffer of `sourceMgr`;
  /// returns null after reporting an error.
  static std::unique_ptr<LazyModule>
  open(const std::shared_ptr<llvm::SourceMgr> &sourceMgr,
       mlir::MLIRContext *context);
  ~LazyModule();

  mlir::ModuleOp getModule();

  /// Materializes the class `className` and the top-level operations it
  /// names, directly or through the bodies it names (classes through
  /// objects, field reads and types; the paths and modules they name), and
  /// verifies what was loaded, its symbol uses included. What an operation
  /// without a body names (the targets of a hierarchical path) is not
  /// followed. Unknown names are left to the caller. The module operation
  /// itself (its attributes, its symbols' unique names) is verified as well,
  /// with the diagnostics of an eager read.
  mlir::LogicalResult loadClosure(llvm::StringRef className);

  /// Materializes everything and verifies the module.
  mlir::LogicalResult loadAll();

  /// The top-level operations whose bodies are loaded, and of all.
  size_t getNumLoaded() const;
  size_t getNumTopLevel() const;

private:
  struct Impl;
  explicit LazyModule(std::unique_ptr<Impl> impl);

  std::unique_ptr<Impl> impl;
};

} // namespace tessark::om

#endif // TESSARK_OM_LOADER_H

//===- Diagnostics.h - Messages the tools share -----------------*- C++ -*-===//
//
// The pieces that make the tools' errors read alike: a suggestion for a
// mistyped name, and a diagnostic handler that reports an error about a
// whole file as `file: error: ...`. They live in libTessarkOMSupport.
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_OM_DIAGNOSTICS_H
#define TESSARK_OM_DIAGNOSTICS_H

#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/Location.h"
#include "mlir/IR/MLIRContext.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"
#include <string>

namespace tessark {

/// The text to append to a message about the unknown `name`: "; did you mean
/// 'X'?" for the nearest of `names` within a few edits, then the names when
/// there are at most 10, introduced by `kind` (a plural such as "classes"):
/// " (classes: A, B)", or " (there are no classes)".
std::string suggestName(llvm::StringRef name,
                        llvm::ArrayRef<llvm::StringRef> names,
                        llvm::StringRef kind);

/// A location that stands for the file `filename` as a whole.
mlir::Location getFileLoc(mlir::MLIRContext *context, llvm::StringRef filename);

/// Reports diagnostics as `SourceMgrDiagnosticHandler` does, but one located
/// at a file as a whole (line 0, as `getFileLoc` and the parser's module
/// location give) as `file: error: message`, without a line and column, and
/// one at a location that only wraps another with metadata (such as the
/// object path of an evaluation error) at the wrapped location.
class ToolDiagnosticHandler : public mlir::SourceMgrDiagnosticHandler {
public:
  ToolDiagnosticHandler(llvm::SourceMgr &mgr, mlir::MLIRContext *context,
                        llvm::raw_ostream &os = llvm::errs());
  ~ToolDiagnosticHandler();

private:
  mlir::LogicalResult handle(mlir::Diagnostic &diag);
  void report(mlir::Location loc, llvm::StringRef message,
              mlir::DiagnosticSeverity severity);

  llvm::raw_ostream &os;
  mlir::MLIRContext *context;
  mlir::DiagnosticEngine::HandlerID id;
};

} // namespace tessark

#endif // TESSARK_OM_DIAGNOSTICS_H

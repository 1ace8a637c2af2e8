//===- Diagnostics.h - Messages the tools share -----------------*- C++ -*-===//
//
// The pieces that make the tools' errors read alike: a suggestion for a
// mistyped name, and a diagnostic handler that reports an error about a
// whole file as `file: error: ...`.
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_OM_DIAGNOSTICS_H
#define TESSARK_OM_DIAGNOSTICS_H

#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/Location.h"
#include "mlir/IR/MLIRContext.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"
#include <algorithm>
#include <string>

namespace tessark {

/// The text to append to a message about the unknown `name`: "; did you mean
/// 'X'?" for the nearest of `names` within a few edits, then the names when
/// there are at most 10, introduced by `kind` (a plural such as "classes"):
/// " (classes: A, B)", or " (there are no classes)".
inline std::string suggestName(llvm::StringRef name,
                               llvm::ArrayRef<llvm::StringRef> names,
                               llvm::StringRef kind) {
  constexpr size_t kMaxListed = 10;
  // Bounds the cost: a long name gets no suggestion, and a candidate whose
  // length is too far off is not compared.
  constexpr size_t kMaxNameSize = 256;
  constexpr unsigned kMaxDistance = 8;
  unsigned maxDistance =
      std::clamp<unsigned>((name.size() + 2) / 3, 1, kMaxDistance);
  if (name.size() > kMaxNameSize)
    maxDistance = 0;
  llvm::StringRef best;
  unsigned bestDistance = maxDistance + 1;
  for (llvm::StringRef candidate : names) {
    size_t lengthGap = candidate.size() > name.size()
                           ? candidate.size() - name.size()
                           : name.size() - candidate.size();
    if (maxDistance == 0 || lengthGap > maxDistance)
      continue;
    unsigned distance =
        name.edit_distance(candidate, /*AllowReplacements=*/true,
                           /*MaxEditDistance=*/maxDistance);
    if (distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  std::string text;
  llvm::raw_string_ostream os(text);
  if (bestDistance <= maxDistance)
    os << "; did you mean '" << best << "'?";
  if (names.empty()) {
    os << " (there are no " << kind << ")";
  } else if (names.size() <= kMaxListed) {
    os << " (" << kind << ": ";
    llvm::interleave(names, os, ", ");
    os << ")";
  }
  return text;
}

/// A location that stands for the file `filename` as a whole.
inline mlir::Location getFileLoc(mlir::MLIRContext *context,
                                 llvm::StringRef filename) {
  return mlir::FileLineColLoc::get(context, filename, 0, 0);
}

/// Reports diagnostics as `SourceMgrDiagnosticHandler` does, but one located
/// at a file as a whole (line 0, as `getFileLoc` and the parser's module
/// location give) as `file: error: message`, without a line and column, and
/// one at a location that only wraps another with metadata (such as the
/// object path of an evaluation error) at the wrapped location.
class ToolDiagnosticHandler : public mlir::SourceMgrDiagnosticHandler {
public:
  ToolDiagnosticHandler(llvm::SourceMgr &mgr, mlir::MLIRContext *context,
                        llvm::raw_ostream &os = llvm::errs())
      : SourceMgrDiagnosticHandler(mgr, context, os), os(os), context(context) {
    id = context->getDiagEngine().registerHandler(
        [this](mlir::Diagnostic &diag) {
          auto isPlain = [](mlir::Diagnostic &d) {
            return !isWholeFile(d.getLocation()) &&
                   unwrap(d.getLocation()) == d.getLocation();
          };
          if (isPlain(diag) && llvm::all_of(diag.getNotes(), isPlain))
            return mlir::failure();
          report(diag.getLocation(), diag.str(), diag.getSeverity());
          for (mlir::Diagnostic &note : diag.getNotes())
            report(note.getLocation(), note.str(), note.getSeverity());
          return mlir::success();
        });
  }
  ~ToolDiagnosticHandler() { context->getDiagEngine().eraseHandler(id); }

private:
  static mlir::FileLineColLoc wholeFile(mlir::Location loc) {
    auto file = loc->findInstanceOf<mlir::FileLineColLoc>();
    return file && file.getLine() == 0 ? file : mlir::FileLineColLoc();
  }
  static bool isWholeFile(mlir::Location loc) {
    return static_cast<bool>(wholeFile(loc));
  }
  /// The location a fused location of one without a file location stands
  /// for; `loc` itself otherwise.
  static mlir::Location unwrap(mlir::Location loc) {
    auto fused = llvm::dyn_cast<mlir::FusedLoc>(loc);
    if (fused && fused.getLocations().size() == 1 &&
        !loc->findInstanceOf<mlir::FileLineColLoc>())
      return fused.getLocations().front();
    return loc;
  }

  void report(mlir::Location loc, llvm::StringRef message,
              mlir::DiagnosticSeverity severity) {
    mlir::FileLineColLoc file = wholeFile(loc);
    if (!file)
      return emitDiagnostic(unwrap(loc), message, severity);
    llvm::SourceMgr::DiagKind kind = llvm::SourceMgr::DK_Error;
    if (severity == mlir::DiagnosticSeverity::Note)
      kind = llvm::SourceMgr::DK_Note;
    else if (severity == mlir::DiagnosticSeverity::Warning)
      kind = llvm::SourceMgr::DK_Warning;
    else if (severity == mlir::DiagnosticSeverity::Remark)
      kind = llvm::SourceMgr::DK_Remark;
    llvm::SMDiagnostic(file.getFilename(), kind, message)
        .print(nullptr, os, /*ShowColors=*/true, /*ShowKindLabel=*/true);
  }

  llvm::raw_ostream &os;
  mlir::MLIRContext *context;
  mlir::DiagnosticEngine::HandlerID id;
};

} // namespace tessark

#endif // TESSARK_OM_DIAGNOSTICS_H

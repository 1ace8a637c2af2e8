//===- Diagnostics.cpp - Messages the tools share -------------------------===//

#include "om/Diagnostics.h"
#include "mlir/IR/BuiltinAttributes.h"
#include "llvm/ADT/STLExtras.h"
#include <algorithm>

using namespace mlir;
using namespace tessark;

std::string tessark::suggestName(llvm::StringRef name,
                                 llvm::ArrayRef<llvm::StringRef> names,
                                 llvm::StringRef kind) {
  constexpr size_t kMaxListed = 10;
  // Bounds the cost: a long name gets no suggestion, and a candidate whose
  // length is too far off is not compared.
  constexpr size_t kMaxNameSize = 256;
  constexpr unsigned kMaxDistance = 8;
  // About one edit per three characters, rounded up: 4 characters allow 2 edits, 22 or more allow
  // 8, and an empty name still allows 1.
  unsigned maxDistance =
      std::clamp<unsigned>((name.size() + 2) / 3, 1, kMaxDistance);
  if (name.size() > kMaxNameSize)
    maxDistance = 0;
  llvm::StringRef best;
  // One past the limit means that no candidate was close enough.
  unsigned bestDistance = maxDistance + 1;
  for (llvm::StringRef candidate : names) {
    size_t lengthGap = candidate.size() > name.size()
                           ? candidate.size() - name.size()
                           : name.size() - candidate.size();
    // Each edit changes the length by at most one, so the gap is a lower bound on the distance.
    if (maxDistance == 0 || lengthGap > maxDistance)
      continue;
    unsigned distance =
        name.edit_distance(candidate, /*AllowReplacements=*/true,
                           /*MaxEditDistance=*/maxDistance);
    // Strict, so the earliest of equally close names wins.
    if (distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  std::string text;
  llvm::raw_string_ostream os(text);
  if (bestDistance <= maxDistance)
    os << "; did you mean '" << best << "'?";
  // With more than kMaxListed names neither branch applies, and the text may stay empty.
  if (names.empty()) {
    os << " (there are no " << kind << ")";
  } else if (names.size() <= kMaxListed) {
    os << " (" << kind << ": ";
    llvm::interleave(names, os, ", ");
    os << ")";
  }
  return text;
}

Location tessark::getFileLoc(MLIRContext *context, llvm::StringRef filename) {
  return FileLineColLoc::get(context, filename, 0, 0);
}

/// The file location of `loc` when it stands for a whole file.
static FileLineColLoc wholeFile(Location loc) {
  auto file = loc->findInstanceOf<FileLineColLoc>();
  return file && file.getLine() == 0 ? file : FileLineColLoc();
}

/// The location a fused location of one without a file location stands
/// for; `loc` itself otherwise.
static Location unwrap(Location loc) {
  auto fused = llvm::dyn_cast<FusedLoc>(loc);
  // Only one layer is removed, and only when no file location would be lost.
  if (fused && fused.getLocations().size() == 1 &&
      !loc->findInstanceOf<FileLineColLoc>())
    return fused.getLocations().front();
  return loc;
}

ToolDiagnosticHandler::ToolDiagnosticHandler(llvm::SourceMgr &mgr,
                                             MLIRContext *context,
                                             llvm::raw_ostream &os)
    : SourceMgrDiagnosticHandler(mgr, context, os), os(os), context(context) {
  // The id is kept because the callback captures `this` and must be unregistered before the object
  // goes away.
  id = context->getDiagEngine().registerHandler(
      [this](Diagnostic &diag) { return handle(diag); });
}

ToolDiagnosticHandler::~ToolDiagnosticHandler() {
  context->getDiagEngine().eraseHandler(id);
}

LogicalResult ToolDiagnosticHandler::handle(Diagnostic &diag) {
  auto isPlain = [](Diagnostic &d) {
    return !wholeFile(d.getLocation()) &&
           unwrap(d.getLocation()) == d.getLocation();
  };
  // Left to SourceMgrDiagnosticHandler.
  if (isPlain(diag) && llvm::all_of(diag.getNotes(), isPlain))
    return failure();
  // One part that is not plain brings the whole diagnostic here, which keeps the notes behind
  // their message.
  report(diag.getLocation(), diag.str(), diag.getSeverity());
  for (Diagnostic &note : diag.getNotes())
    report(note.getLocation(), note.str(), note.getSeverity());
  // Success ends the search for a handler, so the base does not print it again.
  return success();
}

void ToolDiagnosticHandler::report(Location loc, llvm::StringRef message,
                                   DiagnosticSeverity severity) {
  FileLineColLoc file = wholeFile(loc);
  if (!file)
    return emitDiagnostic(unwrap(loc), message, severity);
  llvm::SourceMgr::DiagKind kind = llvm::SourceMgr::DK_Error;
  if (severity == DiagnosticSeverity::Note)
    kind = llvm::SourceMgr::DK_Note;
  else if (severity == DiagnosticSeverity::Warning)
    kind = llvm::SourceMgr::DK_Warning;
  else if (severity == DiagnosticSeverity::Remark)
    kind = llvm::SourceMgr::DK_Remark;
  // Without a line number, this prints the file name, kind and message but no source excerpt.
  llvm::SMDiagnostic(file.getFilename(), kind, message)
      .print(nullptr, os, /*ShowColors=*/true, /*ShowKindLabel=*/true);
}

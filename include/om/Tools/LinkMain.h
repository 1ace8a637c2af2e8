//===- LinkMain.h - The om-link driver as a library -------------*- C++ -*-===//
//
// The whole of om-link behind a config struct, so that the tool is a short
// main and tests and other drivers run the same code.
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_OM_TOOLS_LINKMAIN_H
#define TESSARK_OM_TOOLS_LINKMAIN_H

#include "mlir/IR/DialectRegistry.h"
#include "mlir/Support/LogicalResult.h"
#include "llvm/Support/raw_ostream.h"
#include <string>
#include <vector>

namespace tessark::om {

/// What om-link is asked to do.
struct LinkConfig {
  /// The files to link, in order (`-`: standard input).
  std::vector<std::string> inputFilenames;
  /// Write bytecode instead of text.
  bool emitBytecode = false;
  /// A class declared but not defined is an error.
  bool strict = false;
  /// Check the diagnostics against the expected-* comments of the inputs.
  bool verifyDiagnostics = false;
  /// Diagnostics show the operation they are about, as MLIR's option
  /// --mlir-print-op-on-diagnostic asks; by default they do not: the
  /// linker's messages name what differs, and the quoted source line shows
  /// the rest.
  bool printOpOnDiagnostic = false;
  /// Leave the context and the linked module allocated, for a process that
  /// exits next.
  bool keepAtExit = false;

  /// Registers om-link's command-line options; `createFromCLOptions` reads
  /// them once parsed.
  static void registerCLOptions();
  static LinkConfig createFromCLOptions();
};

/// Reads and links the inputs of `config` and writes the linked module to
/// `os`. Errors are reported as diagnostics on stderr (or checked, with
/// `verifyDiagnostics`, in which case nothing is written).
mlir::LogicalResult linkMain(llvm::raw_ostream &os,
                             const mlir::DialectRegistry &registry,
                             const LinkConfig &config);

/// The whole tool: parses the command line, opens the output (`-o`, kept
/// only on success) and runs `linkMain`.
mlir::LogicalResult linkMain(int argc, char **argv,
                             const mlir::DialectRegistry &registry);

} // namespace tessark::om

#endif // TESSARK_OM_TOOLS_LINKMAIN_H

//===- Server.h - The object model language server --------------*- C++ -*-===//
//
// The server's entry point: reads LSP messages from stdin, answers them from
// the parsed documents, and publishes diagnostics, those of evaluation once
// the background evaluator has them. One thread answers every message and
// writes every message out; the evaluator's thread only computes, then puts
// a notification of its own into the queue of incoming messages, so that its
// results are published in order with everything else.
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_OM_LSP_SERVER_H
#define TESSARK_OM_LSP_SERVER_H

#include "mlir/IR/DialectRegistry.h"
#include "mlir/Support/LogicalResult.h"
#include "llvm/Support/LSP/Transport.h"

namespace tessark::omlsp {

struct ServerOptions {
  llvm::lsp::JSONStreamStyle inputStyle = llvm::lsp::JSONStreamStyle::Standard;
  bool prettyOutput = false;
  /// Evaluate classes in the background (the client may turn it off).
  bool evaluate = true;
};

/// Serves over stdin and stdout until `exit`; succeeds when `shutdown` came
/// first.
mlir::LogicalResult runServer(const mlir::DialectRegistry &registry,
                              const ServerOptions &options);

} // namespace tessark::omlsp

#endif // TESSARK_OM_LSP_SERVER_H

//===- FuzzCommon.h - Shared pieces of the fuzz targets ---------*- C++ -*-===//

#ifndef TESSARK_FUZZ_FUZZCOMMON_H
#define TESSARK_FUZZ_FUZZCOMMON_H

#include "hw/HWDialect.h"
#include "om/OMDialect.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Verifier.h"
#include "mlir/Parser/Parser.h"
#include "llvm/Support/raw_ostream.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tessark::fuzz {

/// A context with the om and hw dialects loaded, threading off (the fuzzer
/// runs one input at a time) and diagnostics swallowed.
inline mlir::MLIRContext &getContext() {
  static mlir::MLIRContext *context = [] {
    mlir::DialectRegistry registry;
    registry.insert<om::OMDialect, hw::HWDialect>();
    auto *ctx = new mlir::MLIRContext(registry,
                                      mlir::MLIRContext::Threading::DISABLED);
    ctx->loadAllAvailableDialects();
    ctx->getDiagEngine().registerHandler([](mlir::Diagnostic &) {});
    return ctx;
  }();
  return *context;
}

inline std::string printOp(mlir::Operation *op) {
  std::string text;
  llvm::raw_string_ostream os(text);
  op->print(os, mlir::OpPrintingFlags().enableDebugInfo(false));
  return text;
}

/// Parses `text`, and if it parses and verifies, returns its printed form.
inline std::optional<std::string> parseVerifyPrint(llvm::StringRef text) {
  // MLIR's lexer needs a null-terminated buffer.
  std::string source = text.str();
  mlir::ParserConfig config(&getContext());
  mlir::OwningOpRef<mlir::ModuleOp> module =
      mlir::parseSourceString<mlir::ModuleOp>(source, config);
  if (!module || failed(mlir::verify(*module)))
    return std::nullopt;
  return printOp(*module);
}

[[noreturn]] inline void reportMismatch(llvm::StringRef what,
                                        llvm::StringRef first,
                                        llvm::StringRef second) {
  llvm::errs() << "round-trip mismatch: " << what << "\n--- first\n"
               << first << "\n--- second\n"
               << second << "\n";
  std::abort();
}

} // namespace tessark::fuzz

#endif // TESSARK_FUZZ_FUZZCOMMON_H

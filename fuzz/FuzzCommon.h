//===- FuzzCommon.h - Shared pieces of the fuzz targets ---------*- C++ -*-===//

#ifndef TESSARK_FUZZ_FUZZCOMMON_H
#define TESSARK_FUZZ_FUZZCOMMON_H

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Verifier.h"
#include "mlir/Parser/Parser.h"
#include "om/InitAllDialects.h"
#include "llvm/Support/raw_ostream.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace tessark::fuzz {

/// A new context with the om and hw dialects loaded, threading off (the
/// fuzzer runs one input at a time) and diagnostics swallowed.
inline std::unique_ptr<mlir::MLIRContext> makeContext() {
  mlir::DialectRegistry registry;
  tessark::registerAllDialects(registry);
  auto context = std::make_unique<mlir::MLIRContext>(
      registry, mlir::MLIRContext::Threading::DISABLED);
  context->loadAllAvailableDialects();
  context->getDiagEngine().registerHandler([](mlir::Diagnostic &) {});
  return context;
}

/// The context shared by the text inputs.
inline mlir::MLIRContext &getContext() {
  static mlir::MLIRContext *context = makeContext().release();
  return *context;
}

inline std::string printOp(mlir::Operation *op) {
  std::string text;
  llvm::raw_string_ostream os(text);
  op->print(os, mlir::OpPrintingFlags().enableDebugInfo(false));
  return text;
}

/// Parses `text` in `context`, and if it parses and verifies, returns its
/// printed form.
inline std::optional<std::string>
parseVerifyPrint(llvm::StringRef text,
                 mlir::MLIRContext &context = getContext()) {
  // MLIR's lexer needs a null-terminated buffer.
  std::string source = text.str();
  mlir::ParserConfig config(&context);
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

//===- om-text-fuzzer.cpp - Text parse/verify/print round trip ------------===//
//
// Whatever parses and verifies must print to text that parses and verifies
// and prints the same again, and every class of it must evaluate with unknown
// parameters (to objects or to errors) and write as JSON and DOT without a
// crash or a hang. The parallel loader must give what the serial parse
// gives: the same module with its locations, or the same diagnostics.
//
//===----------------------------------------------------------------------===//

#include "FuzzCommon.h"
#include "om/Evaluator.h"
#include "om/Loader.h"
#include "om/OMOps.h"
#include "llvm/Support/SourceMgr.h"

using namespace tessark::fuzz;
namespace ev = tessark::om::evaluator;

/// Evaluates every class of `text`, within limits that keep one input fast.
static void evaluateClasses(llvm::StringRef text) {
  std::string source = text.str();
  mlir::ParserConfig config(&getContext());
  mlir::OwningOpRef<mlir::ModuleOp> module =
      mlir::parseSourceString<mlir::ModuleOp>(source, config);
  if (!module || failed(mlir::verify(*module)))
    return;
  ev::EvaluatorOptions options;
  options.maxDepth = 200;
  options.maxIntegerBits = 4096;
  options.maxStringBytes = 1 << 16;
  options.maxTotalBytes = 16 << 20;
  ev::Evaluator evaluator(*module, options);
  for (const ev::ClassDescription &cls : evaluator.getClasses()) {
    if (cls.isExtern)
      continue;
    ev::FormalParameters formals(evaluator.lookupClass(cls.name));
    ev::ParameterBuilder builder(formals, options, module->getLoc());
    auto actuals = builder.finish(/*allowUnknown=*/true);
    if (failed(actuals))
      continue;
    auto object =
        evaluator.instantiate(cls.name, actuals->values, actuals->bytes);
    if (failed(object))
      continue;
    llvm::consumeError(ev::writeJSON(llvm::nulls(), **object));
    llvm::consumeError(ev::writeDOT(llvm::nulls(), **object));
  }
}

/// Loads `text` in `context`; returns its diagnostics and its printed form
/// with locations.
static std::string load(llvm::StringRef text, mlir::MLIRContext &context,
                        bool parallel) {
  auto sourceMgr = std::make_shared<llvm::SourceMgr>();
  sourceMgr->AddNewSourceBuffer(
      llvm::MemoryBuffer::getMemBufferCopy(text, "input"), llvm::SMLoc());
  std::string out;
  llvm::raw_string_ostream os(out);
  mlir::SourceMgrDiagnosticHandler handler(*sourceMgr, &context, os);
  tessark::om::LoaderOptions options;
  options.parallelThreshold = parallel ? 0 : SIZE_MAX;
  // Chunks as the loader makes them: a few per thread, so that an input of
  // many lines costs a bounded number of padded copies.
  options.maxOpsPerChunk = 0;
  mlir::OwningOpRef<mlir::ModuleOp> module =
      tessark::om::loadModule(sourceMgr, &context, options);
  if (module)
    module->print(os, mlir::OpPrintingFlags().enableDebugInfo());
  return out;
}

/// Compares the parallel loader with the serial parse, each in a context of
/// its own that sees the same inputs.
static void compareLoaders(llvm::StringRef text) {
  static mlir::MLIRContext *serial = makeContext().release();
  static mlir::MLIRContext *parallel = [] {
    std::unique_ptr<mlir::MLIRContext> context = makeContext();
    context->enableMultithreading();
    return context.release();
  }();
  std::string expected = load(text, *serial, /*parallel=*/false);
  std::string actual = load(text, *parallel, /*parallel=*/true);
  if (expected != actual)
    reportMismatch("the parallel loader differs from the serial parse",
                   expected, actual);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  llvm::StringRef input(reinterpret_cast<const char *>(data), size);
  compareLoaders(input);
  std::optional<std::string> first = parseVerifyPrint(input);
  if (!first)
    return 0;
  std::optional<std::string> second = parseVerifyPrint(*first);
  if (!second)
    reportMismatch("printed text does not parse and verify", *first, "");
  if (*first != *second)
    reportMismatch("printed text changes on a second round", *first, *second);
  evaluateClasses(input);
  return 0;
}

//===- om-text-fuzzer.cpp - Text parse/verify/print round trip ------------===//
//
// Whatever parses and verifies must print to text that parses and verifies
// and prints the same again, and every class of it must evaluate with unknown
// parameters (to objects or to errors) and write as JSON and DOT without a
// crash or a hang.
//
//===----------------------------------------------------------------------===//

#include "FuzzCommon.h"
#include "om/Evaluator.h"
#include "om/OMOps.h"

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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  llvm::StringRef input(reinterpret_cast<const char *>(data), size);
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

//===- om-opt.cpp - Object model optimizer driver -------------------------===//
//
// MLIR's optimizer driver for the om and hw dialects, with the om passes
// (om-freeze-paths, om-elaborate). Unlike mlir-opt it also
// fails when a pass reports an error without failing (a fold that rejects a
// shift amount, for instance); the output is still written.
//
//===----------------------------------------------------------------------===//

#include "ToolOptions.h"
#include "ToolVersion.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/Pass/PassManager.h"
#include "mlir/Support/FileUtilities.h"
#include "mlir/Tools/mlir-opt/MlirOptMain.h"
#include "mlir/Transforms/Passes.h"
#include "om/InitAllDialects.h"
#include "om/Passes.h"
#include "llvm/Support/InitLLVM.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/ToolOutputFile.h"
#include <atomic>

using namespace mlir;

int main(int argc, char **argv) {
  tessark::hideLLVMOptions();
  tessark::addToolVersionPrinter();
  registerTransformsPasses();
  tessark::om::registerOMPasses();

  DialectRegistry registry;
  tessark::registerAllDialects(registry);

  auto [inputFilename, outputFilename] = registerAndParseCLIOptions(
      argc, argv, "Object model optimizer driver\n", registry);
  MlirOptMainConfig config = MlirOptMainConfig::createFromCLOptions();
  // Listing dialects or passes, and checking expected diagnostics, follow
  // MLIR's driver as they are.
  if (config.shouldShowDialects() || config.shouldListPasses() ||
      config.shouldVerifyDiagnostics())
    return asMainReturnCode(
        MlirOptMain(argc, argv, inputFilename, outputFilename, registry));

  llvm::InitLLVM initLLVM(argc, argv);

  // Every context gets its pass pipeline set up after its diagnostic handler,
  // so a handler added there sees each diagnostic first; it passes them on.
  std::atomic<bool> errorReported = false;
  MlirOptMainConfig pipelineConfig = config;
  config.setPassPipelineSetupFn([&](PassManager &pm) {
    pm.getContext()->getDiagEngine().registerHandler([&](Diagnostic &diag) {
      if (diag.getSeverity() == DiagnosticSeverity::Error)
        errorReported = true;
      return failure();
    });
    return pipelineConfig.setupPassPipeline(pm);
  });

  std::string errorMessage;
  std::unique_ptr<llvm::MemoryBuffer> input =
      openInputFile(inputFilename, &errorMessage);
  if (!input) {
    llvm::errs() << errorMessage << "\n";
    return EXIT_FAILURE;
  }
  std::unique_ptr<llvm::ToolOutputFile> output =
      openOutputFile(outputFilename, &errorMessage);
  if (!output) {
    llvm::errs() << errorMessage << "\n";
    return EXIT_FAILURE;
  }
  if (failed(MlirOptMain(output->os(), std::move(input), registry, config)))
    return EXIT_FAILURE;
  output->keep();
  return errorReported ? EXIT_FAILURE : EXIT_SUCCESS;
}

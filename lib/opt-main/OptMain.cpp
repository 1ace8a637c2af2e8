//===- OptMain.cpp - The optimizer driver of object models ----------------===//

#include "om/Tools/OptMain.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/DialectRegistry.h"
#include "mlir/Pass/PassManager.h"
#include "mlir/Support/FileUtilities.h"
#include "mlir/Tools/mlir-opt/MlirOptMain.h"
#include "llvm/Support/InitLLVM.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/ToolOutputFile.h"
#include <atomic>

using namespace mlir;

LogicalResult tessark::om::optMain(int argc, char **argv,
                                   llvm::StringRef description,
                                   DialectRegistry &registry) {
  auto [inputFilename, outputFilename] =
      registerAndParseCLIOptions(argc, argv, description, registry);
  MlirOptMainConfig config = MlirOptMainConfig::createFromCLOptions();
  // Listing dialects or passes, and checking expected diagnostics, follow
  // MLIR's driver as they are.
  if (config.shouldShowDialects() || config.shouldListPasses() ||
      config.shouldVerifyDiagnostics())
    return MlirOptMain(argc, argv, inputFilename, outputFilename, registry);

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
    return failure();
  }
  std::unique_ptr<llvm::ToolOutputFile> output =
      openOutputFile(outputFilename, &errorMessage);
  if (!output) {
    llvm::errs() << errorMessage << "\n";
    return failure();
  }
  if (failed(MlirOptMain(output->os(), std::move(input), registry, config)))
    return failure();
  output->keep();
  return failure(errorReported);
}

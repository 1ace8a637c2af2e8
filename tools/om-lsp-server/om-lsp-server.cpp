//===- om-lsp-server.cpp - Object model language server -------------------===//

#include "ToolVersion.h"
#include "mlir/Support/LogicalResult.h"
#include "mlir/Tools/mlir-lsp-server/MlirLspServerMain.h"
#include "om/InitAllDialects.h"

// Fills a dialect registry and hands control to MLIR's language server; the bool from `failed`
// becomes exit code 1 on failure.
int main(int argc, char **argv) {
  tessark::addToolVersionPrinter();
  mlir::DialectRegistry registry;
  tessark::registerAllDialects(registry);
  return mlir::failed(mlir::MlirLspServerMain(argc, argv, registry));
}

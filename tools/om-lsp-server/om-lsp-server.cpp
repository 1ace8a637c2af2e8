//===- om-lsp-server.cpp - Object model language server -------------------===//

#include "ToolVersion.h"
#include "hw/HWDialect.h"
#include "mlir/IR/DialectRegistry.h"
#include "mlir/Support/LogicalResult.h"
#include "mlir/Tools/mlir-lsp-server/MlirLspServerMain.h"
#include "om/OMDialect.h"

int main(int argc, char **argv) {
  tessark::addToolVersionPrinter();
  mlir::DialectRegistry registry;
  registry.insert<tessark::om::OMDialect, tessark::hw::HWDialect>();
  return mlir::failed(mlir::MlirLspServerMain(argc, argv, registry));
}

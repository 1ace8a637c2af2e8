//===- om-opt.cpp - Object model optimizer driver -------------------------===//

#include "ToolVersion.h"
#include "hw/HWDialect.h"
#include "mlir/IR/DialectRegistry.h"
#include "mlir/Tools/mlir-opt/MlirOptMain.h"
#include "mlir/Transforms/Passes.h"
#include "om/OMDialect.h"

int main(int argc, char **argv) {
  tessark::addToolVersionPrinter();
  mlir::registerTransformsPasses();

  mlir::DialectRegistry registry;
  registry.insert<tessark::om::OMDialect, tessark::hw::HWDialect>();

  return mlir::asMainReturnCode(mlir::MlirOptMain(
      argc, argv, "Object model optimizer driver\n", registry));
}

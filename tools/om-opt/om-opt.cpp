//===- om-opt.cpp - Object model optimizer driver -------------------------===//
//
// MLIR's optimizer driver for the om and hw dialects, with the om passes
// (om-freeze-paths, om-elaborate). Unlike mlir-opt it also fails when a pass
// reports an error without failing (a fold that rejects a shift amount, for
// instance); the output is still written.
//
//===----------------------------------------------------------------------===//

#include "ToolOptions.h"
#include "ToolVersion.h"
#include "mlir/IR/DialectRegistry.h"
#include "mlir/Transforms/Passes.h"
#include "om/InitAllDialects.h"
#include "om/Passes.h"
#include "om/Tools/OptMain.h"

int main(int argc, char **argv) {
  tessark::hideLLVMOptions();
  tessark::addToolVersionPrinter();
  mlir::registerTransformsPasses();
  tessark::om::registerOMPasses();

  mlir::DialectRegistry registry;
  tessark::registerAllDialects(registry);
  return mlir::asMainReturnCode(tessark::om::optMain(
      argc, argv, "Object model optimizer driver\n", registry));
}

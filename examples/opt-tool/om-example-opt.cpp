//===- om-example-opt.cpp - An optimizer driver of one's own --------------===//
//
// om-opt with a pass of its own: the om and hw dialects, MLIR's core passes
// and `--om-example-class-name-field`. Like om-opt it exits with status 1
// whenever an error was reported.
//
//===----------------------------------------------------------------------===//

#include "ClassNameField.h"
#include "mlir/IR/DialectRegistry.h"
#include "mlir/Transforms/Passes.h"
#include "om/InitAllDialects.h"
#include "om/Tools/OptMain.h"

int main(int argc, char **argv) {
  mlir::registerTransformsPasses();
  om_example::registerClassNameFieldPass();

  mlir::DialectRegistry registry;
  tessark::registerAllDialects(registry);
  return mlir::asMainReturnCode(tessark::om::optMain(
      argc, argv, "Example object model optimizer driver\n", registry));
}

//===- om-link.cpp - Object model linker driver ---------------------------===//
//
// Reads object models from text or bytecode files, links them and writes the
// result; the work is done by the tools library's `linkMain`.
//
//===----------------------------------------------------------------------===//

#include "ToolOptions.h"
#include "ToolVersion.h"
#include "om/InitAllDialects.h"
#include "om/Tools/LinkMain.h"
#include "llvm/Support/InitLLVM.h"
#include <cstdlib>

int main(int argc, char **argv) {
  // Before linkMain registers om-link's options and MLIR's general ones.
  tessark::hideLLVMOptions();
  llvm::InitLLVM init(argc, argv);
  tessark::addToolVersionPrinter();
  mlir::DialectRegistry registry;
  tessark::registerAllDialects(registry);
  return mlir::failed(tessark::om::linkMain(argc, argv, registry))
             ? EXIT_FAILURE
             : EXIT_SUCCESS;
}

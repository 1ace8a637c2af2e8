//===- om-eval.cpp - Object model evaluator driver ------------------------===//
//
// Evaluates one class of an object model and writes the object graph as JSON,
// Graphviz DOT or an HTML page; the work is done by the evaluator library's
// `evalMain`.
//
//===----------------------------------------------------------------------===//

#include "ToolOptions.h"
#include "ToolVersion.h"
#include "om/Tools/EvalMain.h"
#include "om/InitAllDialects.h"
#include "llvm/Support/InitLLVM.h"
#include <cstdlib>

int main(int argc, char **argv) {
  // Before evalMain registers om-eval's options and MLIR's timing ones.
  tessark::hideLLVMOptions();
  llvm::InitLLVM init(argc, argv);
  tessark::addToolVersionPrinter();
  mlir::DialectRegistry registry;
  tessark::registerAllDialects(registry);
  return mlir::failed(tessark::om::evaluator::evalMain(argc, argv, registry))
             ? EXIT_FAILURE
             : EXIT_SUCCESS;
}

//===- OptMain.h - The om-opt driver as a library --------------*- C++ -*-===//
//
// om-opt's entry point, for tools of their own that add passes and dialects:
//
//   int main(int argc, char **argv) {
//     mlir::PassRegistration<MyPass>();
//     mlir::DialectRegistry registry;
//     tessark::registerAllDialects(registry);
//     return mlir::asMainReturnCode(
//         tessark::om::optMain(argc, argv, "My optimizer\n", registry));
//   }
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_OM_TOOLS_OPTMAIN_H
#define TESSARK_OM_TOOLS_OPTMAIN_H

#include "mlir/Support/LogicalResult.h"
#include "mlir/Tools/mlir-opt/MlirOptMain.h" // asMainReturnCode
#include "llvm/ADT/StringRef.h"

namespace mlir {
class DialectRegistry;
} // namespace mlir

namespace tessark::om {

/// Runs MLIR's optimizer driver (`mlir::MlirOptMain`) over the dialects of
/// `registry` and the passes registered so far, with the options of the
/// command line `argc`, `argv`; `description` heads `--help`. Unlike MLIR's
/// driver it also fails when an error was reported without failing a pass,
/// such as a fold that rejects a shift amount; the output is written all the
/// same. Listing dialects or passes and `-verify-diagnostics` behave as in
/// MLIR's driver.
mlir::LogicalResult optMain(int argc, char **argv, llvm::StringRef description,
                            mlir::DialectRegistry &registry);

} // namespace tessark::om

#endif // TESSARK_OM_TOOLS_OPTMAIN_H

//===- SweepRun.h - om-eval --sweep -----------------------------*- C++ -*-===//

#ifndef TESSARK_LIB_TOOLS_SWEEPRUN_H
#define TESSARK_LIB_TOOLS_SWEEPRUN_H

#include "mlir/IR/BuiltinOps.h"
#include "om/OMOpInterfaces.h"
#include "om/Tools/EvalMain.h"
#include "llvm/Support/raw_ostream.h"

namespace tessark::om::evaluator {

/// Evaluates `cls` once per line of `config.sweepFile` and writes one JSON
/// line per input line to `os`; fails when a line failed (its errors are in
/// its output line) or when the sweep cannot run (reported at `fileLoc`).
mlir::LogicalResult runSweep(llvm::raw_ostream &os, mlir::ModuleOp module,
                             ClassLike cls, mlir::Location fileLoc,
                             const EvalConfig &config);

} // namespace tessark::om::evaluator

#endif // TESSARK_LIB_TOOLS_SWEEPRUN_H

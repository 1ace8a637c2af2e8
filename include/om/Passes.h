//===- Passes.h - Object model passes ---------------------------*- C++ -*-===//
//
// The passes of the om dialect, declared in Passes.td:
//
//   om-freeze-paths  symbolic paths become frozen paths spelled out from
//                    their hierarchical paths, with every path type
//   om-elaborate     adds a class that builds the object graph a class
//                    evaluates to
//
// `registerOMPasses()` registers them for textual pipelines (om-opt,
// `mlir::parsePassPipeline`); `createFreezePathsPass()` and
// `createElaboratePass(options)` make them for a pass manager.
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_OM_PASSES_H
#define TESSARK_OM_PASSES_H

#include "mlir/IR/BuiltinOps.h"
#include "mlir/Pass/Pass.h"
#include "mlir/Support/LogicalResult.h"
#include <memory>
#include <string>
#include <vector>

namespace tessark::om {

#define GEN_PASS_DECL
#include "om/Passes.h.inc"

/// The type with `!om.basepath` and `!om.path` replaced by their frozen
/// counterparts at any depth.
mlir::Type getFrozenType(mlir::Type type);

#define GEN_PASS_REGISTRATION
#include "om/Passes.h.inc"

} // namespace tessark::om

#endif // TESSARK_OM_PASSES_H

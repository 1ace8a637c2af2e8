/*===- om-c/Passes.h - C API of the om passes ---------------------*- C -*-===*\
|*                                                                            *|
|* The passes of the om dialect, in the conventions of MLIR's C API           *|
|* (mlir-c/Pass.h): `omRegisterPasses` makes `om-freeze-paths` and            *|
|* `om-elaborate` known to textual pipelines                                  *|
|* (`mlirOpPassManagerAddPipeline`, `mlirParsePassPipeline`), as              *|
|* `mlirRegisterTransformsPasses` does for MLIR's own; the create functions   *|
|* return a pass that the pass manager it is added to takes over.             *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef TESSARK_OM_C_PASSES_H
#define TESSARK_OM_C_PASSES_H

#include "mlir-c/Pass.h"
#include "mlir-c/Support.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Registers every om pass, once per process; calling it again does nothing. */
MLIR_CAPI_EXPORTED void omRegisterPasses(void);

/* om-freeze-paths, on `builtin.module`. */
MLIR_CAPI_EXPORTED MlirPass omCreateFreezePathsPass(void);
MLIR_CAPI_EXPORTED void omRegisterFreezePathsPass(void);

/* om-elaborate, on `builtin.module`, with its options as a pipeline writes
 * them: `class=Chip params=n=0x20,label=big allow-unknown=true name=Chip32`.
 * Returns a null pass, and reports through the context's diagnostic handler
 * of `ctx`, when the options do not parse. */
MLIR_CAPI_EXPORTED MlirPass omCreateElaboratePass(MlirContext ctx,
                                                  MlirStringRef options);
MLIR_CAPI_EXPORTED void omRegisterElaboratePass(void);

#ifdef __cplusplus
}
#endif

#endif /* TESSARK_OM_C_PASSES_H */

//===- OMUtilsInternal.h - Path string printers -----------------*- C++ -*-===//
//
// Printers of the path string notation read by parseBasePath and parsePath,
// used by the custom syntax of the frozen path operations.
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_OM_OMUTILSINTERNAL_H
#define TESSARK_OM_OMUTILSINTERNAL_H

#include "mlir/IR/OpImplementation.h"
#include "om/OMAttributes.h"

namespace tessark::om {

/// Prints `path` as a quoted base path string: `"Top/core:Core/alu"`.
void printBasePathString(mlir::OpAsmPrinter &printer, mlir::Operation *op,
                         PathAttr path);

/// Prints a quoted full path string: `"Top/core:Core/alu:ALU>regs[3].valid"`.
void printPathString(mlir::OpAsmPrinter &printer, mlir::Operation *op,
                     PathAttr path, mlir::StringAttr module,
                     mlir::StringAttr ref, mlir::StringAttr field);

} // namespace tessark::om

#endif // TESSARK_OM_OMUTILSINTERNAL_H

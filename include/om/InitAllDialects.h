//===- InitAllDialects.h - Register the om and hw dialects ------*- C++ -*-===//
//
// The dialects an object model is written in, registered in one place for
// every tool, binding and test.
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_OM_INITALLDIALECTS_H
#define TESSARK_OM_INITALLDIALECTS_H

#include "hw/HWDialect.h"
#include "mlir/IR/DialectRegistry.h"
#include "mlir/IR/MLIRContext.h"
#include "om/OMDialect.h"

namespace tessark {

/// Adds the om and hw dialects to `registry`.
inline void registerAllDialects(mlir::DialectRegistry &registry) {
  registry.insert<om::OMDialect, hw::HWDialect>();
}

/// Makes the om and hw dialects available in `context`.
inline void registerAllDialects(mlir::MLIRContext &context) {
  mlir::DialectRegistry registry;
  registerAllDialects(registry);
  context.appendDialectRegistry(registry);
}

} // namespace tessark

#endif // TESSARK_OM_INITALLDIALECTS_H

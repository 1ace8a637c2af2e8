//===- HWDialect.h - Minimal HW dialect -------------------------*- C++ -*-===//

#ifndef TESSARK_HW_HWDIALECT_H
#define TESSARK_HW_HWDIALECT_H

#include "mlir/IR/Dialect.h"

#include "hw/HWDialect.h.inc"

#endif // TESSARK_HW_HWDIALECT_H

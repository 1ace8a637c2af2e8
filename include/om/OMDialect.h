//===- OMDialect.h - Object model dialect -----------------------*- C++ -*-===//

#ifndef TESSARK_OM_OMDIALECT_H
#define TESSARK_OM_OMDIALECT_H

#include "hw/HWDialect.h"
#include "mlir/IR/Dialect.h"

#include "om/OMDialect.h.inc"

#endif // TESSARK_OM_OMDIALECT_H

//===- OMTypes.h - Object model types ---------------------------*- C++ -*-===//

#ifndef TESSARK_OM_OMTYPES_H
#define TESSARK_OM_OMTYPES_H

#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/Types.h"

#define GET_TYPEDEF_CLASSES
#include "om/OMTypes.h.inc"

#endif // TESSARK_OM_OMTYPES_H

//===- HWAttributes.h - HW attributes ---------------------------*- C++ -*-===//

#ifndef TESSARK_HW_HWATTRIBUTES_H
#define TESSARK_HW_HWATTRIBUTES_H

#include "mlir/IR/Attributes.h"
#include "mlir/IR/BuiltinAttributes.h"

#define GET_ATTRDEF_CLASSES
#include "hw/HWAttributes.h.inc"

#endif // TESSARK_HW_HWATTRIBUTES_H

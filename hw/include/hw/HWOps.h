//===- HWOps.h - HW operations ----------------------------------*- C++ -*-===//

#ifndef TESSARK_HW_HWOPS_H
#define TESSARK_HW_HWOPS_H

#include "hw/HWAttributes.h"
#include "hw/HWDialect.h"
#include "mlir/Bytecode/BytecodeOpInterface.h"
#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/OpDefinition.h"
#include "mlir/IR/OpImplementation.h"
#include "mlir/IR/RegionKindInterface.h"
#include "mlir/IR/SymbolTable.h"

#define GET_OP_CLASSES
#include "hw/HWOps.h.inc"

#endif // TESSARK_HW_HWOPS_H

//===- OMOps.h - Object model operations ------------------------*- C++ -*-===//

#ifndef TESSARK_OM_OMOPS_H
#define TESSARK_OM_OMOPS_H

#include "om/OMAttributes.h"
#include "om/OMDialect.h"
#include "om/OMOpInterfaces.h"
#include "om/OMTypes.h"
#include "mlir/Bytecode/BytecodeOpInterface.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/OpDefinition.h"
#include "mlir/IR/OpImplementation.h"
#include "mlir/IR/RegionKindInterface.h"
#include "mlir/IR/SymbolTable.h"
#include "mlir/Interfaces/ControlFlowInterfaces.h"
#include "mlir/Interfaces/InferTypeOpInterface.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"

#define GET_OP_CLASSES
#include "om/OMOps.h.inc"

#endif // TESSARK_OM_OMOPS_H

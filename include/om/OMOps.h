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

namespace tessark::om {

/// Rename the field `from` of `classLike` to `to`, in its field names and
/// field types, and in every `om.object.field` inside `symbolTable` (an
/// operation with a symbol table, such as the module) that reads the field
/// of that class. Fails, with an error on the class and nothing changed,
/// when `from` is not a field or `to` already is one.
mlir::LogicalResult renameField(ClassLike classLike, mlir::StringAttr from,
                                mlir::StringAttr to,
                                mlir::Operation *symbolTable);

} // namespace tessark::om

#endif // TESSARK_OM_OMOPS_H

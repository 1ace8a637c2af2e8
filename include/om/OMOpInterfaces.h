//===- OMOpInterfaces.h - Object model interfaces ---------------*- C++ -*-===//

#ifndef TESSARK_OM_OMOPINTERFACES_H
#define TESSARK_OM_OMOPINTERFACES_H

#include "om/OMAttributes.h"
#include "om/OMTypes.h"
#include "mlir/IR/OpDefinition.h"
#include "mlir/IR/SymbolTable.h"
#include "llvm/ADT/APSInt.h"

#include "om/OMOpInterfaces.h.inc"

#endif // TESSARK_OM_OMOPINTERFACES_H

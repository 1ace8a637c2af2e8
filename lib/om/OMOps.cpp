//===- OMOps.cpp - Object model operations --------------------------------===//

#include "om/OMOps.h"
#include "mlir/IR/Builders.h"

using namespace mlir;
using namespace tessark::om;

#define GET_OP_CLASSES
#include "om/OMOps.cpp.inc"

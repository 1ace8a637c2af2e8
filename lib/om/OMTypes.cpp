//===- OMTypes.cpp - Object model types -----------------------------------===//

#include "om/OMTypes.h"
#include "om/OMDialect.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/DialectImplementation.h"
#include "llvm/ADT/TypeSwitch.h"

using namespace mlir;
using namespace tessark::om;

#define GET_TYPEDEF_CLASSES
#include "om/OMTypes.cpp.inc"

void OMDialect::registerTypes() {
  addTypes<
#define GET_TYPEDEF_LIST
#include "om/OMTypes.cpp.inc"
      >();
}

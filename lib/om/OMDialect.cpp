//===- OMDialect.cpp - Object model dialect -------------------------------===//

#include "om/OMDialect.h"
#include "om/OMAttributes.h"
#include "om/OMOps.h"
#include "om/OMTypes.h"
#include "hw/HWDialect.h"

using namespace mlir;
using namespace tessark::om;

#include "om/OMDialect.cpp.inc"

void OMDialect::initialize() {
  addOperations<
#define GET_OP_LIST
#include "om/OMOps.cpp.inc"
      >();
  registerTypes();
  registerAttributes();
}

Operation *OMDialect::materializeConstant(OpBuilder &builder, Attribute value,
                                          Type type, Location loc) {
  auto typed = dyn_cast<TypedAttr>(value);
  if (!typed || typed.getType() != type)
    return nullptr;
  return ConstantOp::create(builder, loc, typed);
}

//===- HWDialect.cpp - Minimal HW dialect ---------------------------------===//

#include "hw/HWDialect.h"
#include "hw/HWAttributes.h"
#include "hw/HWOps.h"

using namespace mlir;
using namespace tessark::hw;

#include "hw/HWDialect.cpp.inc"

// Adds the generated operations, then the attributes through registerAttributes, which sits where
// the attributes' storage classes are defined.
void HWDialect::initialize() {
  addOperations<
#define GET_OP_LIST
#include "hw/HWOps.cpp.inc"
      >();
  registerAttributes();
}

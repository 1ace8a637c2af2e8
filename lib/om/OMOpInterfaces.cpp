//===- OMOpInterfaces.cpp - Object model interfaces -----------------------===//

#include "om/OMOpInterfaces.h"

using namespace mlir;
using namespace tessark::om;

#include "om/OMOpInterfaces.cpp.inc"

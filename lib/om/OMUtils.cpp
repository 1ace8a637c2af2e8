//===- OMUtils.cpp - Object model utilities -------------------------------===//

#include "om/OMUtils.h"

using namespace mlir;
using namespace tessark::om;

//===- OMUtils.h - Object model utilities -----------------------*- C++ -*-===//

#ifndef TESSARK_OM_OMUTILS_H
#define TESSARK_OM_OMUTILS_H

#include "om/OMAttributes.h"

#endif // TESSARK_OM_OMUTILS_H

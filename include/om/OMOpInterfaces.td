//===- OMOpInterfaces.td - Object model interfaces ---------*- tablegen -*-===//

#ifndef TESSARK_OM_OMOPINTERFACES_TD
#define TESSARK_OM_OMOPINTERFACES_TD

include "mlir/IR/OpBase.td"

#endif // TESSARK_OM_OMOPINTERFACES_TD

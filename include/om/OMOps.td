//===- OMOps.td - Object model operations ------------------*- tablegen -*-===//

#ifndef TESSARK_OM_OMOPS_TD
#define TESSARK_OM_OMOPS_TD

include "om/OMDialect.td"
include "om/OMAttributes.td"
include "om/OMOpInterfaces.td"
include "om/OMTypes.td"
include "mlir/IR/OpBase.td"

class OMOp<string mnemonic, list<Trait> traits = []>
    : Op<OMDialect, mnemonic, traits>;

#endif // TESSARK_OM_OMOPS_TD

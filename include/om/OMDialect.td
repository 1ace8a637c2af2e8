//===- OMDialect.td - Object model dialect -----------------*- tablegen -*-===//

#ifndef TESSARK_OM_OMDIALECT_TD
#define TESSARK_OM_OMDIALECT_TD

include "mlir/IR/DialectBase.td"

def OMDialect : Dialect {
  let name = "om";
  let cppNamespace = "::tessark::om";
  let summary = "The object model dialect";
  let description = [{
    The `om` dialect describes the object model of a hardware design: classes
    with typed parameters and fields, objects that instantiate them, and the
    property values that fields carry (constants, lists, integers, strings,
    paths to hardware components).

    ```mlir
    om.class @Widget(%width: !om.integer) -> (width: !om.integer) {
      om.class.fields %width : !om.integer
    }
    ```
  }];
  let dependentDialects = ["::tessark::hw::HWDialect"];
  let useDefaultTypePrinterParser = 1;
  let useDefaultAttributePrinterParser = 1;
  let hasConstantMaterializer = 1;
  let extraClassDeclaration = [{
    void registerTypes();
    void registerAttributes();
  }];
}

#endif // TESSARK_OM_OMDIALECT_TD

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
  // Hand-written around the generated dispatch, to bound nesting.
  let useDefaultTypePrinterParser = 0;
  let useDefaultAttributePrinterParser = 0;
  let hasConstantMaterializer = 1;
  let extraClassDeclaration = [{
    void registerTypes();
    void registerAttributes();

    ::mlir::Type parseType(::mlir::DialectAsmParser &parser) const override;
    void printType(::mlir::Type type,
                   ::mlir::DialectAsmPrinter &printer) const override;
    ::mlir::Attribute parseAttribute(::mlir::DialectAsmParser &parser,
                                     ::mlir::Type type) const override;
    void printAttribute(::mlir::Attribute attr,
                        ::mlir::DialectAsmPrinter &printer) const override;
  }];
}

#endif // TESSARK_OM_OMDIALECT_TD

//===- HWAttributes.cpp - HW attributes -----------------------------------===//

#include "hw/HWAttributes.h"
#include "hw/HWDialect.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/DialectImplementation.h"
#include "llvm/ADT/TypeSwitch.h"

using namespace mlir;
using namespace tessark::hw;

#define GET_ATTRDEF_CLASSES
#include "hw/HWAttributes.cpp.inc"

// Registers the dialect's generated attribute list and gives InnerRefAttr its textual form, in
// which the module name and the inner name appear as one nested symbol reference. The parser
// splits that reference into the two stored names and the printer joins them again, so a change to
// one needs the same change in the other.
void HWDialect::registerAttributes() {
  addAttributes<
#define GET_ATTRDEF_LIST
#include "hw/HWAttributes.cpp.inc"
      >();
}

FlatSymbolRefAttr InnerRefAttr::getModuleRefAttr() const {
  return FlatSymbolRefAttr::get(getModuleRef());
}

/// Parses `<@Module::@name>`.
Attribute InnerRefAttr::parse(AsmParser &parser, Type) {
  SymbolRefAttr ref;
  if (parser.parseLess())
    return {};
  SMLoc loc = parser.getCurrentLocation();
  if (parser.parseAttribute(ref) || parser.parseGreater())
    return {};
  // Exactly one nested name is accepted: `@A` has none, and for `@A::@B::@C` the root and leaf
  // taken below would be A and C, silently losing B.
  if (ref.getNestedReferences().size() != 1) {
    parser.emitError(loc, "expected a module symbol and one inner name, as "
                          "@Module::@name");
    return {};
  }
  return InnerRefAttr::get(ref.getRootReference(), ref.getLeafReference());
}

void InnerRefAttr::print(AsmPrinter &printer) const {
  printer << "<" << SymbolRefAttr::get(getModuleRef(),
                                       {FlatSymbolRefAttr::get(getName())})
          << ">";
}

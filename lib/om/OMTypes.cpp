//===- OMTypes.cpp - Object model types -----------------------------------===//

#include "om/OMTypes.h"
#include "OMUtilsInternal.h"
#include "om/OMDialect.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/DialectImplementation.h"
#include "llvm/ADT/TypeSwitch.h"

using namespace mlir;
using namespace tessark::om;

#define GET_TYPEDEF_CLASSES
#include "om/OMTypes.cpp.inc"

void OMDialect::registerTypes() {
  addTypes<
#define GET_TYPEDEF_LIST
#include "om/OMTypes.cpp.inc"
      >();
}

Type OMDialect::parseType(DialectAsmParser &parser) const {
  SMLoc typeLoc = parser.getCurrentLocation();
  NestingGuard guard;
  if (failed(guard.check(parser, typeLoc)))
    return {};
  StringRef mnemonic;
  Type genType;
  OptionalParseResult parseResult =
      generatedTypeParser(parser, &mnemonic, genType);
  if (parseResult.has_value())
    return genType;
  parser.emitError(typeLoc) << "unknown  type `" << mnemonic << "` in dialect `"
                            << getNamespace() << "`";
  return {};
}

void OMDialect::printType(Type type, DialectAsmPrinter &printer) const {
  (void)generatedTypePrinter(type, printer);
}

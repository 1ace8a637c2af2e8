//===- OMAttributes.cpp - Object model attributes -------------------------===//

#include "om/OMAttributes.h"
#include "OMUtilsInternal.h"
#include "om/OMDialect.h"
#include "om/OMTypes.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/DialectImplementation.h"
#include "mlir/IR/SymbolTable.h"
#include "llvm/ADT/TypeSwitch.h"

using namespace mlir;
using namespace tessark::om;

#include "om/OMEnums.cpp.inc"

#define GET_ATTRDEF_CLASSES
#include "om/OMAttributes.cpp.inc"

Attribute OMDialect::parseAttribute(DialectAsmParser &parser, Type type) const {
  SMLoc typeLoc = parser.getCurrentLocation();
  NestingGuard guard;
  if (failed(guard.check(parser, typeLoc)))
    return {};
  StringRef attrTag;
  Attribute attr;
  OptionalParseResult parseResult =
      generatedAttributeParser(parser, &attrTag, type, attr);
  if (parseResult.has_value()) {
    // A typed attribute reports its own type; a different one written after
    // it (or expected by the caller) would be dropped.
    auto typed = dyn_cast_or_null<TypedAttr>(attr);
    if (type && typed && typed.getType() != type) {
      parser.emitError(typeLoc)
          << "attribute type different than expected: expected " << type
          << ", but got " << typed.getType();
      return {};
    }
    return attr;
  }
  parser.emitError(typeLoc) << "unknown attribute `" << attrTag
                            << "` in dialect `" << getNamespace() << "`";
  return {};
}

void OMDialect::printAttribute(Attribute attr,
                               DialectAsmPrinter &printer) const {
  (void)generatedAttributePrinter(attr, printer);
}

void OMDialect::registerAttributes() {
  addAttributes<
#define GET_ATTRDEF_LIST
#include "om/OMAttributes.cpp.inc"
      >();
}

//===----------------------------------------------------------------------===//
// Typed attributes
//===----------------------------------------------------------------------===//

Type ReferenceAttr::getType() { return ReferenceType::get(getContext()); }

Type tessark::om::SymbolRefAttr::getType() {
  return SymbolRefType::get(getContext());
}

tessark::om::SymbolRefAttr tessark::om::SymbolRefAttr::get(Operation *symbol) {
  return get(symbol->getLoc().getContext(),
             FlatSymbolRefAttr::get(SymbolTable::getSymbolName(symbol)));
}

tessark::om::SymbolRefAttr tessark::om::SymbolRefAttr::get(StringAttr name) {
  return get(name.getContext(), FlatSymbolRefAttr::get(name));
}

Type ListAttr::getType() {
  return ListType::get(getContext(), getElementType());
}

LogicalResult ListAttr::verify(function_ref<InFlightDiagnostic()> emitError,
                               Type elementType, ArrayAttr elements) {
  for (Attribute element : elements) {
    auto typed = dyn_cast<TypedAttr>(element);
    if (!typed)
      return emitError()
             << "an element of a list attribute must be a typed attr but got "
             << element;
    if (typed.getType() != elementType)
      return emitError() << "an element of a list attribute must have a type "
                         << elementType << " but got " << typed.getType();
  }
  return success();
}

Type tessark::om::IntegerAttr::getType() {
  return OMIntegerType::get(getContext());
}

LogicalResult
tessark::om::IntegerAttr::verify(function_ref<InFlightDiagnostic()> emitError,
                                 mlir::IntegerAttr value) {
  if (value.getType().isUnsignedInteger())
    return emitError() << "integers must be signed";
  return success();
}

//===----------------------------------------------------------------------===//
// PathAttr
//===----------------------------------------------------------------------===//

LogicalResult PathAttr::verify(function_ref<InFlightDiagnostic()>,
                               ArrayRef<PathElement>) {
  return success();
}

/// Parses `[Module:instance, ...]`.
Attribute PathAttr::parse(AsmParser &parser, Type) {
  SmallVector<PathElement> path;
  auto parseName = [&](StringAttr &name) -> ParseResult {
    std::string text;
    if (parser.parseKeywordOrString(&text))
      return failure();
    name = StringAttr::get(parser.getContext(), text);
    return success();
  };
  if (parser.parseCommaSeparatedList(
          AsmParser::Delimiter::Square, [&]() -> ParseResult {
            StringAttr module, instance;
            if (parseName(module) || parser.parseColon() ||
                parseName(instance))
              return failure();
            path.emplace_back(module, instance);
            return success();
          }))
    return {};
  return PathAttr::get(parser.getContext(), path);
}

void PathAttr::print(AsmPrinter &printer) const {
  printer << '[';
  llvm::interleaveComma(getPath(), printer, [&](const PathElement &element) {
    printer.printKeywordOrString(element.module.getValue());
    printer << ':';
    printer.printKeywordOrString(element.instance.getValue());
  });
  printer << ']';
}

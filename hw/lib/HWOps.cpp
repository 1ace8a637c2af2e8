//===- HWOps.cpp - HW operations ------------------------------------------===//

#include "hw/HWOps.h"
#include "mlir/IR/Builders.h"

using namespace mlir;
using namespace tessark::hw;

/// Parses an optional `public`, `private` or `nested` keyword, then the
/// symbol name.
static ParseResult parseSymbolHeader(OpAsmParser &parser,
                                     StringAttr &visibility, StringAttr &name) {
  StringRef keyword;
  // Without a keyword `visibility` stays null, so the attribute is absent; an explicit `public` is
  // kept as written and printed back.
  if (succeeded(parser.parseOptionalKeyword(&keyword,
                                            {"public", "private", "nested"})))
    visibility = parser.getBuilder().getStringAttr(keyword);
  return parser.parseSymbolName(name);
}

// Mirrors parseSymbolHeader: a null `visibility` prints no keyword, so the text parses back to the
// same attributes.
static void printSymbolHeader(OpAsmPrinter &printer, Operation *,
                              StringAttr visibility, StringAttr name) {
  if (visibility)
    printer << visibility.getValue() << ' ';
  printer.printSymbolName(name.getValue());
}

// In a graph region an operation may use a value defined later in the block, so cycles between
// operations are legal.
RegionKind HWModuleOp::getRegionKind(unsigned) { return RegionKind::Graph; }

void HWModuleOp::build(OpBuilder &builder, OperationState &state,
                       StringAttr name) {
  state.getOrAddProperties<Properties>().sym_name = name;
  // The body starts as one empty block, with no arguments or terminator.
  state.addRegion()->emplaceBlock();
}

// Turns each (module, name) step into a symbol reference, in order: {"Top", "core"}, {"Core", ""}
// becomes [@Top::@core, @Core].
void HierPathOp::build(OpBuilder &builder, OperationState &state,
                       StringRef symName,
                       ArrayRef<std::pair<StringRef, StringRef>> steps) {
  SmallVector<Attribute> namepath;
  for (auto [module, name] : steps) {
    if (name.empty())
      namepath.push_back(FlatSymbolRefAttr::get(builder.getContext(), module));
    else
      namepath.push_back(SymbolRefAttr::get(
          builder.getStringAttr(module),
          {FlatSymbolRefAttr::get(builder.getContext(), name)}));
  }
  build(builder, state, builder.getStringAttr(symName),
        builder.getArrayAttr(namepath), /*sym_visibility=*/StringAttr());
}

#define GET_OP_CLASSES
#include "hw/HWOps.cpp.inc"

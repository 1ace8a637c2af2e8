//===- om-client.cpp - Build, verify and print an object model ------------===//
//
// Builds a class `Widget(width, name)` that passes its parameters through as
// fields, a class `Top` that instantiates it and reads a field, verifies the
// module, prints it and evaluates `Top`, printing the object as JSON.
//
//===----------------------------------------------------------------------===//

#include "om/Evaluator.h"
#include "om/OMAttributes.h"
#include "om/OMDialect.h"
#include "om/OMOps.h"
#include "om/OMTypes.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Verifier.h"
#include "llvm/Support/raw_ostream.h"

using namespace mlir;
namespace om = tessark::om;

int main() {
  MLIRContext context;
  context.loadDialect<om::OMDialect>();
  OpBuilder builder(&context);
  Location loc = builder.getUnknownLoc();
  OwningOpRef<ModuleOp> module = ModuleOp::create(loc);
  builder.setInsertionPointToEnd(module->getBody());

  Type integer = om::OMIntegerType::get(&context);
  Type string = om::StringType::get(&context);
  om::ClassOp widget = om::ClassOp::buildSimpleClassOp(
      builder, loc, "Widget", {"width", "name"}, {"width", "name"},
      {integer, string});

  // Top() -> (width: !om.integer) instantiates Widget(8, "w").
  builder.setInsertionPointToEnd(module->getBody());
  om::ClassOp top = om::ClassOp::buildSimpleClassOp(builder, loc, "Top", {},
                                                    {}, {});
  builder.setInsertionPoint(top.getBody().front().getTerminator());
  auto eight = om::IntegerAttr::get(
      &context, builder.getIntegerAttr(builder.getIntegerType(8, true), 8));
  Value width = om::ConstantOp::create(builder, loc, eight);
  Value name = om::ConstantOp::create(builder, loc,
                                      StringAttr::get("w", string));
  Value object =
      om::ObjectOp::create(builder, loc, widget, ValueRange{width, name});
  Value field = om::ObjectFieldOp::create(builder, loc, integer, object,
                                          builder.getStringAttr("width"));
  top.updateFields({loc}, {field}, {builder.getStringAttr("width")});

  if (failed(verify(*module)))
    return 1;
  module->print(llvm::outs());

  // Top has no parameters; its object owns the whole evaluated graph.
  om::evaluator::Evaluator evaluator(*module);
  FailureOr<std::shared_ptr<om::evaluator::ObjectValue>> result =
      evaluator.instantiate("Top", {});
  if (failed(result))
    return 1;
  return llvm::errorToBool(om::evaluator::writeJSON(llvm::outs(), **result));
}

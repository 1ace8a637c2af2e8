//===- ClassNameField.cpp - A pass of the example tool --------------------===//
//
// Gives every `om.class` a string field `class_name` holding its name, built
// with the dialect's builders. A class that already has such a field is an
// error.
//
//===----------------------------------------------------------------------===//

#include "ClassNameField.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/Pass/Pass.h"
#include "om/OMOps.h"

using namespace mlir;
namespace om = tessark::om;

namespace {

struct ClassNameFieldPass
    : public PassWrapper<ClassNameFieldPass, OperationPass<ModuleOp>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(ClassNameFieldPass)

  StringRef getArgument() const override {
    return "om-example-class-name-field";
  }
  StringRef getDescription() const override {
    return "Add a field class_name holding the class's name to every class";
  }

  void runOnOperation() override {
    auto fieldName = StringAttr::get(&getContext(), "class_name");
    for (auto cls : getOperation().getOps<om::ClassOp>()) {
      if (cls.getFieldType(fieldName)) {
        cls.emitOpError() << "already has a field " << fieldName;
        return signalPassFailure();
      }
      OpBuilder builder(cls.getBodyBlock()->getTerminator());
      auto name = om::ConstantOp::create(
          builder, cls.getLoc(),
          StringAttr::get(cls.getSymName(),
                          om::StringType::get(&getContext())));
      cls.updateFields({cls.getLoc()}, {name}, {fieldName});
    }
  }
};

} // namespace

void om_example::registerClassNameFieldPass() {
  PassRegistration<ClassNameFieldPass>();
}

//===- OpModelTest.cpp - The registration model of the om operations -----===//

#include "OMTest.h"
#include "mlir/IR/OpDefinition.h"
#include "mlir/IR/SymbolTable.h"
#include "mlir/Parser/Parser.h"
#include "om/OMOps.h"

using namespace mlir;
using namespace tessark::om;

namespace {

/// Checks that each registered operation of `OpTs` answers a trait query as
/// the operation class's own trait list does.
template <typename... OpTs> struct Operations {
  // The fold calls one lambda per operation class. A failed ASSERT returns from its enclosing
  // function, which here is the lambda, so the remaining classes are still checked.
  template <template <typename> class Trait>
  static void expectTrait(MLIRContext &context) {
    (
        [&] {
          // The lookup yields nothing for an operation that is not registered, so the dialect must
          // be loaded first, as the fixture's constructor does.
          std::optional<RegisteredOperationName> name =
              RegisteredOperationName::lookup(OpTs::getOperationName(),
                                              &context);
          ASSERT_TRUE(name) << OpTs::getOperationName().str();
          // The left side is the registered name's answer at run time, the right side the class's
          // trait list at compile time.
          EXPECT_EQ(name->template hasTrait<Trait>(),
                    OpTs::template hasTrait<Trait>())
              << OpTs::getOperationName().str();
        }(),
        ...);
  }

  /// The dictionary that the generated code of `op`'s class makes of its
  /// inherent attributes, followed by its discardable ones.
  static DictionaryAttr generatedDictionary(Operation *op) {
    // populate() is tried for every class in the pack and adds something just for the one that
    // `op` belongs to. getDictionary() sorts by name, so appending the discardable attributes last
    // does not affect the result.
    NamedAttrList attrs;
    (populate<OpTs>(op, attrs), ...);
    attrs.append(op->getDiscardableAttrs());
    return attrs.getDictionary(op->getContext());
  }

private:
  template <typename OpT>
  static void populate(Operation *op, NamedAttrList &attrs) {
    // The compile-time test keeps the call from being instantiated for classes without properties.
    if constexpr (OpT::hasProperties())
      if (auto concrete = dyn_cast<OpT>(op))
        OpT::populateInherentAttrs(op->getContext(), concrete.getProperties(),
                                   attrs);
  }
};

using AllOperations = Operations<
#define GET_OP_LIST
#include "om/OMOps.cpp.inc"
    >;

using OpModelTest = OMTest;

TEST_F(OpModelTest, RegisteredOperationsReportTheirTraits) {
  // Traits that MLIR's verifier, walks and folder ask for, and some that no
  // om operation has.
  AllOperations::expectTrait<OpTrait::ConstantLike>(context);
  AllOperations::expectTrait<OpTrait::IsTerminator>(context);
  AllOperations::expectTrait<OpTrait::IsIsolatedFromAbove>(context);
  AllOperations::expectTrait<OpTrait::SymbolTable>(context);
  AllOperations::expectTrait<OpTrait::NoTerminator>(context);
  AllOperations::expectTrait<OpTrait::IsCommutative>(context);
  AllOperations::expectTrait<OpTrait::SameOperandsAndResultType>(context);
  AllOperations::expectTrait<OpTrait::ZeroRegions>(context);
  AllOperations::expectTrait<OpTrait::OneResult>(context);
  AllOperations::expectTrait<OpTrait::IsIdempotent>(context);
  AllOperations::expectTrait<OpTrait::AffineScope>(context);

  // Agreement alone would also hold if both sides gave the same wrong answer, so a few answers are
  // fixed here.
  EXPECT_TRUE(
      OperationName("om.constant", &context).hasTrait<OpTrait::ConstantLike>());
  EXPECT_FALSE(
      OperationName("om.constant", &context).hasTrait<OpTrait::IsTerminator>());
  EXPECT_TRUE(OperationName("om.class.fields", &context)
                  .hasTrait<OpTrait::IsTerminator>());
}

TEST_F(OpModelTest, AttributeDictionaryIsTheGeneratedOne) {
  // Every operation with inherent attributes, absent optional ones, and a
  // discardable attribute that sorts between inherent ones.
  const char *source = R"mlir(
    hw.hierpath private @p [@Top::@core]
    om.class.extern @E(%a: !om.integer) -> (x: !om.integer) {}
    om.class @C(%a: !om.integer, %b: !om.frozenbasepath, %c: !om.basepath)
        -> (x: !om.integer, y: !om.integer) attributes {note = "n"} {
      %0 = om.constant #om.integer<1 : si8> : !om.integer
      %1 = om.constant true {mark}
      %2 = om.object @E(%a) : (!om.integer) -> !om.class.type<@E>
      %3 = om.object.field %2["x"] : (!om.class.type<@E>) -> !om.integer
      %4 = om.elaborated_object @E(%0) : (!om.integer) -> !om.class.type<@E>
      %5 = om.frozenbasepath_create %b "Top/core:Core/alu"
      %6 = om.frozenpath_create reference %b "Top/core:Core/alu:ALU>regs[3].valid"
      %7 = om.frozenpath_create member_instance %b "Top>r"
      %8 = om.basepath_create %c @p
      %9 = om.path_create member_reference %c @p {zz = 1}
      om.property_assert %1, "ok" : i1
      om.class.fields %a, %3 : !om.integer, !om.integer
          field_locs([loc("a":1:1), loc("b":2:2)])
    }
  )mlir";
  // This local module hides the fixture's member of the same name. It is parsed in the fixture's
  // context, where the dialects are already loaded.
  OwningOpRef<ModuleOp> module =
      parseSourceString<ModuleOp>(source, ParserConfig(&context));
  ASSERT_TRUE(module);
  unsigned checked = 0;
  module->walk([&](Operation *op) {
    // Skips the enclosing builtin module and the `hw.hierpath`, which are not among the classes of
    // AllOperations.
    if (!isa<OMDialect>(op->getDialect()))
      return;
    // Dictionaries are uniqued and sorted, so equality means the same names with the same values.
    EXPECT_EQ(op->getAttrDictionary(), AllOperations::generatedDictionary(op))
        << op->getName().getStringRef().str();
    ++checked;
  });
  // Two classes, ten numbered operations, the assertion and the terminator make 14. The count
  // shows that the walk did reach them, as a walk that matched nothing would otherwise pass.
  EXPECT_EQ(checked, 14u);
}

} // namespace

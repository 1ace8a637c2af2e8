//===- TraitQueryTest.cpp - Trait queries of the registered operations ----===//

#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/OpDefinition.h"
#include "mlir/IR/SymbolTable.h"
#include "om/OMDialect.h"
#include "om/OMOps.h"
#include "gtest/gtest.h"

using namespace mlir;
using namespace tessark::om;

namespace {

/// Checks that each registered operation of `OpTs` answers a trait query as
/// the operation class's own trait list does.
template <typename... OpTs> struct Operations {
  template <template <typename> class Trait>
  static void expectTrait(MLIRContext &context) {
    (
        [&] {
          std::optional<RegisteredOperationName> name =
              RegisteredOperationName::lookup(OpTs::getOperationName(),
                                              &context);
          ASSERT_TRUE(name) << OpTs::getOperationName().str();
          EXPECT_EQ(name->template hasTrait<Trait>(),
                    OpTs::template hasTrait<Trait>())
              << OpTs::getOperationName().str();
        }(),
        ...);
  }
};

using AllOperations = Operations<
#define GET_OP_LIST
#include "om/OMOps.cpp.inc"
    >;

TEST(TraitQueryTest, RegisteredOperationsReportTheirTraits) {
  MLIRContext context;
  context.loadDialect<OMDialect>();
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

  EXPECT_TRUE(
      OperationName("om.constant", &context).hasTrait<OpTrait::ConstantLike>());
  EXPECT_FALSE(
      OperationName("om.constant", &context).hasTrait<OpTrait::IsTerminator>());
  EXPECT_TRUE(OperationName("om.class.fields", &context)
                  .hasTrait<OpTrait::IsTerminator>());
}

} // namespace

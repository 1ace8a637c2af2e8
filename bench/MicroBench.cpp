//===- MicroBench.cpp - Micro-benchmarks of om library functions ----------===//
//
// The path string parsers, in bytes per second, and integer evaluation
// through the `IntegerBinaryOp` interface at several bit widths.
//
//===----------------------------------------------------------------------===//

#include "benchmark/benchmark.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinTypes.h"
#include "mlir/IR/MLIRContext.h"
#include "om/OMDialect.h"
#include "om/OMOpInterfaces.h"
#include "om/OMOps.h"
#include "om/OMTypes.h"
#include "om/OMUtils.h"
#include "llvm/ADT/APSInt.h"

#include <string>

using namespace mlir;
using namespace tessark::om;

namespace {

// Created on the first call and never freed, so all benchmarks share one context. Attributes are
// uniqued in it, so repeated parses of the same text mostly find existing storage instead of
// creating it.
MLIRContext &getContext() {
  static MLIRContext *context = [] {
    auto *context = new MLIRContext(MLIRContext::Threading::DISABLED);
    // Needed for `bench.container`, which belongs to no loaded dialect.
    context->allowUnregisteredDialects();
    context->loadDialect<OMDialect>();
    return context;
  }();
  return *context;
}

/// `Top/u0:M0/u1:M1/...` with `steps` instance steps.
std::string makeBasePath(int64_t steps) {
  std::string text;
  for (int64_t i = 0; i < steps; ++i) {
    // The first step has no leading colon: two steps give `Top/inst_0:Mod1/inst_1`, and zero steps
    // give an empty string.
    text += i ? ":Mod" + std::to_string(i) : "Top";
    text += "/inst_" + std::to_string(i);
  }
  return text;
}

void BM_ParseBasePath(benchmark::State &state) {
  MLIRContext &context = getContext();
  std::string text = makeBasePath(state.range(0));
  for (auto _ : state) {
    PathAttr path;
    if (failed(parseBasePath(&context, text, path)))
      state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(path);
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_ParseBasePath)->Arg(1)->Arg(4)->Arg(16);

void BM_ParsePath(benchmark::State &state) {
  MLIRContext &context = getContext();
  std::string text = makeBasePath(state.range(0));
  // The colon separates the module from a preceding step, so an empty base path must not get one:
  // zero steps leave just `Leaf>regs[3].entry.valid`.
  text += (text.empty() ? "" : ":") + std::string("Leaf>regs[3].entry.valid");
  for (auto _ : state) {
    PathAttr path;
    StringAttr module, ref, field;
    if (failed(parsePath(&context, text, path, module, ref, field)))
      state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(path);
    benchmark::DoNotOptimize(field);
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_ParsePath)->Arg(0)->Arg(4)->Arg(16);

/// One operation of kind `OpTy` on two block arguments of `type`, inside a
/// region of a container operation of its own.
template <typename OpTy> struct EvaluationFixture {
  // The container is created detached, so nothing else owns it. The region takes ownership of the
  // block, and the builder appends the operation there, after the arguments it uses exist.
  explicit EvaluationFixture(Type type) {
    MLIRContext *context = type.getContext();
    Location loc = UnknownLoc::get(context);
    OperationState state(loc, "bench.container");
    state.addRegion();
    container = Operation::create(state);
    Block *block = new Block();
    container->getRegion(0).push_back(block);
    Value lhs = block->addArgument(type, loc);
    Value rhs = block->addArgument(type, loc);
    OpBuilder builder = OpBuilder::atBlockEnd(block);
    op = cast<IntegerBinaryOp>(
        OpTy::create(builder, loc, lhs, rhs).getOperation());
  }
  // Frees the region, the block and `op` along with the container, so `op` must not be used after
  // the fixture is gone.
  ~EvaluationFixture() { container->destroy(); }
  Operation *container;
  IntegerBinaryOp op;
};

/// Evaluates `OpTy` on `width`-bit operands; shifts move by a small amount.
template <typename OpTy, bool OnOMIntegers>
void BM_Evaluate(benchmark::State &state) {
  MLIRContext &context = getContext();
  unsigned width = state.range(0);
  // An om integer type carries no width, so there `width` sizes only the operand values; a builtin
  // type is made to match them.
  Type type = OnOMIntegers ? Type(OMIntegerType::get(&context))
                           : Type(IntegerType::get(&context, width));
  EvaluationFixture<OpTy> fixture(type);
  // Signed, with the top two bits clear: 64 bits give 2^62 - 1, so adding 5 still fits the width,
  // while multiplying by 5 exceeds its signed range.
  llvm::APSInt lhs(llvm::APInt::getSignedMaxValue(width).lshr(1), false);
  // Also serves as the shift amount, hence a small value.
  llvm::APSInt rhs(llvm::APInt(width, 5), false);
  for (auto _ : state) {
    FailureOr<llvm::APSInt> result =
        fixture.op.evaluateIntegerOperation(lhs, rhs);
    if (failed(result))
      state.SkipWithError("evaluation failed");
    benchmark::DoNotOptimize(result);
  }
}

// `OM` selects the om integer type over a builtin one. Width 64 fits one APInt word; 256 and 4096
// need heap storage.
#define EVALUATE(OP, OM)                                                       \
  BENCHMARK_TEMPLATE(BM_Evaluate, OP, OM)->Arg(64)->Arg(256)->Arg(4096)
EVALUATE(IntegerAddOp, true);
EVALUATE(IntegerMulOp, true);
EVALUATE(IntegerShlOp, true);
EVALUATE(IntegerShrOp, true);
EVALUATE(IntegerAndOp, false);
EVALUATE(IntegerOrOp, false);
EVALUATE(IntegerXorOp, false);
#undef EVALUATE

} // namespace

BENCHMARK_MAIN();

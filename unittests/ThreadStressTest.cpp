//===- ThreadStressTest.cpp - Multi-threaded verify and canonicalize ------===//
//
// Parses, verifies and canonicalizes a module of many classes with MLIR's
// threading on, repeatedly, and compares with the single-threaded result.
// `make tsan` runs this under ThreadSanitizer.
//
//===----------------------------------------------------------------------===//

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Verifier.h"
#include "mlir/Parser/Parser.h"
#include "mlir/Pass/PassManager.h"
#include "mlir/Transforms/Passes.h"
#include "om/InitAllDialects.h"
#include "om/OMOps.h"
#include "llvm/Support/raw_ostream.h"
#include "gtest/gtest.h"

using namespace mlir;

namespace {

/// A module of `count` classes; each instantiates the one before it, reads
/// its fields and computes foldable integer, string and equality values.
std::string makeModule(unsigned count) {
  // `@C0` is written whatever `count` is, so 0 and 1 both give a single class.
  std::string text;
  llvm::raw_string_ostream os(text);
  os << "hw.hierpath @p [@Top::@a]\n";
  // `@C0` takes no base path, unlike the later classes. That is why the object in `@C1` passes two
  // operands and the objects from `@C2` on pass `%b` as a third.
  os << "om.class @C0(%w: !om.integer, %s: !om.string) -> (w: !om.integer, "
        "s: !om.string) {\n  om.class.fields %w, %s : !om.integer, "
        "!om.string\n}\n";
  for (unsigned i = 1; i < count; ++i) {
    // For i = 1, `%sum` is 1 + 3 = 4 and `%sh` is 4 << 3 = 32; `%cat` is "c1c1", so `%eq` compares
    // it with "c1" and is false. The values depend on i, so the classes fold to different
    // constants.
    os << "om.class @C" << i
       << "(%w: !om.integer, %s: !om.string, %b: !om.basepath) -> (w: "
          "!om.integer, s: !om.string, eq: i1, p: !om.path) {\n"
       << "  %c1 = om.constant #om.integer<" << i << " : si64> : !om.integer\n"
       << "  %c2 = om.constant #om.integer<3 : si8> : !om.integer\n"
       << "  %sum = om.integer.add %c1, %c2 : !om.integer\n"
       << "  %sh = om.integer.shl %sum, %c2 : !om.integer\n"
       << "  %a = om.constant \"c" << i << "\" : !om.string\n"
       << "  %e = om.constant \"\" : !om.string\n"
       << "  %cat = om.string.concat %a, %e, %a : !om.string\n"
       << "  %o = om.object @C" << i - 1 << "(%sh, %cat"
       << (i > 1 ? ", %b" : "") << ") : (!om.integer, !om.string"
       << (i > 1 ? ", !om.basepath" : "") << ") -> !om.class.type<@C" << i - 1
       << ">\n"
       << "  %f = om.object.field %o[\"s\"] : (!om.class.type<@C" << i - 1
       << ">) -> !om.string\n"
       << "  %eq = om.prop.eq %cat, %a : !om.string\n"
       << "  %bp = om.basepath_create %b @p\n"
       << "  %p = om.path_create reference %bp @p\n"
       << "  om.class.fields %sh, %f, %eq, %p : !om.integer, !om.string, i1, "
          "!om.path\n}\n";
  }
  return text;
}

std::string run(const std::string &source, bool threading) {
  // Each run has its own registry and context. No uniqued type or attribute carries over, so every
  // threaded run creates them anew under contention.
  DialectRegistry registry;
  tessark::registerAllDialects(registry);
  MLIRContext context(registry, threading ? MLIRContext::Threading::ENABLED
                                          : MLIRContext::Threading::DISABLED);
  // Dialects must be loaded before the pass manager starts, since loading one while passes run on
  // several threads is not allowed.
  context.loadAllAvailableDialects();
  OwningOpRef<ModuleOp> module = parseSourceString<ModuleOp>(source, &context);
  if (!module || failed(verify(*module)))
    return "<invalid>";
  PassManager pm(&context);
  // Nesting on the class operation lets the pass manager canonicalize different classes in
  // parallel. CSE then runs on the module as a whole.
  pm.nest<tessark::om::ClassOp>().addPass(createCanonicalizerPass());
  pm.addPass(createCSEPass());
  if (failed(pm.run(*module)))
    return "<failed>";
  std::string text;
  llvm::raw_string_ostream os(text);
  module->print(os);
  return text;
}

TEST(ThreadStress, ThreadedMatchesSingleThreaded) {
  std::string source = makeModule(2000);
  std::string expected = run(source, /*threading=*/false);
  // Without these two checks, a source that fails the same way in every run would compare equal
  // below and pass.
  ASSERT_NE(expected, "<invalid>");
  ASSERT_NE(expected, "<failed>");
  // The shifts and concatenations have folded.
  EXPECT_EQ(expected.find("om.integer.shl"), std::string::npos);
  EXPECT_EQ(expected.find("om.string.concat"), std::string::npos);
  // Thread timing varies from run to run, so one match proves little. The printed text must be
  // identical each time, including the order of operations.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(run(source, /*threading=*/true), expected) << "run " << i;
}

} // namespace

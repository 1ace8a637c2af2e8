//===- ThreadStressTest.cpp - Multi-threaded verify and canonicalize ------===//
//
// Parses, verifies and canonicalizes a module of many classes with MLIR's
// threading on, repeatedly, and compares with the single-threaded result;
// loads it with the parallel loader and compares with the serial parse;
// evaluates it many times at once and compares with one at a time; writes a
// large document's JSON in parts on threads and compares with one walk.
// `make tsan` runs this under ThreadSanitizer.
//
//===----------------------------------------------------------------------===//

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Verifier.h"
#include "mlir/Parser/Parser.h"
#include "mlir/Pass/PassManager.h"
#include "mlir/Transforms/Passes.h"
#include "om/Evaluator/Sweep.h"
#include "om/Evaluator/Values.h"
#include "om/Evaluator/Writers.h"
#include "om/InitAllDialects.h"
#include "om/Loader.h"
#include "om/OMOps.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"
#include "gtest/gtest.h"

using namespace mlir;
namespace ev = tessark::om::evaluator;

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

/// Loads `source` with the loader, in parallel (in small chunks) or
/// serially; returns the diagnostics and the printed module with locations.
std::string load(const std::string &source, bool parallel,
                 tessark::om::LoadReport &report) {
  DialectRegistry registry;
  tessark::registerAllDialects(registry);
  MLIRContext context(registry, parallel ? MLIRContext::Threading::ENABLED
                                         : MLIRContext::Threading::DISABLED);
  auto sourceMgr = std::make_shared<llvm::SourceMgr>();
  sourceMgr->AddNewSourceBuffer(
      llvm::MemoryBuffer::getMemBufferCopy(source, "stress.mlir"),
      llvm::SMLoc());
  std::string text;
  llvm::raw_string_ostream os(text);
  SourceMgrDiagnosticHandler handler(*sourceMgr, &context, os);
  tessark::om::LoaderOptions options;
  options.parallelThreshold = 0;
  options.maxOpsPerChunk = 16;
  OwningOpRef<ModuleOp> module =
      tessark::om::loadModule(sourceMgr, &context, options, &report);
  if (module)
    module->print(os, OpPrintingFlags().enableDebugInfo());
  return text;
}

TEST(ThreadStress, ParallelLoaderMatchesSerialParse) {
  std::string source = "module {\n" + makeModule(1000) + "}\n";
  // A broken copy: a field read of a field that does not exist, near the
  // end, found by the verifier.
  std::string broken = source;
  broken.replace(broken.rfind("%o[\"s\"]"), 8, "%o[\"x\"]");
  for (const std::string *input : {&source, &broken}) {
    tessark::om::LoadReport report;
    std::string expected = load(*input, /*parallel=*/false, report);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(load(*input, /*parallel=*/true, report), expected)
          << "run " << i;
      EXPECT_EQ(report.parallel, input == &source) << report.serialReason;
    }
  }
}

/// Evaluates class C<depth> of `module` once per width in `widths` on
/// `threads` threads; returns each evaluation's JSON, or its first error.
std::vector<std::string> sweep(ModuleOp module, unsigned depth,
                               const std::vector<std::string> &widths,
                               unsigned threads) {
  using namespace tessark::om::evaluator;
  auto cls = cast<tessark::om::ClassLike>(
      SymbolTable::lookupSymbolIn(module, "C" + std::to_string(depth)));
  std::vector<std::string> results(widths.size());
  SweepOptions options;
  options.threads = threads;
  options.build = [&](size_t i, ParameterBuilder &builder) {
    if (failed(builder.setText("w", widths[i])))
      return failure();
    return builder.setText("s", "x");
  };
  options.finish = [](size_t, SweepOutcome &outcome) {
    llvm::raw_string_ostream os(outcome.text);
    if (outcome.value)
      cantFail(writeJSON(os, *outcome.value));
    else if (!outcome.diagnostics.empty())
      os << outcome.diagnostics.front().str();
  };
  options.done = [&](size_t i, SweepOutcome &&outcome) {
    results[i] = std::move(outcome.text);
  };
  evaluateMany(module, cls, widths.size(), options);
  return results;
}

TEST(ThreadStress, SweepMatchesOneAtATime) {
  DialectRegistry registry;
  tessark::registerAllDialects(registry);
  MLIRContext context(registry);
  context.loadAllAvailableDialects();
  OwningOpRef<ModuleOp> module =
      parseSourceString<ModuleOp>(makeModule(40), &context);
  ASSERT_TRUE(module && succeeded(verify(*module)));
  // Good widths and, every seventh, one that is not an integer.
  std::vector<std::string> widths;
  for (unsigned i = 0; i < 200; ++i)
    widths.push_back(i % 7 == 3 ? "bad" : std::to_string(i));
  std::vector<std::string> expected = sweep(*module, 0, widths, 1);
  EXPECT_NE(expected[5].find("\"w\": 5"), std::string::npos) << expected[5];
  EXPECT_NE(expected[3].find("expected an integer"), std::string::npos)
      << expected[3];
  for (int run = 0; run < 3; ++run)
    EXPECT_EQ(sweep(*module, 0, widths, 8), expected) << "run " << run;
  // Deep object graphs (and an empty base path parameter) on all threads.
  EXPECT_EQ(sweep(*module, 39, widths, 8), sweep(*module, 39, widths, 1));
}

/// Where two long texts first differ, for a failure message.
std::string firstDifference(llvm::StringRef a, llvm::StringRef b) {
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at])
    ++at;
  return "sizes " + std::to_string(a.size()) + " and " +
         std::to_string(b.size()) + ", first difference at " +
         std::to_string(at) + ": '" + a.substr(at, 40).str() + "' against '" +
         b.substr(at, 40).str() + "'";
}

// A large document written in parts on threads is the one written in one
// walk, in both layouts and cut at any limit: across parts, inside a part
// too large to be held (a long string) and at the end. The parts start deep
// in chains of objects, in lists and around null fields.
TEST(ThreadStress, JSONInPartsMatchesOneWalk) {
  auto owner = ev::ValueOwner::create();
  ev::ValueTypeRef stringList =
      ev::ValueType::getList(ev::ValueType::getString());
  const ev::ClassDescription *leaf =
      owner->saveClass({"Leaf",
                        {},
                        {{"n", nullptr}, {"items", nullptr}, {"next", nullptr}},
                        false});
  std::vector<ev::NamedType> topFields;
  for (int i = 0; i < 70; ++i)
    topFields.push_back({"f" + std::to_string(i), nullptr});
  const ev::ClassDescription *top =
      owner->saveClass({"Top", {}, topFields, false});
  ev::ObjectValue *root = owner->createObject(top);
  for (int i = 0; i < 70; ++i) {
    if (i == 3)
      continue; // null
    ev::ObjectValue *next = nullptr;
    for (int depth = (i % 7) * 20; depth >= 0; --depth) {
      ev::ObjectValue *object = owner->createObject(leaf);
      if (depth % 3)
        object->setField(0, owner->createBool(depth % 2));
      std::vector<ev::ValueNode *> items;
      for (int j = 0; j < 40; ++j)
        items.push_back(owner->createString("s\t" + std::to_string(j)));
      if (i == 40 && depth == 0)
        items.push_back(owner->createString(std::string(1500000, 'y')));
      object->setField(1, owner->createList(stringList.get(), items));
      object->setField(2, next);
      next = object;
    }
    root->setField(i, next);
  }

  for (unsigned indent : {0u, 2u}) {
    std::string full;
    llvm::raw_string_ostream fullOs(full);
    ASSERT_FALSE(bool(ev::writeJSON(fullOs, *root, {indent})));
    std::string parted;
    llvm::raw_string_ostream partedOs(parted);
    ASSERT_FALSE(
        bool(ev::writeJSON(partedOs, *root, {indent, full.size(), 4})));
    EXPECT_TRUE(parted == full) << firstDifference(parted, full);
    for (uint64_t limit : {uint64_t(300000), full.size() / 2 + 12345,
                           uint64_t(full.size() - 1)}) {
      std::string limited;
      llvm::raw_string_ostream limitedOs(limited);
      llvm::Error error = ev::writeJSON(limitedOs, *root, {indent, limit, 4});
      EXPECT_EQ(llvm::toString(std::move(error)),
                "the output exceeds the limit of " + std::to_string(limit) +
                    " bytes");
      EXPECT_TRUE(limited == full.substr(0, limit))
          << firstDifference(limited, full.substr(0, limit));
    }
  }
}

} // namespace

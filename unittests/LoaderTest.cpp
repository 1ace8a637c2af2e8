//===- LoaderTest.cpp - The loader's entry points and options -------------===//

#include "om/Loader.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "om/InitAllDialects.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"
#include "gtest/gtest.h"

using namespace mlir;

namespace {

/// `count` classes; those whose index is in `broken` instantiate a class
/// that does not exist, which the verifier reports.
std::string makeClasses(unsigned count,
                        std::initializer_list<unsigned> broken) {
  std::string text;
  llvm::raw_string_ostream os(text);
  for (unsigned i = 0; i < count; ++i) {
    // A sound class instantiates itself, as `@C5` does inside `@C5`, so it needs no other class
    // and the text stays valid for any `count`. A broken one differs only in the symbol it names,
    // so it still parses and fails later, in the verifier.
    bool bad = llvm::is_contained(broken, i);
    os << "om.class @C" << i << "() -> (o: !om.class.type<@C" << i << ">) {\n"
       << "  %o = om.object @"
       << (bad ? std::string("Missing") : "C" + std::to_string(i))
       << "() : () -> !om.class.type<@C" << i << ">\n"
       << "  om.class.fields %o : !om.class.type<@C" << i << ">\n}\n";
  }
  return text;
}

// What one call of `load` leaves behind. `printed` stays empty when no module came back, which the
// tests use as the sign of a failed load.
struct Loaded {
  std::string diagnostics, printed;
  tessark::om::LoadReport report;
};

Loaded load(llvm::StringRef text, bool threading,
            const tessark::om::LoaderOptions &options) {
  DialectRegistry registry;
  tessark::registerAllDialects(registry);
  MLIRContext context(registry, threading ? MLIRContext::Threading::ENABLED
                                          : MLIRContext::Threading::DISABLED);
  auto sourceMgr = std::make_shared<llvm::SourceMgr>();
  // The buffer is a copy held by the source manager, so it does not depend on the storage behind
  // `text`.
  sourceMgr->AddNewSourceBuffer(
      llvm::MemoryBuffer::getMemBufferCopy(text, "in.mlir"), llvm::SMLoc());
  Loaded loaded;
  llvm::raw_string_ostream os(loaded.diagnostics);
  // Diagnostics are rendered to text with their place in `in.mlir`, so comparing two runs also
  // compares locations and order.
  SourceMgrDiagnosticHandler handler(*sourceMgr, &context, os);
  OwningOpRef<ModuleOp> module =
      tessark::om::loadModule(sourceMgr, &context, options, &loaded.report);
  if (module) {
    llvm::raw_string_ostream printed(loaded.printed);
    module->print(printed);
  }
  // However the load went, with a serial retry or not, the context must come back with the
  // threading setting it was created with.
  EXPECT_EQ(context.isMultithreadingEnabled(), threading);
  return loaded;
}

TEST(Loader, RetrySeriallyGivesTheSingleThreadedDiagnostics) {
  tessark::om::LoaderOptions options;
  // With the default options a small input is loaded serially; a threshold of 0 keeps size from
  // deciding that here.
  options.parallelThreshold = 0;
  options.maxOpsPerChunk = 4;
  options.retrySeriallyOnFailure = true;
  // Broken, and broken so that even the parallel verifier finds it at once.
  for (std::initializer_list<unsigned> broken :
       {std::initializer_list<unsigned>{3, 390}, {0}}) {
    std::string text = makeClasses(400, broken);
    // The baseline is a load with default options on a context without threads. Classes 3 and 390
    // lie near the two ends of the module, so errors reported out of order would show as a
    // difference.
    Loaded expected = load(text, false, {});
    // Without this, two empty texts would pass as equal.
    ASSERT_FALSE(expected.diagnostics.empty());
    Loaded retried = load(text, true, options);
    EXPECT_EQ(retried.diagnostics, expected.diagnostics);
    EXPECT_TRUE(retried.printed.empty());
    EXPECT_TRUE(retried.report.retriedSerially);
    EXPECT_EQ(retried.report.serialReason, "the module did not verify");
  }
  // What loads is kept from the first attempt, with its diagnostics.
  std::string text = makeClasses(400, {}) +
                     "{-#\n  external_resources: { nowhere: {} }\n#-}\n";
  Loaded expected = load(text, false, {});
  Loaded kept = load(text, true, options);
  EXPECT_FALSE(kept.report.retriedSerially);
  EXPECT_FALSE(kept.printed.empty());
  EXPECT_EQ(kept.printed, expected.printed);
  EXPECT_EQ(kept.diagnostics, expected.diagnostics);
  // The resource section names `nowhere`, which no registered dialect claims, and that draws a
  // warning but no failure. Finding it proves that the equality above compared real text.
  EXPECT_NE(kept.diagnostics.find("warning"), std::string::npos)
      << kept.diagnostics;
}

TEST(Loader, LoadsAFileByPath) {
  DialectRegistry registry;
  tessark::registerAllDialects(registry);
  MLIRContext context(registry);
  std::string diagnostics;
  llvm::raw_string_ostream os(diagnostics);
  ScopedDiagnosticHandler handler(&context, [&](Diagnostic &diag) {
    os << diag.getLocation() << ": " << diag << "\n";
    // Success marks the diagnostic as handled, so it goes to no other handler.
    return success();
  });

  llvm::SmallString<128> path;
  int fd;
  ASSERT_FALSE(llvm::sys::fs::createTemporaryFile("loader", "mlir", fd, path));
  {
    // The inner scope closes the stream, which puts the whole text on disk before the loader opens
    // the path.
    llvm::raw_fd_ostream file(fd, /*shouldClose=*/true);
    file << makeClasses(3, {}) << "om.class.extern @X() -> (a: i1) {}\n";
  }
  tessark::om::LoadReport report;
  OwningOpRef<ModuleOp> module =
      tessark::om::loadModule(path, context, {}, &report);
  ASSERT_TRUE(module);
  // Three generated classes and the extern one.
  EXPECT_EQ(module->getBody()->getOperations().size(), 4u);
  EXPECT_EQ(report.serialReason, "a small input");
  EXPECT_TRUE(diagnostics.empty()) << diagnostics;

  // A parse error is reported at its place in the file.
  {
    std::error_code error;
    // Opening by path replaces the old contents.
    llvm::raw_fd_ostream file(path, error);
    file << "om.class @A(\n";
  }
  EXPECT_FALSE(tessark::om::loadModule(path, context));
  // The text `om.class @A(` has 12 characters, so the missing operand is reported at column 13.
  EXPECT_NE(diagnostics.find(("loc(\"" + path +
                              "\":1:13): expected SSA "
                              "operand")
                                 .str()),
            std::string::npos)
      << diagnostics;

  // A file that is not there is an error at its name.
  diagnostics.clear();
  // This also cleans up the temporary file.
  llvm::sys::fs::remove(path);
  EXPECT_FALSE(tessark::om::loadModule(path, context, {}, &report));
  EXPECT_FALSE(report.parallel);
  EXPECT_NE(diagnostics.find(("loc(\"" + path +
                              "\":0:0): cannot open input "
                              "file '" +
                              path + "'")
                                 .str()),
            std::string::npos)
      << diagnostics;
}

} // namespace

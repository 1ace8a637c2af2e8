//===- om-load-check.cpp - Parallel against serial loading ----------------===//
//
// Loads each input twice, serially in a single-threaded context and with the
// parallel loader forced on in a multi-threaded one, and checks that both
// give the same printed module (with locations, custom and generic form),
// the same resources and the same diagnostics. Exits with 1 on the first
// difference.
//
//===----------------------------------------------------------------------===//

#include "ToolVersion.h"
#include "mlir/IR/AsmState.h"
#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/BuiltinDialect.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/DialectResourceBlobManager.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/SymbolTable.h"
#include "mlir/Support/FileUtilities.h"
#include "mlir/Support/ToolUtilities.h"
#include "om/InitAllDialects.h"
#include "om/Loader.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/Format.h"
#include "llvm/Support/InitLLVM.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/ThreadPool.h"
#include "llvm/Support/raw_ostream.h"
#include "llvm/Support/xxhash.h"

#include <optional>

using namespace mlir;
namespace cl = llvm::cl;

// Compares ways of loading the same input and fails when their results differ. Normally each
// input, or each chunk of it, goes through `load` twice, serially and in parallel, and `main`
// compares the two `Outcome` records text by text. With a class name for lazy reading, `checkLazy`
// runs instead and compares the loaded operations with an eager read. The options are globals that
// the loading functions read directly, so they must be parsed first.
static cl::OptionCategory category("om-load-check options");
static cl::list<std::string> inputs(cl::Positional, cl::OneOrMore,
                                    cl::desc("<input files>"),
                                    cl::cat(category));
static cl::opt<bool>
    splitInputFile("split-input-file",
                   cl::desc("Check each chunk separated by '// -----'"),
                   cl::cat(category));
// These chunks are the loader's units of parallel work, unrelated to the `// -----` chunks of an
// input. The default of 1 splits as finely as possible, which gives the most boundaries to check.
static cl::opt<unsigned> maxOpsPerChunk(
    "max-ops-per-chunk",
    cl::desc("Top-level operations per parallel chunk (0: automatic)"),
    cl::init(1), cl::cat(category));
static cl::opt<bool> allowUnregistered(
    "allow-unregistered-dialect",
    cl::desc("Allow operations of dialects that are not registered"),
    cl::cat(category));
// Setting this switches the tool to the lazy check, which reads the first input only and does not
// split it.
static cl::opt<std::string> lazyClass(
    "lazy-class",
    cl::desc("Read bytecode lazily for this class, print what was loaded and "
             "check it against an eager read"),
    cl::value_desc("name"), cl::cat(category));
static cl::opt<bool> report("report",
                            cl::desc("Print how each input was loaded and "
                                     "the resources of its module"),
                            cl::cat(category));
static cl::opt<unsigned>
    numThreads("num-threads",
               cl::desc("Threads of the parallel load (0: the machine's)"),
               cl::init(0), cl::cat(category));
static cl::opt<bool> verifyAfterParse(
    "verify",
    cl::desc("Verify after parsing (=false: as om-link loads, which verifies "
             "the inputs itself)"),
    cl::init(true), cl::cat(category));

namespace {
// Holds plain text, not IR, so that it outlives the context of its run and two runs can be
// compared as strings. `custom` and `generic` stay empty when loading fails.
struct Outcome {
  std::string diagnostics, custom, generic, resources;
  tessark::om::LoadReport report;
};
} // namespace

/// The builtin dialect's resources in `context` (the only dialect here that
/// has any): every key, referenced or not, with the size and a hash of its
/// blob, one a line.
static std::string printResources(MLIRContext *context) {
  // Lines are collected first because a `StringMap` iterates in no useful order; sorting makes the
  // text independent of the order in which keys were inserted.
  std::vector<std::string> lines;
  DenseResourceElementsHandle::getManagerInterface(context)
      .getBlobManager()
      .getBlobMap(
          [&](const llvm::StringMap<DialectResourceBlobManager::BlobEntry>
                  &map) {
            for (const auto &entry : map) {
              std::string line;
              llvm::raw_string_ostream os(line);
              os << "resource " << entry.getKey() << ": ";
              // A key can exist without a blob. It gets a line of its own kind, so a missing blob
              // differs from one of 0 bytes.
              if (const AsmResourceBlob *blob = entry.getValue().getBlob()) {
                ArrayRef<char> data = blob->getData();
                // The hash stands in for the contents, which keeps large blobs out of the report.
                // Its 64 bits are padded to 16 hexadecimal digits.
                os << data.size() << " bytes, aligned to "
                   << blob->getDataAlignment() << ", hash "
                   << llvm::format_hex_no_prefix(
                          llvm::xxh3_64bits(llvm::ArrayRef<uint8_t>(
                              reinterpret_cast<const uint8_t *>(data.data()),
                              data.size())),
                          16);
              } else {
                os << "no data";
              }
              lines.push_back(std::move(line));
            }
          });
  llvm::sort(lines);
  std::string text;
  for (const std::string &line : lines)
    text += line + "\n";
  return text;
}

// Loads `text` in a fresh context, so that no resource or other state of one run can reach the
// next. Both runs get the same buffer name, since it appears in the locations and diagnostics that
// are compared.
static Outcome load(llvm::StringRef text, llvm::StringRef name, bool parallel) {
  DialectRegistry registry;
  tessark::registerAllDialects(registry);
  // Declared before `context`, so it is destroyed after it: the context only refers to a pool that
  // it is given.
  std::optional<llvm::DefaultThreadPool> pool;
  // Threading starts disabled also when a thread count is given, because `setThreadPool` requires
  // that and then enables it with the new pool.
  MLIRContext context(registry, parallel && !numThreads
                                    ? MLIRContext::Threading::ENABLED
                                    : MLIRContext::Threading::DISABLED);
  if (parallel && numThreads) {
    pool.emplace(llvm::hardware_concurrency(numThreads));
    context.setThreadPool(*pool);
  }
  // Keeps printed operations out of the diagnostics, so the comparison is about the messages and
  // their places.
  context.printOpOnDiagnostic(false);
  context.allowUnregisteredDialects(allowUnregistered);
  auto sourceMgr = std::make_shared<llvm::SourceMgr>();
  sourceMgr->AddNewSourceBuffer(
      llvm::MemoryBuffer::getMemBufferCopy(text, name), llvm::SMLoc());
  Outcome outcome;
  llvm::raw_string_ostream diagnostics(outcome.diagnostics);
  SourceMgrDiagnosticHandler handler(*sourceMgr, &context, diagnostics);
  tessark::om::LoaderOptions options;
  // A threshold of 0 lets the smallest input qualify for the parallel path, and `SIZE_MAX` holds
  // the other run to the serial one. The loader may still choose serial loading and give its
  // reason in the report.
  options.parallelThreshold = parallel ? 0 : SIZE_MAX;
  options.maxOpsPerChunk = maxOpsPerChunk;
  options.verifyAfterParse = verifyAfterParse;
  OwningOpRef<ModuleOp> module =
      tessark::om::loadModule(sourceMgr, &context, options, &outcome.report);
  // If both runs fail, both printed forms are empty and match, and the diagnostics decide. If only
  // one fails, the printed module differs.
  if (module) {
    llvm::raw_string_ostream custom(outcome.custom), generic(outcome.generic);
    module->print(custom, OpPrintingFlags().enableDebugInfo());
    module->print(generic,
                  OpPrintingFlags().enableDebugInfo().printGenericOpForm());
  }
  // Collected after a failed load as well, and before the context that owns the blobs goes away.
  outcome.resources = printResources(&context);
  return outcome;
}

/// The printed form of `op` on its own, with locations.
static std::string print(Operation *op) {
  std::string text;
  llvm::raw_string_ostream os(text);
  // Local scope prints attributes and locations in full instead of through aliases defined at
  // module level, so the text does not depend on what else the module holds.
  op->print(os, OpPrintingFlags().enableDebugInfo().useLocalScope());
  return text;
}

/// Reads `buffer` lazily for `lazyClass`, prints the symbols whose bodies
/// were loaded and compares them with an eager read.
static int checkLazy(std::unique_ptr<llvm::MemoryBuffer> buffer) {
  // Both reads share one context and one source manager, which owns the buffer. Returns 1 when
  // either read fails or an operation differs, and 0 otherwise.
  DialectRegistry registry;
  tessark::registerAllDialects(registry);
  MLIRContext context(registry);
  context.printOpOnDiagnostic(false);
  auto sourceMgr = std::make_shared<llvm::SourceMgr>();
  sourceMgr->AddNewSourceBuffer(std::move(buffer), llvm::SMLoc());
  SourceMgrDiagnosticHandler handler(*sourceMgr, &context);
  OwningOpRef<ModuleOp> eager = tessark::om::loadModule(sourceMgr, &context);
  if (!eager)
    return 1;
  std::unique_ptr<tessark::om::LazyModule> lazy =
      tessark::om::LazyModule::open(sourceMgr, &context);
  if (!lazy || failed(lazy->loadClosure(lazyClass)))
    return 1;
  llvm::outs() << "loaded " << lazy->getNumLoaded() << " of "
               << lazy->getNumTopLevel() << ":";
  SymbolTable eagerSymbols(*eager);
  // Walks the lazy module, not the eager one, so symbols that were not loaded are no difference.
  for (Operation &op : *lazy->getModule().getBody()) {
    // An operation without a region, or with an empty first one, has no body to compare and is
    // left out of the printed list.
    if (op.getNumRegions() == 0 || op.getRegion(0).empty())
      continue;
    StringAttr name = SymbolTable::getSymbolName(&op);
    llvm::outs() << " " << name.getValue();
    Operation *same = eagerSymbols.lookup(name);
    // A symbol unknown to the eager module counts as a difference too.
    if (!same || print(same) != print(&op)) {
      // Ends the list begun on standard output before the message goes to standard error.
      llvm::outs() << "\n";
      llvm::errs() << "@" << name.getValue()
                   << " differs from the eager read\n";
      return 1;
    }
  }
  llvm::outs() << "\n";
  return 0;
}

int main(int argc, char **argv) {
  llvm::InitLLVM init(argc, argv);
  tessark::addToolVersionPrinter();
  cl::HideUnrelatedOptions(category);
  cl::ParseCommandLineOptions(argc, argv, "Parallel against serial loading\n");

  if (!lazyClass.empty()) {
    std::string message;
    std::unique_ptr<llvm::MemoryBuffer> buffer =
        openInputFile(inputs.front(), &message);
    if (!buffer) {
      llvm::errs() << message << "\n";
      return 1;
    }
    return checkLazy(std::move(buffer));
  }

  size_t checked = 0, parallel = 0;
  for (const std::string &input : inputs) {
    std::string message;
    std::unique_ptr<llvm::MemoryBuffer> buffer = openInputFile(input, &message);
    if (!buffer) {
      llvm::errs() << message << "\n";
      return 1;
    }
    // The chunks are views into `buffer`, which must stay alive through the loop below.
    llvm::SmallVector<llvm::StringRef> chunks;
    if (splitInputFile)
      buffer->getBuffer().split(chunks, kDefaultSplitMarker);
    else
      chunks.push_back(buffer->getBuffer());
    // Each chunk keeps its lines, as the earlier chunks become empty lines.
    std::string padding;
    for (auto [index, chunk] : llvm::enumerate(chunks)) {
      std::string text = padding + chunk.str();
      padding.append(chunk.count('\n'), '\n');
      Outcome serial = load(text, input, /*parallel=*/false);
      Outcome candidate = load(text, input, /*parallel=*/true);
      ++checked;
      // Adds 0 or 1, so the final summary shows how many inputs really took the parallel path.
      parallel += candidate.report.parallel;
      // The index counts from 0 and appears only when there are several chunks.
      std::string where =
          input + (chunks.size() > 1 ? " (chunk " + std::to_string(index) + ")"
                                     : std::string());
      if (report)
        llvm::outs() << where << ": "
                     << (candidate.report.parallel
                             ? "parallel, " +
                                   std::to_string(candidate.report.chunks) +
                                   " chunks"
                             : "serial, " + candidate.report.serialReason)
                     << "\n"
                     << candidate.resources;
      // Diagnostics come first, so when several texts differ, the messages are what gets shown.
      for (auto [what, a, b] :
           {std::make_tuple("diagnostics", &serial.diagnostics,
                            &candidate.diagnostics),
            std::make_tuple("printed module", &serial.custom,
                            &candidate.custom),
            std::make_tuple("generic form", &serial.generic,
                            &candidate.generic),
            std::make_tuple("resources", &serial.resources,
                            &candidate.resources)}) {
        if (*a == *b)
          continue;
        llvm::errs() << where << ": the " << what << " differ\n--- serial\n"
                     << *a << "\n--- parallel\n"
                     << *b << "\n";
        return 1;
      }
    }
  }
  // Reached only if every comparison matched. `checked` counts chunks, so one split file can add
  // several.
  llvm::outs() << "checked " << checked << " inputs, " << parallel
               << " parsed in parallel: no difference\n";
  return 0;
}

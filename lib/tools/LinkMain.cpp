//===- LinkMain.cpp - The om-link driver ----------------------------------===//

#include "om/Tools/LinkMain.h"
#include "ToolOptions.h"
#include "mlir/Bytecode/BytecodeWriter.h"
#include "mlir/IR/AsmState.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Support/FileUtilities.h"
#include "mlir/Support/Timing.h"
#include "om/Diagnostics.h"
#include "om/Link.h"
#include "om/Loader.h"
#include "llvm/ADT/ScopeExit.h"
#include "llvm/Support/BuryPointer.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/ManagedStatic.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/ToolOutputFile.h"

using namespace mlir;
using namespace tessark::om;
namespace cl = llvm::cl;

//===----------------------------------------------------------------------===//
// Command line
//===----------------------------------------------------------------------===//

namespace {

struct LinkCLOptions {
  cl::OptionCategory category{"om-link options"};
  cl::list<std::string> inputFilenames{cl::Positional, cl::OneOrMore,
                                       cl::desc("<input files>"),
                                       cl::cat(category)};
  cl::opt<std::string> outputFilename{"o", cl::desc("Output filename"),
                                      cl::value_desc("filename"), cl::init("-"),
                                      cl::cat(category)};
  cl::opt<bool> emitBytecode{"emit-bytecode",
                             cl::desc("Write bytecode instead of text"),
                             cl::cat(category)};
  cl::opt<bool> strict{
      "strict", cl::desc("Make a class declared but not defined an error"),
      cl::cat(category)};
  cl::opt<bool> verifyDiagnostics{
      "verify-diagnostics",
      cl::desc("Check the diagnostics against the expected-* comments of the "
               "inputs"),
      cl::cat(category)};
};

} // namespace

static llvm::ManagedStatic<LinkCLOptions> clOptions;

void LinkConfig::registerCLOptions() { *clOptions; }

LinkConfig LinkConfig::createFromCLOptions() {
  LinkConfig config;
  config.inputFilenames = clOptions->inputFilenames;
  config.emitBytecode = clOptions->emitBytecode;
  config.strict = clOptions->strict;
  config.verifyDiagnostics = clOptions->verifyDiagnostics;
  config.printOpOnDiagnostic = tessark::wasGiven("mlir-print-op-on-diagnostic");
  return config;
}

//===----------------------------------------------------------------------===//
// Linking
//===----------------------------------------------------------------------===//

/// Reads every input into `sources`; returns failure when one cannot be read,
/// after trying them all.
static LogicalResult readInputs(const LinkConfig &config,
                                llvm::SourceMgr &sources) {
  bool ok = true;
  for (const std::string &filename : config.inputFilenames) {
    std::string message;
    std::unique_ptr<llvm::MemoryBuffer> buffer =
        openInputFile(filename, &message);
    if (!buffer) {
      llvm::errs() << message << "\n";
      ok = false;
      continue;
    }
    sources.AddNewSourceBuffer(std::move(buffer), llvm::SMLoc());
  }
  return success(ok);
}

/// Parses every buffer of `sources`, text or bytecode; returns failure when
/// one does not parse, after trying them all.
static LogicalResult
parseInputs(MLIRContext &context, const llvm::SourceMgr &sources,
            SmallVectorImpl<OwningOpRef<ModuleOp>> &modules) {
  // The linker verifies the inputs itself and names the one that fails.
  LoaderOptions options;
  options.verifyAfterParse = false;
  bool ok = true;
  for (unsigned id = 1, e = sources.getNumBuffers(); id <= e; ++id) {
    // The parser reads the main buffer of a source manager of its own.
    auto source = std::make_shared<llvm::SourceMgr>();
    source->AddNewSourceBuffer(
        llvm::MemoryBuffer::getMemBuffer(
            sources.getMemoryBuffer(id)->getMemBufferRef()),
        llvm::SMLoc());
    OwningOpRef<ModuleOp> module = loadModule(source, &context, options);
    ok &= static_cast<bool>(module);
    modules.push_back(std::move(module));
  }
  return success(ok);
}

/// Links the inputs of `config` and writes the result to the stream that
/// `openOutput` gives once the link succeeded (null: it could not be
/// opened).
static LogicalResult run(const DialectRegistry &registry,
                         const LinkConfig &config,
                         llvm::function_ref<llvm::raw_ostream *()> openOutput) {
  auto context = std::make_unique<MLIRContext>(registry);
  if (!config.printOpOnDiagnostic)
    context->printOpOnDiagnostic(false);

  DefaultTimingManager timingManager;
  applyDefaultTimingManagerCLOptions(timingManager);
  TimingScope timing = timingManager.getRootScope();

  // Every input is read before the diagnostic handlers are made, so that
  // they quote any of them and the verifier sees all expected-* comments.
  llvm::SourceMgr sources;
  OwningOpRef<ModuleOp> linked;
  // Freeing the context and the linked module costs about as much as
  // linking; a tool about to exit leaves that to the system.
  llvm::scope_exit keep([&] {
    if (!config.keepAtExit)
      return;
    if (linked)
      llvm::BuryPointer(linked.release().getOperation());
    llvm::BuryPointer(std::move(context));
  });
  if (failed(readInputs(config, sources)))
    return failure();
  std::unique_ptr<SourceMgrDiagnosticVerifierHandler> verifier;
  std::unique_ptr<tessark::ToolDiagnosticHandler> handler;
  if (config.verifyDiagnostics)
    verifier = std::make_unique<SourceMgrDiagnosticVerifierHandler>(
        sources, context.get());
  else
    handler = std::make_unique<tessark::ToolDiagnosticHandler>(sources,
                                                               context.get());

  SmallVector<OwningOpRef<ModuleOp>> modules;
  LogicalResult parsed = success();
  {
    TimingScope parseTiming = timing.nest("Parse");
    parsed = parseInputs(*context, sources, modules);
  }
  if (succeeded(parsed)) {
    TimingScope linkTiming = timing.nest("Link");
    SmallVector<LinkInput> inputs;
    for (auto [module, filename] : llvm::zip(modules, config.inputFilenames))
      inputs.push_back({*module, filename});
    LinkOptions options;
    options.strict = config.strict;
    linked = linkModules(context.get(), inputs, options);
  }

  if (verifier)
    return verifier->verify();
  if (!linked)
    return failure();

  TimingScope outputTiming = timing.nest("Output");
  llvm::raw_ostream *os = openOutput();
  if (!os)
    return failure();
  if (config.emitBytecode)
    return writeBytecodeToFile(*linked, *os);
  linked->print(*os);
  *os << "\n";
  return success();
}

LogicalResult tessark::om::linkMain(llvm::raw_ostream &os,
                                    const DialectRegistry &registry,
                                    const LinkConfig &config) {
  return run(registry, config, [&] { return &os; });
}

LogicalResult tessark::om::linkMain(int argc, char **argv,
                                    const DialectRegistry &registry) {
  LinkConfig::registerCLOptions();
  registerAsmPrinterCLOptions();
  registerMLIRContextCLOptions();
  registerDefaultTimingManagerCLOptions();
  cl::ParseCommandLineOptions(argc, argv, "Object model linker\n");
  LinkConfig config = LinkConfig::createFromCLOptions();
  config.keepAtExit = true;

  std::unique_ptr<llvm::ToolOutputFile> output;
  LogicalResult result = run(registry, config, [&]() -> llvm::raw_ostream * {
    std::string message;
    output = openOutputFile(clOptions->outputFilename, &message);
    if (!output) {
      llvm::errs() << message << "\n";
      return nullptr;
    }
    return &output->os();
  });
  if (failed(result))
    return failure();
  // Under --verify-diagnostics nothing is written.
  if (output)
    output->keep();
  return success();
}

//===- om-link.cpp - Object model linker driver ---------------------------===//
//
// Reads object models from text or bytecode files, links them with
// tessark::om::linkModules and writes the result.
//
//===----------------------------------------------------------------------===//

#include "ToolVersion.h"
#include "mlir/Bytecode/BytecodeWriter.h"
#include "mlir/IR/AsmState.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Parser/Parser.h"
#include "mlir/Support/FileUtilities.h"
#include "mlir/Support/Timing.h"
#include "om/Diagnostics.h"
#include "om/InitAllDialects.h"
#include "om/Link.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/InitLLVM.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/ToolOutputFile.h"

using namespace llvm;
using namespace mlir;

static cl::OptionCategory linkCategory("om-link options");

static cl::list<std::string> inputFilenames(cl::Positional, cl::OneOrMore,
                                            cl::desc("<input files>"),
                                            cl::cat(linkCategory));

static cl::opt<std::string> outputFilename("o", cl::desc("Output filename"),
                                           cl::value_desc("filename"),
                                           cl::init("-"),
                                           cl::cat(linkCategory));

static cl::opt<bool> emitBytecode("emit-bytecode",
                                  cl::desc("Write bytecode instead of text"),
                                  cl::cat(linkCategory));

static cl::opt<bool>
    strict("strict", cl::desc("Make a class declared but not defined an error"),
           cl::cat(linkCategory));

static cl::opt<bool> verifyDiagnostics(
    "verify-diagnostics",
    cl::desc("Check the diagnostics against the expected-* comments of the "
             "inputs"),
    cl::cat(linkCategory));

/// Reads every input into `sources`; returns failure when one cannot be read,
/// after trying them all.
static LogicalResult readInputs(llvm::SourceMgr &sources) {
  bool ok = true;
  for (const std::string &filename : inputFilenames) {
    std::string message;
    std::unique_ptr<MemoryBuffer> buffer = openInputFile(filename, &message);
    if (!buffer) {
      errs() << message << "\n";
      ok = false;
      continue;
    }
    sources.AddNewSourceBuffer(std::move(buffer), SMLoc());
  }
  return success(ok);
}

/// Parses every buffer of `sources`, text or bytecode; returns failure when
/// one does not parse, after trying them all.
static LogicalResult
parseInputs(MLIRContext &context, const llvm::SourceMgr &sources,
            SmallVectorImpl<OwningOpRef<ModuleOp>> &modules) {
  // The linker verifies the inputs itself and names the one that fails.
  ParserConfig config(&context, /*verifyAfterParse=*/false);
  bool ok = true;
  for (unsigned id = 1, e = sources.getNumBuffers(); id <= e; ++id) {
    // The parser reads the main buffer of a source manager of its own.
    auto source = std::make_shared<llvm::SourceMgr>();
    source->AddNewSourceBuffer(
        MemoryBuffer::getMemBuffer(
            sources.getMemoryBuffer(id)->getMemBufferRef()),
        SMLoc());
    OwningOpRef<ModuleOp> module = parseSourceFile<ModuleOp>(source, config);
    ok &= static_cast<bool>(module);
    modules.push_back(std::move(module));
  }
  return success(ok);
}

int main(int argc, char **argv) {
  InitLLVM y(argc, argv);
  registerAsmPrinterCLOptions();
  registerMLIRContextCLOptions();
  registerDefaultTimingManagerCLOptions();
  tessark::addToolVersionPrinter();
  cl::ParseCommandLineOptions(argc, argv, "Object model linker\n");

  DialectRegistry registry;
  tessark::registerAllDialects(registry);
  MLIRContext context(registry);
  // The linker's diagnostics name what differs; a dump of the operation
  // would only repeat the quoted source line.
  context.printOpOnDiagnostic(false);

  DefaultTimingManager timingManager;
  applyDefaultTimingManagerCLOptions(timingManager);
  TimingScope timing = timingManager.getRootScope();

  // Every input is read before the diagnostic handlers are made, so that
  // they quote any of them and the verifier sees all expected-* comments.
  llvm::SourceMgr sources;
  if (failed(readInputs(sources)))
    return 1;
  std::unique_ptr<SourceMgrDiagnosticVerifierHandler> verifier;
  std::unique_ptr<tessark::ToolDiagnosticHandler> handler;
  if (verifyDiagnostics)
    verifier =
        std::make_unique<SourceMgrDiagnosticVerifierHandler>(sources, &context);
  else
    handler =
        std::make_unique<tessark::ToolDiagnosticHandler>(sources, &context);

  SmallVector<OwningOpRef<ModuleOp>> modules;
  LogicalResult parsed = success();
  {
    TimingScope parseTiming = timing.nest("Parse");
    parsed = parseInputs(context, sources, modules);
  }
  OwningOpRef<ModuleOp> linked;
  if (succeeded(parsed)) {
    TimingScope linkTiming = timing.nest("Link");
    SmallVector<tessark::om::LinkInput> inputs;
    for (auto [module, filename] : llvm::zip(modules, inputFilenames))
      inputs.push_back({*module, filename});
    tessark::om::LinkOptions options;
    options.strict = strict;
    linked = tessark::om::linkModules(&context, inputs, options);
  }

  if (verifier)
    return failed(verifier->verify()) ? 1 : 0;
  if (!linked)
    return 1;

  TimingScope outputTiming = timing.nest("Output");
  std::string message;
  std::unique_ptr<ToolOutputFile> output =
      openOutputFile(outputFilename, &message);
  if (!output) {
    errs() << message << "\n";
    return 1;
  }
  if (emitBytecode) {
    if (failed(writeBytecodeToFile(*linked, output->os())))
      return 1;
  } else {
    linked->print(output->os());
    output->os() << "\n";
  }
  output->keep();
  return 0;
}

//===- om-eval.cpp - Object model evaluator driver ------------------------===//
//
// Evaluates one class of an object model and writes the object graph as JSON
// or Graphviz DOT.
//
//===----------------------------------------------------------------------===//

#include "mlir/IR/AsmState.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Verifier.h"
#include "mlir/Parser/Parser.h"
#include "mlir/Support/FileUtilities.h"
#include "mlir/Support/Timing.h"
#include "mlir/Support/ToolUtilities.h"
#include "om/Evaluator.h"
#include "om/InitAllDialects.h"
#include "om/Loader.h"
#include "llvm/ADT/ScopeExit.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/InitLLVM.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/ToolOutputFile.h"
#include "llvm/Support/WithColor.h"

using namespace mlir;
namespace ev = tessark::om::evaluator;
namespace cl = llvm::cl;

static cl::OptionCategory category("om-eval options");

static cl::opt<std::string> inputFilename(cl::Positional,
                                          cl::desc("<input file>"),
                                          cl::init("-"), cl::cat(category));
static cl::opt<std::string> outputFilename("o", cl::desc("Output file"),
                                           cl::value_desc("filename"),
                                           cl::init("-"), cl::cat(category));
static cl::opt<std::string> className("class",
                                      cl::desc("The class to instantiate"),
                                      cl::value_desc("name"),
                                      cl::cat(category));
static cl::list<std::string>
    params("param", cl::desc("An actual parameter, read by its type"),
           cl::value_desc("name=value"), cl::cat(category));
static cl::opt<std::string>
    paramsFile("params", cl::desc("Actual parameters as a JSON object"),
               cl::value_desc("file.json"), cl::cat(category));
static cl::opt<std::string>
    fieldPath("field", cl::desc("Print only this field, such as a.b.c"),
              cl::value_desc("path"), cl::cat(category));
static cl::opt<bool>
    allowUnknown("allow-unknown",
                 cl::desc("Make parameters that are not given unknown values"),
                 cl::cat(category));
static cl::opt<bool>
    listClasses("list-classes",
                cl::desc("Print the classes with their parameters and fields"),
                cl::cat(category));
enum class Format { JSON, DOT };
static cl::opt<Format>
    format("format", cl::desc("Output format"), cl::init(Format::JSON),
           cl::values(clEnumValN(Format::JSON, "json", "JSON (default)"),
                      clEnumValN(Format::DOT, "dot", "Graphviz DOT")),
           cl::cat(category));
static cl::opt<unsigned> maxDepth("max-depth",
                                  cl::desc("The most nested instantiations"),
                                  cl::init(ev::EvaluatorOptions().maxDepth),
                                  cl::cat(category));
static cl::opt<uint64_t> maxIntegerBits(
    "max-integer-bits", cl::desc("The widest integer a value may have"),
    cl::init(ev::EvaluatorOptions().maxIntegerBits), cl::cat(category));
static cl::opt<uint64_t> maxStringBytes(
    "max-string-bytes", cl::desc("The longest string a value may have"),
    cl::init(ev::EvaluatorOptions().maxStringBytes), cl::cat(category));
static cl::opt<uint64_t> maxTotalBytes(
    "max-total-bytes", cl::desc("The most bytes the values may take"),
    cl::init(ev::EvaluatorOptions().maxTotalBytes), cl::cat(category));

static cl::opt<unsigned> indent("indent",
                                cl::desc("JSON spaces per level (0: one line)"),
                                cl::init(2), cl::cat(category));
static cl::opt<bool> splitInputFile(
    "split-input-file",
    cl::desc("Evaluate each chunk of the input separated by '// -----'"),
    cl::cat(category));
static cl::opt<bool> verifyDiagnostics(
    "verify-diagnostics",
    cl::desc("Check the diagnostics against expected-* comments"),
    cl::cat(category));

static cl::opt<bool>
    lazyLoading("lazy-loading",
                cl::desc("Read from bytecode only what the class can reach"),
                cl::init(true), cl::cat(category));

static LogicalResult fail(const llvm::Twine &message) {
  llvm::WithColor::error(llvm::errs(), "om-eval") << message << '\n';
  return failure();
}

static LogicalResult run(MLIRContext &context,
                         const std::shared_ptr<llvm::SourceMgr> &sourceMgr,
                         llvm::raw_ostream &os, TimingScope &timing,
                         OwningOpRef<ModuleOp> &owned) {
  TimingScope parseTiming = timing.nest("Parser");
  // Evaluating one class from bytecode reads only what that class reaches.
  std::unique_ptr<tessark::om::LazyModule> lazy;
  ModuleOp module;
  if (lazyLoading && !listClasses && !className.empty() &&
      tessark::om::isBytecode(
          sourceMgr->getMemoryBuffer(sourceMgr->getMainFileID())
              ->getBuffer())) {
    lazy = tessark::om::LazyModule::open(sourceMgr, &context);
    if (!lazy || failed(lazy->loadClosure(className)))
      return failure();
    module = lazy->getModule();
  } else {
    tessark::om::LoaderOptions loaderOptions;
    loaderOptions.timing = &parseTiming;
    owned = tessark::om::loadModule(sourceMgr, &context, loaderOptions);
    if (!owned)
      return failure();
    module = *owned;
  }
  parseTiming.stop();
  // Evaluation is serial: the uniquer need not lock any more.
  context.disableMultithreading();

  ev::EvaluatorOptions options;
  options.maxDepth = maxDepth;
  options.maxIntegerBits = maxIntegerBits;
  options.maxStringBytes = maxStringBytes;
  options.maxTotalBytes = maxTotalBytes;
  ev::Evaluator evaluator(module, options);

  std::string errorMessage;
  if (listClasses) {
    ev::writeClassesJSON(os, evaluator.getClasses());
    return success();
  }
  if (className.empty())
    return fail("no class given: use --class=NAME or --list-classes");

  // Errors about the request are reported at the class, or at the module
  // when there is no such class.
  auto failAt = [&](const llvm::Twine &message) {
    tessark::om::ClassLike cls = evaluator.lookupClass(className);
    return emitError(cls ? cls.getLoc() : module.getLoc()) << message;
  };

  std::vector<std::pair<std::string, std::string>> textParams;
  for (const std::string &param : params) {
    auto [name, value] = llvm::StringRef(param).split('=');
    if (name.size() == param.size())
      return fail("--param '" + param + "' is not of the form NAME=VALUE");
    textParams.emplace_back(name.str(), value.str());
  }
  std::string json;
  if (!paramsFile.empty()) {
    std::unique_ptr<llvm::MemoryBuffer> buffer =
        openInputFile(paramsFile, &errorMessage);
    if (!buffer)
      return fail(errorMessage);
    json = buffer->getBuffer().str();
    if (llvm::StringRef(json).trim().empty())
      json = "{}";
  }
  auto actuals = ev::readActualParams(evaluator, className, textParams, json,
                                      allowUnknown);
  if (!actuals)
    return failAt(llvm::toString(actuals.takeError()));

  TimingScope evaluateTiming = timing.nest("Evaluate");
  FailureOr<std::shared_ptr<ev::ObjectValue>> object =
      evaluator.instantiate(className, *actuals);
  if (failed(object))
    return failure();
  evaluateTiming.stop();
  TimingScope outputTiming = timing.nest("Output");

  llvm::Expected<const ev::ValueNode *> value =
      ev::lookupPath(**object, fieldPath);
  if (!value)
    return failAt(llvm::toString(value.takeError()));
  if (format == Format::DOT) {
    auto *root = dyn_cast<ev::ObjectValue>(*value);
    if (!root)
      return failAt("--format=dot needs an object, but the value has type " +
                    (*value)->getType());
    if (auto error = ev::writeDOT(os, *root))
      return fail(llvm::toString(std::move(error)));
    return success();
  }
  ev::JSONWriterOptions jsonOptions;
  jsonOptions.indent = indent;
  if (auto error = ev::writeJSON(os, **value, jsonOptions))
    return fail(llvm::toString(std::move(error)));
  return success();
}

/// What is kept alive until the process ends: tearing a large module and its
/// context down costs as much as evaluating it, and the system frees it
/// faster. Reachable from here, it is no leak to a leak checker.
static std::vector<void *> *keptUntilExit = new std::vector<void *>();

static LogicalResult processBuffer(const DialectRegistry &registry,
                                   std::unique_ptr<llvm::MemoryBuffer> buffer,
                                   llvm::raw_ostream &os, TimingScope &timing,
                                   bool keepAlive) {
  auto context = std::make_unique<MLIRContext>(registry);
  context->loadAllAvailableDialects();
  auto sourceMgr = std::make_shared<llvm::SourceMgr>();
  sourceMgr->AddNewSourceBuffer(std::move(buffer), llvm::SMLoc());
  context->printOpOnDiagnostic(false);
  OwningOpRef<ModuleOp> module;
  auto keep = llvm::make_scope_exit([&] {
    if (!keepAlive)
      return;
    keptUntilExit->push_back(module.release().getOperation());
    keptUntilExit->push_back(context.release());
  });
  if (!verifyDiagnostics) {
    SourceMgrDiagnosticHandler handler(*sourceMgr, context.get());
    return run(*context, sourceMgr, os, timing, module);
  }
  SourceMgrDiagnosticVerifierHandler handler(*sourceMgr, context.get());
  (void)run(*context, sourceMgr, os, timing, module);
  return handler.verify();
}

int main(int argc, char **argv) {
  llvm::InitLLVM init(argc, argv);
  cl::AddExtraVersionPrinter([](llvm::raw_ostream &os) {
    os << "TessarkOM version " << TESSARK_VERSION << '\n';
  });
  registerMLIRContextCLOptions();
  registerDefaultTimingManagerCLOptions();
  cl::HideUnrelatedOptions(category);
  cl::ParseCommandLineOptions(argc, argv, "Object model evaluator\n");

  DialectRegistry registry;
  tessark::registerAllDialects(registry);

  std::string errorMessage;
  std::unique_ptr<llvm::MemoryBuffer> input =
      openInputFile(inputFilename, &errorMessage);
  if (!input)
    return failed(fail(errorMessage)) ? 1 : 0;
  std::unique_ptr<llvm::ToolOutputFile> output =
      openOutputFile(outputFilename, &errorMessage);
  if (!output)
    return failed(fail(errorMessage)) ? 1 : 0;

  // --mlir-timing reports the phases.
  DefaultTimingManager timingManager;
  applyDefaultTimingManagerCLOptions(timingManager);
  TimingScope timing = timingManager.getRootScope();
  auto chunk = [&](std::unique_ptr<llvm::MemoryBuffer> buffer,
                   llvm::raw_ostream &os) {
    return processBuffer(registry, std::move(buffer), os, timing,
                         /*keepAlive=*/!splitInputFile);
  };
  LogicalResult result = splitAndProcessBuffer(
      std::move(input), chunk, output->os(),
      splitInputFile ? kDefaultSplitMarker : "", kDefaultSplitMarker);
  if (failed(result))
    return 1;
  output->keep();
  return 0;
}

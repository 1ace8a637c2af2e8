//===- EvalMain.cpp - The om-eval driver ----------------------------------===//

#include "om/Tools/EvalMain.h"
#include "SweepRun.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Support/FileUtilities.h"
#include "mlir/Support/Timing.h"
#include "mlir/Support/ToolUtilities.h"
#include "om/Diagnostics.h"
#include "om/Evaluator/Parameters.h"
#include "om/Evaluator/Schema.h"
#include "om/Evaluator/Writers.h"
#include "om/Loader.h"
#include "llvm/ADT/ScopeExit.h"
#include "llvm/Support/BuryPointer.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/ManagedStatic.h"
#include "llvm/Support/Signals.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/ToolOutputFile.h"
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>
#define OM_EVAL_HEAP_PREFAULT 1
#endif

using namespace mlir;
using namespace tessark::om;
using namespace tessark::om::evaluator;
namespace cl = llvm::cl;

//===----------------------------------------------------------------------===//
// Command line
//===----------------------------------------------------------------------===//

namespace {

struct EvalCLOptions {
  cl::OptionCategory category{"om-eval options"};
  cl::opt<std::string> inputFilename{cl::Positional, cl::desc("<input file>"),
                                     cl::init("-"), cl::cat(category)};
  cl::opt<std::string> outputFilename{"o", cl::desc("Output file"),
                                      cl::value_desc("filename"), cl::init("-"),
                                      cl::cat(category)};
  cl::opt<std::string> className{"class", cl::desc("The class to instantiate"),
                                 cl::value_desc("name"), cl::cat(category)};
  cl::list<std::string> params{
      "param", cl::desc("An actual parameter, read by its type"),
      cl::value_desc("name=value"), cl::cat(category)};
  cl::opt<std::string> paramsFile{
      "params", cl::desc("Actual parameters as a JSON object"),
      cl::value_desc("file.json"), cl::cat(category)};
  cl::opt<std::string> fieldPath{
      "field",
      cl::desc("Print only this field, such as cpu1.l1 or memory_map[1][0]"),
      cl::value_desc("path"), cl::cat(category)};
  cl::opt<bool> allowUnknown{
      "allow-unknown",
      cl::desc("Make parameters that are not given unknown values"),
      cl::cat(category)};
  cl::opt<bool> listClasses{
      "list-classes",
      cl::desc("Print the classes with their parameters and fields"),
      cl::cat(category)};
  cl::opt<bool> schema{
      "schema", cl::desc("Print a JSON Schema of the evaluations of the class"),
      cl::cat(category)};
  cl::opt<EvalConfig::Format> format{
      "format", cl::desc("Output format"), cl::init(EvalConfig::Format::JSON),
      cl::values(clEnumValN(EvalConfig::Format::JSON, "json", "JSON (default)"),
                 clEnumValN(EvalConfig::Format::DOT, "dot", "Graphviz DOT"),
                 clEnumValN(EvalConfig::Format::HTML, "html",
                            "An interactive HTML page")),
      cl::cat(category)};
  cl::opt<unsigned> maxDepth{
      "max-depth", cl::desc("The most nested instantiations"),
      cl::init(EvaluatorOptions().maxDepth), cl::cat(category)};
  cl::opt<uint64_t> maxIntegerBits{
      "max-integer-bits", cl::desc("The widest integer a value may have"),
      cl::init(EvaluatorOptions().maxIntegerBits), cl::cat(category)};
  cl::opt<uint64_t> maxStringBytes{
      "max-string-bytes", cl::desc("The longest string a value may have"),
      cl::init(EvaluatorOptions().maxStringBytes), cl::cat(category)};
  cl::opt<uint64_t> maxListElements{
      "max-list-elements", cl::desc("The most elements a list may have"),
      cl::init(EvaluatorOptions().maxListElements), cl::cat(category)};
  cl::opt<uint64_t> maxTotalBytes{
      "max-total-bytes", cl::desc("The most bytes the values may take"),
      cl::init(EvaluatorOptions().maxTotalBytes), cl::cat(category)};
  cl::opt<unsigned> indent{"indent",
                           cl::desc("JSON spaces per level (0: one line)"),
                           cl::init(2), cl::cat(category)};
  cl::opt<uint64_t> maxOutputBytes{
      "max-output-bytes", cl::desc("The most bytes of output to write"),
      cl::init(kDefaultMaxOutputBytes), cl::cat(category)};
  cl::opt<bool> splitInputFile{
      "split-input-file",
      cl::desc("Evaluate each chunk of the input separated by '// -----'"),
      cl::cat(category)};
  cl::opt<bool> verifyDiagnostics{
      "verify-diagnostics",
      cl::desc("Check the diagnostics against expected-* comments"),
      cl::cat(category)};
  cl::opt<std::string> sweepFile{
      "sweep",
      cl::desc("Evaluate once per line of parameter sets (JSON Lines)"),
      cl::value_desc("file.jsonl"), cl::cat(category)};
  cl::opt<bool> lazyLoading{
      "lazy-loading",
      cl::desc("Read from bytecode only what the class can reach"),
      cl::init(true), cl::cat(category)};
};

} // namespace

static llvm::ManagedStatic<EvalCLOptions> clOptions;

void EvalConfig::registerCLOptions() { *clOptions; }

EvalConfig EvalConfig::createFromCLOptions() {
  EvalConfig config;
  config.className = clOptions->className;
  config.params = clOptions->params;
  config.paramsFile = clOptions->paramsFile;
  config.fieldPath = clOptions->fieldPath;
  config.allowUnknown = clOptions->allowUnknown;
  config.listClasses = clOptions->listClasses;
  config.schema = clOptions->schema;
  config.format = clOptions->format;
  config.indent = clOptions->indent;
  config.evaluatorOptions.maxDepth = clOptions->maxDepth;
  config.evaluatorOptions.maxIntegerBits = clOptions->maxIntegerBits;
  config.evaluatorOptions.maxStringBytes = clOptions->maxStringBytes;
  config.evaluatorOptions.maxListElements = clOptions->maxListElements;
  config.maxOutputBytes = clOptions->maxOutputBytes;
  config.evaluatorOptions.maxTotalBytes = clOptions->maxTotalBytes;
  config.splitInputFile = clOptions->splitInputFile;
  config.verifyDiagnostics = clOptions->verifyDiagnostics;
  config.lazyLoading = clOptions->lazyLoading;
  config.sweepFile = clOptions->sweepFile;
  return config;
}

//===----------------------------------------------------------------------===//
// Ctrl-C
//===----------------------------------------------------------------------===//

// In the tool, Ctrl-C during an evaluation asks it to stop at its next
// cancellation check, so that it ends with an error rather than silently;
// the tool then ends by the signal. Elsewhere, and on a second Ctrl-C, the
// signal ends the process at once, as without a handler.
static std::atomic<bool> evaluating{false};
static std::atomic<bool> interrupted{false};

/// Called by LLVM's signal handler, which has removed the files to remove
/// and restored the default actions.
static void onInterrupt() {
  if (!evaluating) {
    std::raise(SIGINT);
    return;
  }
  interrupted = true;
}

//===----------------------------------------------------------------------===//
// Page faults
//===----------------------------------------------------------------------===//

namespace {

/// Takes the page faults of the main thread's heap on a thread of its own.
/// The first touch of each 4 KiB page costs a fault, about a fifth of the
/// serial evaluation of a large model. glibc grows the main thread's heap by
/// moving the program break, here `kHeapStep` beyond what it needs at a
/// time, and takes blocks of up to `kLargeBlock` from it rather than from
/// mappings of their own (which would be faulted in anew each time); the
/// thread populates the new pages as soon as they are mapped, ahead of the
/// allocations that use them, so the heap holds at most one step more than
/// it would. Populating leaves the contents as they are (zero); a kernel
/// without MADV_POPULATE_WRITE ends the thread.
class HeapPrefault {
public:
  /// A heap that grows by less than this gains less than the thread costs.
  static constexpr size_t kMinInputBytes = 8 << 20;
  static constexpr size_t kHeapStep = 8 << 20;
  /// glibc's largest threshold for blocks of their own.
  static constexpr size_t kLargeBlock = 32 << 20;

  explicit HeapPrefault(size_t inputBytes);
  ~HeapPrefault();

private:
  void run();

  std::thread thread;
  std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
};

} // namespace

#ifdef OM_EVAL_HEAP_PREFAULT
HeapPrefault::HeapPrefault(size_t inputBytes) {
  if (inputBytes < kMinInputBytes || mallopt(M_TOP_PAD, kHeapStep) != 1 ||
      mallopt(M_MMAP_THRESHOLD, kLargeBlock) != 1)
    return;
  // Signals stay with the threads that handle them.
  sigset_t all, saved;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &saved);
  thread = std::thread([this] { run(); });
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

void HeapPrefault::run() {
  const uintptr_t page = sysconf(_SC_PAGESIZE);
  // The page of the break holds memory in use already.
  uintptr_t done = reinterpret_cast<uintptr_t>(sbrk(0)) & ~(page - 1);
  std::unique_lock<std::mutex> lock(mutex);
  while (!stopping) {
    uintptr_t brk = reinterpret_cast<uintptr_t>(sbrk(0));
    if (brk <= done) {
      done = std::min(done, brk & ~(page - 1));
      wake.wait_for(lock, std::chrono::microseconds(500));
      continue;
    }
    lock.unlock();
    // ENOMEM: the heap shrank meanwhile; the next round starts below.
    if (madvise(reinterpret_cast<void *>(done), brk - done,
                MADV_POPULATE_WRITE) != 0 &&
        errno != ENOMEM)
      return;
    done = brk;
    lock.lock();
  }
}

HeapPrefault::~HeapPrefault() {
  if (!thread.joinable())
    return;
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
  }
  wake.notify_one();
  thread.join();
}
#else
HeapPrefault::HeapPrefault(size_t) {}
void HeapPrefault::run() {}
HeapPrefault::~HeapPrefault() = default;
#endif

//===----------------------------------------------------------------------===//
// One input
//===----------------------------------------------------------------------===//

namespace {

/// Evaluates one module as the config asks. Errors about the request (a
/// class, parameter or field that does not exist) are reported at the file;
/// errors about the model where they are in it.
class EvalRun {
public:
  EvalRun(ModuleOp module, Location fileLoc, const EvalConfig &config,
          TimingScope &timing, unsigned threads)
      : module(module), fileLoc(fileLoc), config(config), timing(timing),
        threads(threads), evaluator(module, evaluatorOptions(config)) {}

  LogicalResult run(llvm::raw_ostream &os);

private:
  /// The page shows where each object was created.
  static EvaluatorOptions evaluatorOptions(const EvalConfig &config) {
    EvaluatorOptions options = config.evaluatorOptions;
    options.recordOrigins |= config.format == EvalConfig::Format::HTML;
    return options;
  }
  ClassLike resolveClass();
  FailureOr<ActualParameters> readParams(ClassLike cls);
  LogicalResult write(llvm::raw_ostream &os, const ObjectValue &object);

  ModuleOp module;
  Location fileLoc;
  const EvalConfig &config;
  TimingScope &timing;
  /// The threads that the output may be written on.
  unsigned threads;
  Evaluator evaluator;
};

} // namespace

ClassLike EvalRun::resolveClass() {
  if (config.className.empty()) {
    emitError(fileLoc) << "no class given: use --class=NAME or --list-classes";
    return {};
  }
  return evaluator.lookupClass(config.className, fileLoc);
}

FailureOr<ActualParameters> EvalRun::readParams(ClassLike cls) {
  // --param entries first, so that they replace params-file entries unread.
  FormalParameters formals(cls);
  ParameterBuilder builder(formals, config.evaluatorOptions, fileLoc);
  for (const std::string &param : config.params) {
    auto [name, value] = StringRef(param).split('=');
    if (name.size() == param.size())
      return emitError(fileLoc)
             << "--param '" << param << "' is not of the form NAME=VALUE";
    if (failed(builder.setText(name, value)))
      return failure();
  }
  if (!config.paramsFile.empty()) {
    llvm::ErrorOr<std::unique_ptr<llvm::MemoryBuffer>> buffer =
        llvm::MemoryBuffer::getFileOrSTDIN(config.paramsFile);
    if (!buffer)
      return emitError(
                 tessark::getFileLoc(fileLoc->getContext(), config.paramsFile))
             << "cannot read the parameters: " << buffer.getError().message();
    if (failed(builder.readJSON((*buffer)->getBuffer(), config.paramsFile)))
      return failure();
  }
  return builder.finish(config.allowUnknown);
}

/// The object path of a --field selection: `Chip.cores[1].l1` for
/// --field=cores.1.l1.
static std::string objectPath(StringRef root, StringRef field) {
  std::string path = root.str();
  if (field.empty())
    return path;
  llvm::SmallVector<StringRef> segments;
  field.split(segments, '.');
  for (StringRef segment : segments) {
    unsigned index;
    if (!segment.getAsInteger(10, index))
      path += "[" + segment.str() + "]";
    else
      path += "." + segment.str();
  }
  return path;
}

/// A --field selection in the dotted form `lookupPath` takes: `a.b.0.c`
/// stays, and the notation of object paths, `a.b[0].c`, becomes it.
static FailureOr<std::string> dottedField(StringRef field) {
  std::string dotted;
  while (!field.empty()) {
    size_t cut = field.find_first_of(".[");
    dotted += field.take_front(cut);
    field = field.drop_front(std::min(cut, field.size()));
    if (field.consume_front(".")) {
      dotted += '.';
      continue;
    }
    if (!field.consume_front("["))
      break;
    size_t close = field.find(']');
    StringRef index = field.take_front(close);
    if (close == StringRef::npos || index.empty() ||
        index.find_first_not_of("0123456789") != StringRef::npos)
      return failure();
    // `a[0]` and `a[0][1]`; a name after an index follows a `.`.
    if (!dotted.empty() && dotted.back() != '.')
      dotted += '.';
    dotted += index;
    field = field.drop_front(close + 1);
    if (!field.empty() && field.front() != '.' && field.front() != '[')
      return failure();
  }
  return dotted;
}

LogicalResult EvalRun::write(llvm::raw_ostream &os, const ObjectValue &object) {
  FailureOr<std::string> field = dottedField(config.fieldPath);
  if (failed(field))
    return emitError(fileLoc)
           << "--field '" << config.fieldPath
           << "': expected field names and list indices, such as "
              "memory_map[1][0] or cpu1.l1.ways";
  llvm::Expected<const ValueNode *> value = lookupPath(object, *field);
  if (!value)
    return emitError(fileLoc) << llvm::toString(value.takeError());
  if (config.format == EvalConfig::Format::DOT) {
    auto *root = dyn_cast<ObjectValue>(*value);
    if (!root)
      return emitError(fileLoc)
             << "--format=dot needs an object, but the value has type "
             << (*value)->getType()->getName();
    DOTWriterOptions dotOptions;
    dotOptions.maxOutputBytes = config.maxOutputBytes;
    if (auto error = writeDOT(os, *root, dotOptions))
      return emitError(fileLoc)
             << llvm::toString(std::move(error)) << " (--max-output-bytes)";
    return success();
  }
  if (config.format == EvalConfig::Format::HTML) {
    HTMLWriterOptions htmlOptions;
    htmlOptions.rootName = objectPath(config.className, *field);
    htmlOptions.maxOutputBytes = config.maxOutputBytes;
    if (auto error = writeHTML(os, **value, htmlOptions))
      return emitError(fileLoc)
             << llvm::toString(std::move(error)) << " (--max-output-bytes)";
    return success();
  }
  JSONWriterOptions jsonOptions;
  jsonOptions.indent = config.indent;
  jsonOptions.maxOutputBytes = config.maxOutputBytes;
  jsonOptions.threads = threads;
  if (auto error = writeJSON(os, **value, jsonOptions))
    return emitError(fileLoc)
           << llvm::toString(std::move(error)) << " (--max-output-bytes)";
  return success();
}

LogicalResult EvalRun::run(llvm::raw_ostream &os) {
  if (config.listClasses) {
    if (auto error = writeClassesJSON(os, evaluator.getClasses(), config.indent,
                                      config.maxOutputBytes))
      return emitError(fileLoc)
             << llvm::toString(std::move(error)) << " (--max-output-bytes)";
    return success();
  }
  ClassLike cls = resolveClass();
  if (!cls)
    return failure();
  if (config.schema) {
    SchemaWriterOptions schemaOptions;
    schemaOptions.indent = config.indent;
    schemaOptions.maxOutputBytes = config.maxOutputBytes;
    if (auto error = writeEvaluationSchema(os, module, cls, schemaOptions))
      return emitError(fileLoc)
             << llvm::toString(std::move(error)) << " (--max-output-bytes)";
    return success();
  }
  if (!config.sweepFile.empty()) {
    evaluating = true;
    LogicalResult swept = runSweep(os, module, cls, fileLoc, config);
    evaluating = false;
    return swept;
  }
  auto actuals = readParams(cls);
  if (failed(actuals))
    return failure();

  TimingScope evaluateTiming = timing.nest("Evaluate");
  evaluating = true;
  FailureOr<std::shared_ptr<ObjectValue>> object =
      evaluator.instantiate(cls, actuals->values, actuals->bytes);
  evaluating = false;
  if (failed(object))
    return failure();
  evaluateTiming.stop();
  TimingScope outputTiming = timing.nest("Output");
  LogicalResult written = write(os, **object);
  if (config.keepAtExit)
    llvm::BuryPointer(new std::shared_ptr<ObjectValue>(std::move(*object)));
  return written;
}

/// Parses one buffer, reporting through the handlers of `context`, and
/// evaluates it. Large text is parsed on the context's threads; evaluating
/// one class from bytecode reads only what that class reaches.
static LogicalResult
parseAndRun(MLIRContext &context,
            const std::shared_ptr<llvm::SourceMgr> &sourceMgr,
            llvm::raw_ostream &os, const EvalConfig &config,
            TimingScope &timing, OwningOpRef<ModuleOp> &owned) {
  TimingScope parseTiming = timing.nest("Parser");
  std::unique_ptr<LazyModule> lazy;
  ModuleOp module;
  StringRef buffer =
      sourceMgr->getMemoryBuffer(sourceMgr->getMainFileID())->getBuffer();
  if (config.lazyLoading && !config.listClasses && !config.className.empty() &&
      isBytecode(buffer)) {
    lazy = LazyModule::open(sourceMgr, &context);
    if (!lazy || failed(lazy->loadClosure(config.className)))
      return failure();
    module = lazy->getModule();
  } else {
    LoaderOptions loaderOptions;
    loaderOptions.timing = &parseTiming;
    owned = loadModule(sourceMgr, &context, loaderOptions);
    if (!owned)
      return failure();
    module = *owned;
  }
  parseTiming.stop();
  // One evaluation is serial: the uniquer need not lock any more. A sweep
  // runs its evaluations on the context's threads; the JSON of one
  // evaluation may be written on as many.
  unsigned threads =
      context.isMultithreadingEnabled() ? context.getNumThreads() : 1;
  if (config.sweepFile.empty())
    context.disableMultithreading();
  StringRef filename = sourceMgr->getMemoryBuffer(sourceMgr->getMainFileID())
                           ->getBufferIdentifier();
  Location fileLoc = tessark::getFileLoc(&context, filename);
  return EvalRun(module, fileLoc, config, timing, threads).run(os);
}

static LogicalResult processBuffer(const DialectRegistry &registry,
                                   std::unique_ptr<llvm::MemoryBuffer> buffer,
                                   llvm::raw_ostream &os,
                                   const EvalConfig &config,
                                   TimingScope &timing) {
  auto context = std::make_unique<MLIRContext>(registry);
  context->loadAllAvailableDialects();
  auto sourceMgr = std::make_shared<llvm::SourceMgr>();
  sourceMgr->AddNewSourceBuffer(std::move(buffer), llvm::SMLoc());
  context->printOpOnDiagnostic(false);
  OwningOpRef<ModuleOp> module;
  // Freeing a large module and its context costs about as much as
  // evaluating it; a tool about to exit leaves that to the system.
  llvm::scope_exit keep([&] {
    if (!config.keepAtExit)
      return;
    if (module)
      llvm::BuryPointer(module.release().getOperation());
    llvm::BuryPointer(std::move(context));
  });
  if (!config.verifyDiagnostics) {
    tessark::ToolDiagnosticHandler handler(*sourceMgr, context.get());
    return parseAndRun(*context, sourceMgr, os, config, timing, module);
  }
  SourceMgrDiagnosticVerifierHandler handler(*sourceMgr, context.get());
  (void)parseAndRun(*context, sourceMgr, os, config, timing, module);
  return handler.verify();
}

LogicalResult tessark::om::evaluator::evalMain(
    llvm::raw_ostream &os, std::unique_ptr<llvm::MemoryBuffer> input,
    const DialectRegistry &registry, const EvalConfig &config) {
  // --mlir-timing reports the phases.
  DefaultTimingManager timingManager;
  applyDefaultTimingManagerCLOptions(timingManager);
  TimingScope timing = timingManager.getRootScope();
  auto chunk = [&](std::unique_ptr<llvm::MemoryBuffer> buffer,
                   llvm::raw_ostream &out) {
    return processBuffer(registry, std::move(buffer), out, config, timing);
  };
  return splitAndProcessBuffer(std::move(input), chunk, os,
                               config.splitInputFile ? kDefaultSplitMarker : "",
                               kDefaultSplitMarker);
}

LogicalResult
tessark::om::evaluator::evalMain(int argc, char **argv,
                                 const DialectRegistry &registry) {
  EvalConfig::registerCLOptions();
  // --mlir-timing reports the phases, --mlir-disable-threading parses and
  // writes serially. The tool hides LLVM's own options before this registers
  // any (tessark::hideLLVMOptions).
  registerMLIRContextCLOptions();
  registerDefaultTimingManagerCLOptions();
  cl::ParseCommandLineOptions(argc, argv, "Object model evaluator\n");
  EvalConfig config = EvalConfig::createFromCLOptions();
  config.keepAtExit = !config.splitInputFile;
  config.evaluatorOptions.cancelRequested = [] { return interrupted.load(); };
  llvm::sys::SetInterruptFunction(onInterrupt);

  std::string message;
  std::unique_ptr<llvm::MemoryBuffer> input =
      openInputFile(clOptions->inputFilename, &message);
  if (!input) {
    llvm::errs() << message << "\n";
    return failure();
  }
  HeapPrefault prefault(input->getBufferSize());
  std::unique_ptr<llvm::ToolOutputFile> output =
      openOutputFile(clOptions->outputFilename, &message);
  if (!output) {
    llvm::errs() << message << "\n";
    return failure();
  }
  LogicalResult result =
      evalMain(output->os(), std::move(input), registry, config);
  if (interrupted) {
    llvm::errs().flush();
    std::raise(SIGINT);
  }
  // A sweep whose lines ran keeps its output, failed lines and all.
  if (failed(result) && !(!config.sweepFile.empty() && output->os().tell()))
    return failure();
  output->keep();
  return result;
}

//===- om-diff.cpp - Differences between two object model evaluations ----===//
//
// Each side is a model, evaluated as om-eval evaluates it, or a stored
// evaluation (om-eval's JSON). Writes one line per difference, named by
// object path; exits as diff(1) does: 0 equal, 1 different, 2 trouble.
//
//===----------------------------------------------------------------------===//

#include "ToolOptions.h"
#include "ToolVersion.h"
#include "mlir/Support/FileUtilities.h"
#include "om/Diff.h"
#include "om/Evaluator/Writers.h"
#include "om/Tools/EvalMain.h"
#include "om/InitAllDialects.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/InitLLVM.h"
#include "llvm/Support/ManagedStatic.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/Process.h"
#include "llvm/Support/ToolOutputFile.h"
#include "llvm/Support/thread.h"

using namespace llvm;
using namespace tessark::om;

namespace {

// Reduces two inputs to JSON evaluations, compares them and writes the changes as text, JSON or an
// HTML page. The command line is parsed into the shared `options`, which are copied once into a
// `DiffConfig` that the later steps read. `diffMain` sends each side through `readSide`, which
// returns stored JSON as it is and evaluates a model, so the comparison gets the same kind of text
// from both. Options must be registered before parsing and copied after it. Status 1 already means
// a difference, so failures return 2.
enum class Format { Text, JSON, HTML };
enum class ColorMode { Auto, Always, Never };

/// What om-diff is asked to do.
struct DiffConfig {
  // The name `-` stands for standard input or standard output.
  std::string oldFile, newFile, outputFile = "-";
  std::string className;
  /// `NAME=VALUE` parameters and a params file for each side.
  std::vector<std::string> oldParams, newParams;
  std::string oldParamsFile, newParamsFile;
  bool allowUnknown = false;
  Format format = Format::Text;
  ColorMode color = ColorMode::Auto;
  unsigned indent = 2;
  // Takes the text writer's own default, as the command-line option does, so that the two cannot
  // drift apart.
  unsigned maxValueBytes = diff::TextWriterOptions().maxValueBytes;

  // Has to run before the command line is parsed, and `createFromCLOptions` after it.
  static void registerCLOptions();
  static DiffConfig createFromCLOptions();
};

// Constructing this object registers the options with LLVM's parser. `category` comes first
// because members are initialized in declaration order and the options refer to it.
struct Options {
  cl::OptionCategory category{"om-diff options"};
  cl::opt<std::string> oldFile{cl::Positional, cl::Required,
                               cl::desc("<old model or evaluation>"),
                               cl::cat(category)};
  cl::opt<std::string> newFile{cl::Positional, cl::Required,
                               cl::desc("<new model or evaluation>"),
                               cl::cat(category)};
  cl::opt<std::string> output{"o", cl::desc("Output file"),
                              cl::value_desc("filename"), cl::init("-"),
                              cl::cat(category)};
  cl::opt<std::string> className{
      "class", cl::desc("The class to instantiate on a model's side"),
      cl::value_desc("name"), cl::cat(category)};
  cl::list<std::string> params{
      "param", cl::desc("An actual parameter of both sides"),
      cl::value_desc("name=value"), cl::cat(category)};
  cl::opt<std::string> paramsFile{
      "params", cl::desc("Actual parameters of both sides as a JSON object"),
      cl::value_desc("file.json"), cl::cat(category)};
  cl::list<std::string> oldParams{
      "old-param", cl::desc("An actual parameter of the old side"),
      cl::value_desc("name=value"), cl::cat(category)};
  cl::opt<std::string> oldParamsFile{
      "old-params", cl::desc("Actual parameters of the old side"),
      cl::value_desc("file.json"), cl::cat(category)};
  cl::list<std::string> newParams{
      "new-param", cl::desc("An actual parameter of the new side"),
      cl::value_desc("name=value"), cl::cat(category)};
  cl::opt<std::string> newParamsFile{
      "new-params", cl::desc("Actual parameters of the new side"),
      cl::value_desc("file.json"), cl::cat(category)};
  cl::opt<bool> allowUnknown{
      "allow-unknown",
      cl::desc("Make parameters that are not given unknown values"),
      cl::cat(category)};
  cl::opt<Format> format{
      "format", cl::desc("Output format"), cl::init(Format::Text),
      cl::values(clEnumValN(Format::Text, "text", "One line per change"),
                 clEnumValN(Format::JSON, "json", "A JSON array of changes"),
                 clEnumValN(Format::HTML, "html",
                            "The new evaluation's page, changes marked")),
      cl::cat(category)};
  cl::opt<ColorMode> color{
      "color", cl::desc("Colour the text form"), cl::init(ColorMode::Auto),
      cl::values(clEnumValN(ColorMode::Auto, "auto", "On a terminal"),
                 clEnumValN(ColorMode::Always, "always", "Always"),
                 clEnumValN(ColorMode::Never, "never", "Never")),
      cl::cat(category)};
  cl::opt<unsigned> indent{"indent",
                           cl::desc("JSON spaces per level (0: one line)"),
                           cl::init(2), cl::cat(category)};
  cl::opt<unsigned> maxValueBytes{
      "max-value-bytes",
      cl::desc("Cut values longer than this in the text form"),
      cl::init(diff::TextWriterOptions().maxValueBytes), cl::cat(category)};
};

// Built on first access, not at program start, which gives `registerCLOptions` the chance to
// remove LLVM's `color` option first.
ManagedStatic<Options> options;

} // namespace

// The order matters: dereferencing `options` constructs the `Options` object, and LLVM treats
// registering a second option under an existing name as a fatal error.
void DiffConfig::registerCLOptions() {
  // LLVM's own --color (true/false) gives way to auto/always/never.
  if (cl::Option *llvmColor = cl::getRegisteredOptions().lookup("color"))
    llvmColor->removeArgument();
  *options;
}

DiffConfig DiffConfig::createFromCLOptions() {
  DiffConfig config;
  config.oldFile = options->oldFile;
  config.newFile = options->newFile;
  config.outputFile = options->output;
  config.className = options->className;
  // Parameters of one side come after those of both and replace them.
  auto merged = [](ArrayRef<std::string> both, ArrayRef<std::string> side) {
    // With `a=1` and `b=2` for both sides and `a=3` for this one, `a=1` is dropped and the result
    // is `b=2`, `a=3`. The name ends at the first `=`, so a value may contain further ones.
    // Repeats within one list are kept in their order.
    std::vector<std::string> result;
    auto name = [](StringRef param) { return param.split('=').first; };
    for (const std::string &param : both)
      if (llvm::none_of(side, [&](StringRef s) { return name(s) == name(param); }))
        result.push_back(param);
    result.insert(result.end(), side.begin(), side.end());
    return result;
  };
  config.oldParams = merged(options->params, options->oldParams);
  config.newParams = merged(options->params, options->newParams);
  // Unlike single parameters, files are not merged: a file for one side replaces the shared file
  // entirely.
  config.oldParamsFile = options->oldParamsFile.empty()
                             ? std::string(options->paramsFile)
                             : std::string(options->oldParamsFile);
  config.newParamsFile = options->newParamsFile.empty()
                             ? std::string(options->paramsFile)
                             : std::string(options->newParamsFile);
  config.allowUnknown = options->allowUnknown;
  config.format = options->format;
  config.color = options->color;
  config.indent = options->indent;
  config.maxValueBytes = options->maxValueBytes;
  return config;
}

/// Whether `buffer` holds a stored evaluation rather than a model: a `.json`
/// file, or text that starts as JSON does and MLIR's file metadata does not.
static bool isStoredEvaluation(StringRef filename, StringRef buffer) {
  // The extension decides alone, whatever the file contains.
  if (filename.ends_with(".json"))
    return true;
  // Standard input and other names are judged by their first characters after white space.
  // `{"class":` counts as an evaluation, `{-#` opens MLIR metadata and so counts as a model, and
  // empty text is a model too.
  StringRef text = buffer.ltrim();
  return text.starts_with("[") ||
         (text.starts_with("{") && !text.starts_with("{-#"));
}

/// The JSON of one side: the file itself, or the model's evaluation.
static std::optional<std::string>
readSide(StringRef filename, ArrayRef<std::string> params,
         StringRef paramsFile, const DiffConfig &config,
         const mlir::DialectRegistry &registry) {
  std::string message;
  std::unique_ptr<MemoryBuffer> buffer = mlir::openInputFile(filename, &message);
  if (!buffer) {
    errs() << message << "\n";
    return std::nullopt;
  }
  // The class and parameters play no part for a stored evaluation, so two stored sides need no
  // `--class`.
  if (isStoredEvaluation(filename, buffer->getBuffer()))
    return buffer->getBuffer().str();
  if (config.className.empty()) {
    errs() << filename << ": error: a model needs --class\n";
    return std::nullopt;
  }
  evaluator::EvalConfig eval;
  eval.className = config.className;
  eval.params.assign(params.begin(), params.end());
  eval.paramsFile = paramsFile.str();
  eval.allowUnknown = config.allowUnknown;
  // This text is an intermediate form; the user's `--indent` applies to the list of changes
  // instead.
  eval.indent = 0;
  // The process exits soon after; freeing the module would cost as much as
  // reading it.
  eval.keepAtExit = true;
  std::string json;
  raw_string_ostream os(json);
  if (mlir::failed(
          evaluator::evalMain(os, std::move(buffer), registry, eval)))
    return std::nullopt;
  return json;
}

/// Reads both sides, compares them and writes the changes: 0 when equal, 1
/// when different, 2 on trouble.
static int diffMain(const DiffConfig &config,
                    const mlir::DialectRegistry &registry) {
  // Both sides are read before either result is tested, so one run reports trouble with both.
  std::optional<std::string> oldJSON =
      readSide(config.oldFile, config.oldParams, config.oldParamsFile, config,
               registry);
  std::optional<std::string> newJSON =
      readSide(config.newFile, config.newParams, config.newParamsFile, config,
               registry);
  if (!oldJSON || !newJSON)
    return 2;
  auto displayName = [](StringRef filename) {
    return filename == "-" ? StringRef("<stdin>") : filename;
  };
  auto oldEval = diff::Evaluation::read(*oldJSON, displayName(config.oldFile));
  auto newEval = diff::Evaluation::read(*newJSON, displayName(config.newFile));
  if (!oldEval || !newEval) {
    // `takeError` on the side that was read gives a success value, which prints nothing, so both
    // can be logged without asking which one failed.
    logAllUnhandledErrors(oldEval.takeError(), errs());
    logAllUnhandledErrors(newEval.takeError(), errs());
    return 2;
  }
  // The comparison recurses as deep as the graphs nest.
  std::vector<diff::Change> changes;
  // The worker gets a stack of 256 << 20 = 268435456 bytes, since the usual stack of a thread
  // could overflow on deeply nested graphs. It writes `changes` by reference, so nothing may read
  // them before `join`.
  llvm::thread worker(std::optional<unsigned>(256u << 20),
                      [&] { changes = diff::diff(**oldEval, **newEval); });
  worker.join();

  std::string message;
  // Opened only after both sides were read and compared, because opening truncates: trouble up to
  // here leaves an existing output file as it was.
  std::unique_ptr<ToolOutputFile> output =
      mlir::openOutputFile(config.outputFile, &message);
  if (!output) {
    errs() << message << "\n";
    return 2;
  }
  // The JSON form takes no length limit; `maxValueBytes` goes to the other two forms only.
  if (config.format == Format::JSON) {
    diff::writeJSON(output->os(), changes, config.indent);
  } else if (config.format == Format::HTML) {
    // The page is built from the new side's JSON, with the changes passed along as a second JSON
    // text. That summary must be written into `page` before `writeHTMLFromJSON` reads it.
    evaluator::HTMLWriterOptions page;
    page.rootName = (*newEval)->getRootName().str();
    llvm::raw_string_ostream summary(page.changesJSON);
    diff::writeSummaryJSON(summary, changes, config.maxValueBytes);
    if (Error error =
            evaluator::writeHTMLFromJSON(output->os(), *newJSON, page)) {
      // Returning without `keep` makes `ToolOutputFile` delete the partly written file.
      logAllUnhandledErrors(std::move(error), errs());
      return 2;
    }
  } else {
    diff::TextWriterOptions text;
    text.maxValueBytes = config.maxValueBytes;
    // `always` colours even a file or a pipe. `auto` needs all three: output to `-`, a terminal
    // behind it, and no `NO_COLOR` in the environment.
    text.color = config.color == ColorMode::Always ||
                 (config.color == ColorMode::Auto &&
                  config.outputFile == "-" &&
                  sys::Process::StandardOutIsDisplayed() &&
                  !sys::Process::GetEnv("NO_COLOR"));
    diff::writeText(output->os(), changes, text);
  }
  // Without this call the destructor would remove the finished file.
  output->keep();
  // Differences are an expected result, so the output is kept for status 1 as well.
  return changes.empty() ? 0 : 1;
}

int main(int argc, char **argv) {
  // Must precede `hideLLVMOptions`, which hides whatever is registered by then outside the
  // category passed to it.
  DiffConfig::registerCLOptions();
  tessark::hideLLVMOptions({&options->category});
  // Its destructor runs `llvm_shutdown`, which destroys `options`, so they stay usable until
  // `main` returns.
  InitLLVM init(argc, argv);
  tessark::addToolVersionPrinter();
  // Trouble, a bad command line among it, exits with 2.
  if (!cl::ParseCommandLineOptions(
      argc, argv,
      "Differences between two object model evaluations\n\n"
      "Each side is a model (.mlir, .mlirbc), evaluated with --class and its\n"
      "parameters, or a stored evaluation (om-eval's .json). Exit status: 0\n"
      "when equal, 1 when different, 2 on trouble.\n",
      &errs()))
    return 2;
  mlir::DialectRegistry registry;
  tessark::registerAllDialects(registry);
  return diffMain(DiffConfig::createFromCLOptions(), registry);
}

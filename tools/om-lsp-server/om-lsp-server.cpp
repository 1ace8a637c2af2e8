//===- om-lsp-server.cpp - Object model language server -------------------===//

#include "Server.h"
#include "ToolOptions.h"
#include "ToolVersion.h"
#include "om/InitAllDialects.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/LSP/Logging.h"
#include "llvm/Support/LSP/Protocol.h"
#include "llvm/Support/Program.h"

using namespace llvm;
namespace lsp = llvm::lsp;

// Turns the command line into ServerOptions, a log level and a dialect registry, then hands
// control to runServer, whose result becomes the exit code. The options are local variables that
// register themselves when constructed, so they must all exist before ParseCommandLineOptions
// runs, and their values count only after it.
int main(int argc, char **argv) {
  tessark::hideLLVMOptions();
  tessark::addToolVersionPrinter();
  cl::opt<lsp::JSONStreamStyle> inputStyle{
      "input-style", cl::desc("Input JSON stream encoding"),
      cl::values(clEnumValN(lsp::JSONStreamStyle::Standard, "standard",
                            "usual LSP protocol"),
                 clEnumValN(lsp::JSONStreamStyle::Delimited, "delimited",
                            "messages delimited by `// -----` lines, "
                            "with // comment support")),
      cl::init(lsp::JSONStreamStyle::Standard), cl::Hidden};
  cl::opt<bool> litTest{
      "lit-test",
      cl::desc("Abbreviation for -input-style=delimited -pretty -log=verbose. "
               "Intended to simplify lit tests"),
      cl::init(false)};
  cl::opt<lsp::Logger::Level> logLevel{
      "log", cl::desc("Verbosity of log messages written to stderr"),
      cl::values(
          clEnumValN(lsp::Logger::Level::Error, "error", "Error messages only"),
          clEnumValN(lsp::Logger::Level::Info, "info",
                     "High level execution tracing"),
          clEnumValN(lsp::Logger::Level::Debug, "verbose",
                     "Low level details")),
      cl::init(lsp::Logger::Level::Info)};
  cl::opt<bool> prettyPrint{"pretty", cl::desc("Pretty-print JSON output"),
                            cl::init(false)};
  cl::opt<bool> evaluate{
      "evaluate",
      cl::desc("Evaluate the classes of each document in the background and "
               "report evaluation errors (--evaluate=false turns it off; "
               "the client's setting `evaluate` too)"),
      cl::init(true)};
  cl::ParseCommandLineOptions(argc, argv, "Object model language server");

  tessark::omlsp::ServerOptions options;
  options.inputStyle = inputStyle;
  options.prettyOutput = prettyPrint;
  options.evaluate = evaluate;
  // Applied after the plain copies, so it wins over the single options: with -lit-test
  // -pretty=false the output is still pretty. Evaluation stays as -evaluate set it.
  if (litTest) {
    options.inputStyle = lsp::JSONStreamStyle::Delimited;
    options.prettyOutput = true;
    logLevel = lsp::Logger::Level::Debug;
    // Tests name their documents test:///...
    lsp::URIForFile::registerSupportedScheme("test");
  }
  // Has to follow the block above, which may change logLevel to Debug.
  lsp::Logger::setLogLevel(logLevel);
  // In text mode Windows would translate line endings, and the byte counts in the Content-Length
  // headers would no longer match what is read.
  sys::ChangeStdinToBinary();

  mlir::DialectRegistry registry;
  tessark::registerAllDialects(registry);
  // The bool becomes the exit code: 0 on success, 1 on failure, such as an `exit` without an
  // earlier `shutdown`.
  return mlir::failed(tessark::omlsp::runServer(registry, options));
}

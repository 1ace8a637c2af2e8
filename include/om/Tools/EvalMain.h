//===- EvalMain.h - The om-eval driver as a library -------------*- C++ -*-===//
//
// The whole of om-eval behind a config struct, so that the tool is a short
// main and tests and other drivers run the same code.
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_OM_TOOLS_EVALMAIN_H
#define TESSARK_OM_TOOLS_EVALMAIN_H

#include "mlir/IR/DialectRegistry.h"
#include "mlir/Support/LogicalResult.h"
#include "om/Evaluator/Engine.h"
#include "om/Evaluator/Writers.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/raw_ostream.h"
#include <memory>
#include <string>
#include <vector>

namespace tessark::om::evaluator {

/// What om-eval is asked to do.
struct EvalConfig {
  enum class Format { JSON, DOT, HTML };

  /// The class to instantiate.
  std::string className;
  /// Actual parameters as `NAME=VALUE`, read by their declared types.
  std::vector<std::string> params;
  /// A JSON file of actual parameters, or empty.
  std::string paramsFile;
  /// Print only this field of the object: `cpu1.l1`, `memory_map[1][0]` or
  /// `memory_map.1.0`.
  std::string fieldPath;
  /// Parameters not given are unknown values rather than an error.
  bool allowUnknown = false;
  /// Print the classes with their parameters and fields instead.
  bool listClasses = false;
  /// Print a JSON Schema of the evaluations of the class instead.
  bool schema = false;
  Format format = Format::JSON;
  /// JSON spaces per level; 0 writes one line.
  unsigned indent = 2;
  /// The most bytes of output to write.
  uint64_t maxOutputBytes = kDefaultMaxOutputBytes;
  EvaluatorOptions evaluatorOptions;
  /// Evaluate each chunk of the input separated by `// -----`.
  bool splitInputFile = false;
  /// Check the diagnostics against the expected-* comments of the input.
  bool verifyDiagnostics = false;
  /// Read from bytecode only what evaluating the class can reach.
  bool lazyLoading = true;
  /// A JSON Lines file of parameter sets: evaluate once per line, on all
  /// cores, and write one JSON line per input line.
  std::string sweepFile;
  /// Leave the context, the module and the values allocated, for a process
  /// that exits next (the tool does so without --split-input-file).
  bool keepAtExit = false;

  /// Registers om-eval's command-line options; `createFromCLOptions` reads
  /// them once parsed.
  static void registerCLOptions();
  static EvalConfig createFromCLOptions();
};

/// Evaluates `input` as `config` asks and writes the result to `os`. Errors
/// are reported as diagnostics on stderr (or checked, with
/// `verifyDiagnostics`).
mlir::LogicalResult evalMain(llvm::raw_ostream &os,
                             std::unique_ptr<llvm::MemoryBuffer> input,
                             const mlir::DialectRegistry &registry,
                             const EvalConfig &config);

/// The whole tool: parses the command line, opens the input and the output
/// (`-o`, kept only on success) and runs `evalMain`.
mlir::LogicalResult evalMain(int argc, char **argv,
                             const mlir::DialectRegistry &registry);

} // namespace tessark::om::evaluator

#endif // TESSARK_OM_TOOLS_EVALMAIN_H

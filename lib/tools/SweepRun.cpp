//===- SweepRun.cpp - om-eval --sweep -------------------------------------===//
//
// One evaluation per line of a JSON Lines file of parameter sets, all on the
// evaluator's `evaluateMany`, written back one compact JSON line per input
// line in input order. A line's parameters are those of the line, then the
// --param values it does not set.
//
//===----------------------------------------------------------------------===//

#include "SweepRun.h"
#include "mlir/Support/FileUtilities.h"
#include "om/Diagnostics.h"
#include "om/Evaluator/Sweep.h"
#include "om/Evaluator/Writers.h"
#include "llvm/ADT/StringSet.h"
#include "llvm/Support/JSON.h"
#include "llvm/Support/MemoryBuffer.h"

using namespace mlir;
using namespace tessark::om;
using namespace tessark::om::evaluator;

namespace {
/// One parameter set: its text and its line in the sweep file.
struct SweepLine {
  llvm::StringRef text;
  unsigned number;
};
} // namespace

/// The non-blank lines of `buffer`.
static std::vector<SweepLine> splitLines(llvm::StringRef buffer) {
  std::vector<SweepLine> lines;
  unsigned number = 0;
  while (!buffer.empty()) {
    auto [line, rest] = buffer.split('\n');
    buffer = rest;
    ++number;
    line = line.rtrim('\r');
    if (!line.trim().empty())
      lines.push_back({line, number});
  }
  return lines;
}

/// `diag` as the first line a terminal shows of it: `file:line:col:
/// error: message`, with positions in the sweep file (whose lines are read
/// one at a time, each as line 1) moved to their line.
static std::string formatError(const Diagnostic &diag, llvm::StringRef sweepFile,
                               unsigned lineNumber) {
  std::string text;
  llvm::raw_string_ostream os(text);
  if (auto loc = diag.getLocation()->findInstanceOf<FileLineColLoc>()) {
    unsigned line = loc.getLine();
    if (loc.getFilename() == sweepFile && line == 1)
      line = lineNumber;
    os << loc.getFilename().getValue() << ":" << line << ":"
       << loc.getColumn() << ": ";
  }
  os << "error: " << diag.str();
  return text;
}

/// Sets the parameters of `line`: the --param values it does not name, then
/// the line itself.
static LogicalResult buildLine(ParameterBuilder &builder, SweepLine line,
                               const EvalConfig &config, Location fileLoc) {
  llvm::StringSet<> named;
  if (llvm::Expected<llvm::json::Value> value = llvm::json::parse(line.text)) {
    if (const llvm::json::Object *object = value->getAsObject())
      for (const auto &entry : *object)
        named.insert(entry.first.str());
  } else {
    llvm::consumeError(value.takeError());
  }
  for (const std::string &param : config.params) {
    auto [name, text] = llvm::StringRef(param).split('=');
    if (name.size() == param.size())
      return emitError(fileLoc)
             << "--param '" << param << "' is not of the form NAME=VALUE";
    if (!named.contains(name) && failed(builder.setText(name, text)))
      return failure();
  }
  return builder.readJSON(line.text, config.sweepFile);
}

/// The output line of a finished evaluation: its parameters as given (null
/// when they are not JSON) and its value or its errors.
static void writeLine(SweepOutcome &outcome, SweepLine line,
                      const EvalConfig &config) {
  llvm::raw_string_ostream os(outcome.text);
  llvm::Expected<llvm::json::Value> params = llvm::json::parse(line.text);
  os << "{\"params\": " << (params ? line.text.trim() : "null");
  if (!params)
    llvm::consumeError(params.takeError());
  std::vector<std::string> errors;
  if (!outcome.failed()) {
    llvm::Expected<const ValueNode *> value =
        lookupPath(*outcome.value, config.fieldPath);
    if (value) {
      std::string json;
      llvm::raw_string_ostream jsonOS(json);
      JSONWriterOptions options;
      options.indent = 0;
      options.maxOutputBytes = config.maxOutputBytes;
      if (llvm::Error error = writeJSON(jsonOS, **value, options)) {
        errors.push_back("error: " + llvm::toString(std::move(error)) +
                         " (--max-output-bytes)");
      } else {
        os << ", \"value\": " << llvm::StringRef(json).rtrim('\n') << "}";
        // Freed here, on the evaluating thread.
        outcome.value.reset();
        return;
      }
    } else {
      errors.push_back("error: " + llvm::toString(value.takeError()));
    }
    // The line failed after all.
    outcome.value.reset();
    outcome.succeeded = false;
  }
  for (const Diagnostic &diag : outcome.diagnostics)
    if (diag.getSeverity() == DiagnosticSeverity::Error)
      errors.push_back(formatError(diag, config.sweepFile, line.number));
  if (errors.empty())
    errors.push_back("error: evaluation failed");
  llvm::json::OStream json(os);
  os << ", \"errors\": ";
  json.array([&] {
    for (const std::string &error : errors)
      json.value(error);
  });
  os << "}";
}

LogicalResult tessark::om::evaluator::runSweep(llvm::raw_ostream &os,
                                               ModuleOp module, ClassLike cls,
                                               Location fileLoc,
                                               const EvalConfig &config) {
  if (config.format != EvalConfig::Format::JSON)
    return emitError(fileLoc) << "--sweep writes JSON lines only";
  std::string message;
  std::unique_ptr<llvm::MemoryBuffer> buffer =
      openInputFile(config.sweepFile, &message);
  if (!buffer)
    return emitError(tessark::getFileLoc(module.getContext(), config.sweepFile))
           << message;
  std::vector<SweepLine> lines = splitLines(buffer->getBuffer());

  BoundedOStream bounded(os, config.maxOutputBytes);
  bool anyFailed = false;
  SweepOptions options;
  options.threads = 0;
  options.allowUnknown = config.allowUnknown;
  options.evaluatorOptions = config.evaluatorOptions;
  options.requestLoc = fileLoc;
  options.build = [&](size_t i, ParameterBuilder &builder) {
    return buildLine(builder, lines[i], config, fileLoc);
  };
  options.finish = [&](size_t i, SweepOutcome &outcome) {
    writeLine(outcome, lines[i], config);
  };
  options.done = [&](size_t, SweepOutcome &&outcome) {
    anyFailed |= outcome.failed();
    if (!bounded.exceeded())
      bounded << outcome.text << "\n";
  };
  evaluateMany(module, cls, lines.size(), options);
  bounded.flush();
  if (llvm::Error error = bounded.checkLimit())
    return emitError(fileLoc)
           << llvm::toString(std::move(error)) << " (--max-output-bytes)";
  return failure(anyFailed);
}

//===- om-pass-check.cpp - The passes keep what a model evaluates to ------===//
//
// For every class of every chunk (`// -----`) of the given files, or of the
// .mlir files below given directories, that verifies and evaluates:
//
//   - om-freeze-paths succeeds, the result prints to text that parses and
//     verifies, and the class evaluates to the same JSON, also after
//     --symbol-dce;
//   - om-elaborate of the frozen module succeeds, and the new class
//     evaluates to the JSON of the original apart from the root's class
//     name; so does om-elaborate of the module as it is, unless it reports
//     a symbolic path field that cannot hold a frozen path.
//
// Base path and path parameters are given a path, the others are unknown.
// Prints a summary; exits 1 after reporting the first mismatch of each class.
//
//===----------------------------------------------------------------------===//

#include "mlir/IR/Verifier.h"
#include "mlir/Parser/Parser.h"
#include "mlir/Pass/PassManager.h"
#include "mlir/Support/FileUtilities.h"
#include "mlir/Support/ToolUtilities.h"
#include "mlir/Transforms/Passes.h"
#include "om/Evaluator.h"
#include "om/InitAllDialects.h"
#include "om/OMOps.h"
#include "om/Passes.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/InitLLVM.h"
#include "llvm/Support/JSON.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/Path.h"
#include "llvm/Support/raw_ostream.h"
#include <string>
#include <vector>

using namespace mlir;
namespace ev = tessark::om::evaluator;

namespace {
using Params = std::vector<std::pair<std::string, std::string>>;

/// Small limits keep inputs that test the limits quick: they are skipped.
ev::EvaluatorOptions limits() {
  ev::EvaluatorOptions options;
  options.maxTotalBytes = 64 << 20;
  options.maxStringBytes = 1 << 20;
  options.maxListElements = 1 << 20;
  options.maxIntegerBits = 1 << 14;
  return options;
}

struct Stats {
  unsigned compared = 0, elaborated = 0, skipped = 0, mismatches = 0;
};

class Checker {
public:
  Checker(MLIRContext &context, StringRef where, Stats &stats)
      : context(context), where(where.str()), stats(stats) {}
  void checkChunk(StringRef text);

private:
  void checkClass(ModuleOp module, StringRef cls, const Params &params);
  bool mismatch(StringRef cls, StringRef what, StringRef expected = "",
                StringRef actual = "");

  MLIRContext &context;
  std::string where;
  Stats &stats;
  /// What the diagnostics of the current step said.
  std::string diagnostics;
};
} // namespace

/// Evaluates `cls` of `module` with `params` as JSON on one line, or fails.
static FailureOr<std::string> evaluate(ModuleOp module, StringRef cls,
                                       const Params &params) {
  ev::Evaluator evaluator(module, limits());
  tessark::om::ClassLike classLike = evaluator.lookupClass(cls);
  if (!classLike)
    return failure();
  ev::FormalParameters formals(classLike);
  ev::ParameterBuilder builder(formals, evaluator.getOptions(),
                               module.getLoc());
  for (const auto &[name, value] : params)
    if (failed(builder.setText(name, value)))
      return failure();
  FailureOr<ev::ActualParameters> actuals = builder.finish(true);
  if (failed(actuals))
    return failure();
  auto object =
      evaluator.instantiate(classLike, actuals->values, actuals->bytes);
  if (failed(object))
    return failure();
  std::string json;
  llvm::raw_string_ostream os(json);
  ev::JSONWriterOptions options;
  options.indent = 0;
  if (auto error = ev::writeJSON(os, **object, options)) {
    llvm::consumeError(std::move(error));
    return failure();
  }
  return json;
}

/// Runs `pipeline` on a copy of `module`.
static FailureOr<OwningOpRef<ModuleOp>>
run(ModuleOp module, llvm::function_ref<void(OpPassManager &)> pipeline) {
  OwningOpRef<ModuleOp> copy = module.clone();
  PassManager pm(module.getContext());
  pipeline(pm);
  if (failed(pm.run(*copy)))
    return failure();
  return copy;
}

/// Whether `module` prints to text that parses and verifies again.
static bool roundTrips(ModuleOp module) {
  std::string text;
  llvm::raw_string_ostream os(text);
  module.print(os);
  ParserConfig config(module.getContext());
  OwningOpRef<ModuleOp> reparsed = parseSourceString<ModuleOp>(text, config);
  return reparsed && succeeded(verify(*reparsed));
}

bool Checker::mismatch(StringRef cls, StringRef what, StringRef expected,
                       StringRef actual) {
  ++stats.mismatches;
  llvm::errs() << where << ": class " << cls << ": " << what << "\n";
  if (!expected.empty() || !actual.empty())
    llvm::errs() << "  expected: " << expected << "\n  actual:   " << actual
                 << "\n";
  if (!diagnostics.empty())
    llvm::errs() << "  diagnostics:\n" << diagnostics;
  return false;
}

/// The start of an evaluation's compact JSON, with the class name escaped
/// (and invalid UTF-8 repaired) as the writer does.
static std::string classPrefix(StringRef name) {
  std::string out;
  llvm::raw_string_ostream os(out);
  os << "{\"class\":";
  llvm::json::OStream(os).value(llvm::json::fixUTF8(name));
  return out;
}

void Checker::checkClass(ModuleOp module, StringRef cls, const Params &params) {
  diagnostics.clear();
  FailureOr<std::string> expected = evaluate(module, cls, params);
  auto elaborate = [&](OpPassManager &pm) {
    tessark::om::ElaboratePassOptions options;
    options.className = cls.str();
    for (const auto &[name, value] : params)
      options.params.push_back(name + "=" + value);
    options.allowUnknown = true;
    pm.addPass(tessark::om::createElaboratePass(options));
  };
  if (failed(expected)) {
    // The pass evaluates with larger limits; only what fails in any case
    // must fail it.
    ++stats.skipped;
    return;
  }
  auto frozen = run(module, [](OpPassManager &pm) {
    pm.addPass(tessark::om::createFreezePathsPass());
  });
  if (failed(frozen))
    return (void)mismatch(cls, "om-freeze-paths failed");
  if (failed(verify(**frozen)) || !roundTrips(**frozen))
    return (void)mismatch(cls, "the frozen module does not verify and read "
                               "back");
  FailureOr<std::string> actual = evaluate(**frozen, cls, params);
  if (failed(actual) || *actual != *expected)
    return (void)mismatch(cls, "the frozen module evaluates differently",
                          *expected, failed(actual) ? "(error)" : *actual);
  auto stripped = run(
      **frozen, [](OpPassManager &pm) { pm.addPass(createSymbolDCEPass()); });
  // --symbol-dce gives up on modules with unregistered operations.
  if (succeeded(stripped) && SymbolTable::lookupSymbolIn(**stripped, cls)) {
    actual = evaluate(**stripped, cls, params);
    if (failed(actual) || *actual != *expected)
      return (void)mismatch(cls, "the stripped module evaluates differently",
                            *expected, failed(actual) ? "(error)" : *actual);
  }
  ++stats.compared;

  // Elaborated after freezing, and as it is, where it fails only for a
  // symbolic path field that cannot hold a frozen path.
  std::string name = cls.str() + "_elaborated";
  for (bool isFrozen : {true, false}) {
    ModuleOp source = isFrozen ? **frozen : module;
    StringRef input = isFrozen ? "the frozen module" : "the module";
    diagnostics.clear();
    auto elaborated = run(source, elaborate);
    if (failed(elaborated)) {
      if (!isFrozen &&
          StringRef(diagnostics)
              .contains("; run om-freeze-paths before om-elaborate"))
        continue;
      return (void)mismatch(cls, "om-elaborate failed on " + input.str());
    }
    if (failed(verify(**elaborated)) || !roundTrips(**elaborated))
      return (void)mismatch(cls, "the elaborated module does not verify and "
                                 "read back");
    actual = evaluate(**elaborated, name, {});
    if (failed(actual))
      return (void)mismatch(cls, "the elaborated class does not evaluate");
    std::string renamed = *actual;
    std::string from = classPrefix(name);
    if (StringRef(renamed).starts_with(from))
      renamed.replace(0, from.size(), classPrefix(cls));
    if (renamed != *expected)
      return (void)mismatch(cls,
                            "the class elaborated from " + input.str() +
                                " evaluates differently",
                            *expected, renamed);
  }
  ++stats.elaborated;
}

void Checker::checkChunk(StringRef text) {
  ScopedDiagnosticHandler handler(&context, [&](Diagnostic &diag) {
    if (diag.getSeverity() == DiagnosticSeverity::Error)
      diagnostics += "    " + diag.str() + "\n";
  });
  ParserConfig config(&context);
  OwningOpRef<ModuleOp> module = parseSourceString<ModuleOp>(text, config);
  if (!module || failed(verify(*module)))
    return;
  std::vector<std::pair<std::string, Params>> classes;
  for (auto cls : module->getOps<tessark::om::ClassOp>()) {
    Params params;
    // Paths are given, so that their steps show; the rest is unknown.
    for (auto [name, arg] :
         llvm::zip(cls.getFormalParamNames(), cls.getBody().getArguments())) {
      StringRef param = cast<StringAttr>(name).getValue();
      Type type = arg.getType();
      if (isa<tessark::om::BasePathType, tessark::om::FrozenBasePathType>(type))
        params.push_back({param.str(), "Root/top"});
      else if (isa<tessark::om::PathType, tessark::om::FrozenPathType>(type))
        params.push_back({param.str(), "instance Root/top:Top"});
    }
    classes.push_back({cls.getSymName().str(), std::move(params)});
  }
  for (const auto &[cls, params] : classes)
    checkClass(*module, cls, params);
}

static void checkFile(MLIRContext &context, StringRef path, Stats &stats) {
  std::string message;
  std::unique_ptr<llvm::MemoryBuffer> buffer = openInputFile(path, &message);
  if (!buffer) {
    llvm::errs() << message << "\n";
    ++stats.mismatches;
    return;
  }
  unsigned chunk = 0;
  (void)splitAndProcessBuffer(
      std::move(buffer),
      [&](std::unique_ptr<llvm::MemoryBuffer> chunkBuffer,
          raw_ostream &) -> LogicalResult {
        Checker(context, path.str() + " chunk " + std::to_string(++chunk),
                stats)
            .checkChunk(chunkBuffer->getBuffer());
        return success();
      },
      llvm::nulls());
}

int main(int argc, char **argv) {
  llvm::InitLLVM initLLVM(argc, argv);
  // One context serves all chunks: making one per chunk would cost more
  // than checking it.
  DialectRegistry registry;
  tessark::registerAllDialects(registry);
  MLIRContext context(registry, MLIRContext::Threading::DISABLED);
  context.loadAllAvailableDialects();
  context.allowUnregisteredDialects();
  Stats stats;
  for (int i = 1; i < argc; ++i) {
    StringRef arg = argv[i];
    if (!llvm::sys::fs::is_directory(arg)) {
      checkFile(context, arg, stats);
      continue;
    }
    std::vector<std::string> files;
    std::error_code error;
    for (llvm::sys::fs::recursive_directory_iterator it(arg, error), end;
         it != end && !error; it.increment(error))
      if (llvm::sys::path::extension(it->path()) == ".mlir")
        files.push_back(it->path());
    llvm::sort(files);
    for (const std::string &file : files)
      checkFile(context, file, stats);
  }
  llvm::outs() << stats.compared << " classes frozen, " << stats.elaborated
               << " elaborated and compared, " << stats.skipped
               << " not evaluated, " << stats.mismatches << " mismatches\n";
  return stats.mismatches ? 1 : 0;
}

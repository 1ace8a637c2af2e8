//===- om-text-fuzzer.cpp - Text parse/verify/print round trip ------------===//
//
// Whatever parses and verifies must print to text that parses and verifies
// and prints the same again, and every class of it must evaluate (to objects
// or to errors) and write as JSON and DOT without a crash or a hang. The
// actual parameters go through the parameter layer: `// param: NAME=VALUE`
// lines of the input in the text notation, the others random values of
// their types drawn from a generator seeded by the input, sometimes unknown.
// A random budget sometimes cancels an evaluation midway. The parallel
// loader must give what the serial parse gives: the same module with its
// locations and resources, or the same diagnostics, with and without
// verification. Freezing the paths of what evaluates must not change its
// evaluation.
//
//===----------------------------------------------------------------------===//

#include "FuzzCommon.h"
#include "mlir/Pass/PassManager.h"
#include "om/Evaluator.h"
#include "om/Loader.h"
#include "om/OMOps.h"
#include "om/Passes.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/xxhash.h"
#include <random>

using namespace tessark::fuzz;
namespace ev = tessark::om::evaluator;

namespace {
/// Random actual parameters of the types of a class's formal parameters.
class RandomParameters {
public:
  RandomParameters(
      uint64_t seed, ev::ParameterBuilder &builder,
      const llvm::StringMap<std::shared_ptr<ev::ObjectValue>> &objects)
      : random(seed), builder(builder), objects(objects) {}

  ev::ValueNode *build(const ev::ValueType &type, unsigned depth = 0) {
    using Kind = ev::ValueType::Kind;
    if (pick(8) == 0)
      return builder.unknown(type);
    switch (type.getKind()) {
    case Kind::OMInteger: {
      // Mostly narrow, sometimes past the width limit.
      unsigned width = pick(4) ? pick(130) : pick(5000);
      return builder.integer(type, integer(width, pick(2)));
    }
    case Kind::Integer:
      return builder.integer(type,
                             integer(type.getWidth(), !type.isUnsigned()));
    case Kind::Bool:
      return builder.boolean(type, pick(2));
    case Kind::String:
      return builder.string(type, text());
    case Kind::List: {
      std::vector<ev::ValueNode *> elements;
      for (unsigned i = 0, e = depth < 3 ? pick(5) : 0; i != e; ++i) {
        ev::ParameterBuilder::ElementScope scope(builder, i);
        if (ev::ValueNode *element = build(*type.getElement(), depth + 1))
          elements.push_back(element);
      }
      return builder.list(type, std::move(elements));
    }
    case Kind::BasePath:
      return builder.basePath(type, steps());
    case Kind::Path: {
      if (pick(4) == 0)
        return builder.path(type, std::nullopt, {}, "", "", "");
      auto kind = static_cast<tessark::om::TargetKind>(pick(5));
      return builder.path(type, kind, steps(), name(), pick(2) ? name() : "",
                          pick(2) ? "" : ".f[" + std::to_string(pick(4)) + "]");
    }
    case Kind::Reference:
      return builder.reference(type, name(), name());
    case Kind::SymbolRef:
      return builder.symbol(type, name());
    case Kind::Object: {
      auto it = objects.find(type.getClassName());
      if (it == objects.end())
        return builder.unknown(type);
      return builder.object(type, it->second);
    }
    case Kind::Any:
      return pick(2) ? builder.integer(type, integer(pick(130), pick(2)))
                     : builder.string(type, text());
    case Kind::Other:
      break;
    }
    return builder.unknown(type);
  }

  unsigned pick(unsigned n) { return n ? random() % n : 0; }

private:
  llvm::APSInt integer(unsigned width, bool isSigned) {
    llvm::APInt value(width, 0);
    if (!width)
      return llvm::APSInt(value, !isSigned);
    switch (pick(4)) {
    case 0:
      value = llvm::APInt(width, pick(3), /*isSigned=*/false,
                          /*implicitTrunc=*/true);
      break;
    case 1:
      value = isSigned ? llvm::APInt::getSignedMaxValue(width)
                       : llvm::APInt::getMaxValue(width);
      break;
    case 2:
      value = isSigned ? llvm::APInt::getSignedMinValue(width)
                       : llvm::APInt::getMinValue(width);
      break;
    default: {
      llvm::SmallVector<uint64_t> words((width + 63) / 64);
      for (uint64_t &word : words)
        word = random();
      value = llvm::APInt(width, words);
    }
    }
    return llvm::APSInt(value, !isSigned);
  }

  std::string text() {
    switch (pick(4)) {
    case 0:
      return "";
    case 1:
      return name();
    case 2:
      return std::string(pick(3000), 'x');
    default: {
      // Any bytes: NUL, control characters, bytes that are not UTF-8.
      std::string bytes(pick(40), '\0');
      for (char &c : bytes)
        c = static_cast<char>(random());
      return bytes;
    }
    }
  }

  std::string name() {
    static const char *const names[] = {"", "a", "Top", "x", "@", "Core"};
    return names[pick(std::size(names))];
  }

  std::vector<ev::PathStep> steps() {
    std::vector<ev::PathStep> result(pick(4));
    for (ev::PathStep &step : result)
      step = {name(), name()};
    return result;
  }

  std::mt19937_64 random;
  ev::ParameterBuilder &builder;
  const llvm::StringMap<std::shared_ptr<ev::ObjectValue>> &objects;
};
} // namespace

/// The `// param: NAME=VALUE` lines of `text`.
static std::vector<std::pair<llvm::StringRef, llvm::StringRef>>
textParams(llvm::StringRef text) {
  std::vector<std::pair<llvm::StringRef, llvm::StringRef>> params;
  llvm::SmallVector<llvm::StringRef> lines;
  text.split(lines, '\n');
  for (llvm::StringRef line : lines) {
    line = line.trim();
    if (!line.consume_front("// param: "))
      continue;
    auto [name, value] = line.split('=');
    params.emplace_back(name, value);
  }
  return params;
}

/// Evaluates class `cls` of `module` with parameters from the `// param:`
/// lines `given` or random ones drawn from `seed`, and its JSON; nothing
/// when it fails. Objects evaluated are kept in `objects` by class, for
/// parameters of their types. Now and then, with `mayCancel`, a budget of
/// cancellation checks runs out.
static std::optional<std::string>
evaluateClass(mlir::ModuleOp module, const ev::EvaluatorOptions &options,
              llvm::StringRef cls, uint64_t seed,
              llvm::ArrayRef<std::pair<llvm::StringRef, llvm::StringRef>> given,
              llvm::StringMap<std::shared_ptr<ev::ObjectValue>> &objects,
              bool mayCancel) {
  ev::Evaluator evaluator(module, options);
  ev::FormalParameters formals(evaluator.lookupClass(cls));
  ev::ParameterBuilder builder(formals, options, module->getLoc(),
                               [](mlir::Diagnostic &) {});
  RandomParameters random(seed, builder, objects);
  for (auto [i, formal] : llvm::enumerate(formals.getParams())) {
    ev::ParameterBuilder::ParamScope scope(builder, i);
    if (ev::ValueNode *value = random.build(*formal.type))
      builder.set(i, value);
  }
  for (auto [name, value] : given)
    (void)builder.setText(name, value);
  auto actuals = builder.finish(/*allowUnknown=*/true);
  if (failed(actuals))
    return std::nullopt;
  unsigned checks = random.pick(4) || !mayCancel ? 0 : 1 + random.pick(8);
  ev::EvaluatorOptions evalOptions = options;
  if (checks)
    evalOptions.cancelRequested = [&checks] { return --checks == 0; };
  auto object = ev::Evaluator(module, evalOptions)
                    .instantiate(cls, actuals->values, actuals->bytes);
  if (failed(object))
    return std::nullopt;
  objects[cls] = *object;
  std::string json;
  llvm::raw_string_ostream os(json);
  llvm::consumeError(ev::writeJSON(os, **object));
  llvm::consumeError(ev::writeDOT(llvm::nulls(), **object));
  return json;
}

/// Evaluates every class of `text`, within limits that keep one input fast,
/// with parameters from its `// param:` lines or random ones. Each class
/// that evaluates must evaluate the same after om-freeze-paths, with the
/// same parameters in their frozen types.
static void evaluateClasses(llvm::StringRef text) {
  std::string source = text.str();
  mlir::ParserConfig config(&getContext());
  mlir::OwningOpRef<mlir::ModuleOp> module =
      mlir::parseSourceString<mlir::ModuleOp>(source, config);
  if (!module || failed(mlir::verify(*module)))
    return;
  mlir::OwningOpRef<mlir::ModuleOp> frozen = module->clone();
  mlir::PassManager pm(&getContext());
  pm.addPass(tessark::om::createFreezePathsPass());
  {
    mlir::ScopedDiagnosticHandler quiet(&getContext(),
                                        [](mlir::Diagnostic &) {});
    if (failed(pm.run(*frozen)))
      frozen = nullptr;
  }
  ev::EvaluatorOptions options;
  options.maxDepth = 200;
  options.maxIntegerBits = 4096;
  options.maxStringBytes = 1 << 16;
  options.maxTotalBytes = 16 << 20;
  llvm::StringMap<std::shared_ptr<ev::ObjectValue>> objects, frozenObjects;
  auto given = textParams(text);
  for (const ev::ClassDescription &cls :
       ev::Evaluator(*module, options).getClasses()) {
    if (cls.isExtern)
      continue;
    uint64_t seed = llvm::xxHash64(text) ^ llvm::xxHash64(cls.name);
    std::optional<std::string> json = evaluateClass(
        *module, options, cls.name, seed, given, objects, /*mayCancel=*/true);
    if (!json || !frozen)
      continue;
    // A frozen path costs no more than the symbolic one it replaces.
    std::optional<std::string> frozenJSON =
        evaluateClass(*frozen, options, cls.name, seed, given, frozenObjects,
                      /*mayCancel=*/false);
    if (frozenJSON != json)
      reportMismatch("the class evaluates differently after om-freeze-paths",
                     *json, frozenJSON.value_or("(error)"));
  }
}

/// Loads `text` in `context`; returns its diagnostics and its printed form
/// with locations.
static std::string load(llvm::StringRef text, mlir::MLIRContext &context,
                        bool parallel, bool verify) {
  auto sourceMgr = std::make_shared<llvm::SourceMgr>();
  sourceMgr->AddNewSourceBuffer(
      llvm::MemoryBuffer::getMemBufferCopy(text, "input"), llvm::SMLoc());
  std::string out;
  llvm::raw_string_ostream os(out);
  mlir::SourceMgrDiagnosticHandler handler(*sourceMgr, &context, os);
  tessark::om::LoaderOptions options;
  options.parallelThreshold = parallel ? 0 : SIZE_MAX;
  // Chunks as the loader makes them: a few per thread, so that an input of
  // many lines costs a bounded number of padded copies.
  options.maxOpsPerChunk = 0;
  options.verifyAfterParse = verify;
  mlir::OwningOpRef<mlir::ModuleOp> module =
      tessark::om::loadModule(sourceMgr, &context, options);
  // What did not verify prints in the generic form, which needs no
  // invariants.
  if (module)
    module->print(os, verify ? mlir::OpPrintingFlags().enableDebugInfo()
                             : mlir::OpPrintingFlags()
                                   .enableDebugInfo()
                                   .printGenericOpForm()
                                   .assumeVerified());
  return out;
}

/// Compares the parallel loader with the serial parse, each in a context of
/// its own that sees the same inputs.
static void compareLoaders(llvm::StringRef text) {
  static mlir::MLIRContext *serial = makeContext().release();
  static mlir::MLIRContext *parallel = [] {
    std::unique_ptr<mlir::MLIRContext> context = makeContext();
    context->enableMultithreading();
    return context.release();
  }();
  for (bool verify : {true, false}) {
    std::string expected = load(text, *serial, /*parallel=*/false, verify);
    std::string actual = load(text, *parallel, /*parallel=*/true, verify);
    if (expected != actual)
      reportMismatch(verify ? "the parallel loader differs from the serial "
                              "parse"
                            : "the parallel loader differs from the serial "
                              "parse without verification",
                     expected, actual);
    // What loads without an error loads alike without verification.
    if (expected.find("error:") == std::string::npos)
      break;
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  llvm::StringRef input(reinterpret_cast<const char *>(data), size);
  compareLoaders(input);
  std::optional<std::string> first = parseVerifyPrint(input);
  if (!first)
    return 0;
  // A second parse in the same context names resources anew (`r_1` for the
  // `r` the context has): resources round-trip through a context of their
  // own.
  static mlir::MLIRContext *fresh = nullptr;
  if (llvm::StringRef(*first).contains("dense_resource")) {
    delete fresh;
    fresh = makeContext().release();
  }
  std::optional<std::string> second = parseVerifyPrint(
      *first, llvm::StringRef(*first).contains("dense_resource")
                  ? *fresh
                  : getContext());
  if (!second)
    reportMismatch("printed text does not parse and verify", *first, "");
  if (*first != *second)
    reportMismatch("printed text changes on a second round", *first, *second);
  evaluateClasses(input);
  return 0;
}

//===- om-params-fuzzer.cpp - Actual parameters from hostile text ---------===//
//
// Feeds the input to the parameter layer as a params file and as the
// command-line text of every type, then evaluates and writes what it built:
// any input gives values or diagnostics, within the limits, without a crash.
//
//===----------------------------------------------------------------------===//

#include "FuzzCommon.h"
#include "om/Evaluator.h"
#include "om/OMOps.h"

using namespace tessark::fuzz;
namespace ev = tessark::om::evaluator;

static constexpr const char *kModel = R"mlir(
om.class @Leaf() -> () {
  om.class.fields
}
om.class @P(%i: !om.integer, %u: ui8, %s: si3, %z: i0, %b: i1,
    %t: !om.string, %l: !om.list<!om.list<si8>>, %base: !om.basepath,
    %fbase: !om.frozenbasepath, %p: !om.path, %fp: !om.frozenpath,
    %r: !om.ref, %y: !om.sym_ref, %a: !om.any, %o: !om.class.type<@Leaf>,
    %la: !om.list<!om.any>)
    -> (i: !om.integer, u: ui8, s: si3, z: i0, b: i1, t: !om.string,
        l: !om.list<!om.list<si8>>, base: !om.basepath,
        fbase: !om.frozenbasepath, p: !om.path, fp: !om.frozenpath,
        r: !om.ref, y: !om.sym_ref, a: !om.any, o: !om.class.type<@Leaf>,
        la: !om.list<!om.any>) {
  om.class.fields %i, %u, %s, %z, %b, %t, %l, %base, %fbase, %p, %fp, %r,
      %y, %a, %o, %la
      : !om.integer, ui8, si3, i0, i1, !om.string, !om.list<!om.list<si8>>,
        !om.basepath, !om.frozenbasepath, !om.path, !om.frozenpath, !om.ref,
        !om.sym_ref, !om.any, !om.class.type<@Leaf>, !om.list<!om.any>
}
)mlir";

namespace {
struct Model {
  Model() {
    mlir::ParserConfig config(&getContext());
    module = mlir::parseSourceString<mlir::ModuleOp>(kModel, config);
    if (!module || failed(mlir::verify(*module)))
      std::abort();
    options.maxIntegerBits = 4096;
    options.maxStringBytes = 1 << 16;
    options.maxTotalBytes = 16 << 20;
    formals.emplace(ev::Evaluator(*module).lookupClass("P"));
  }
  mlir::OwningOpRef<mlir::ModuleOp> module;
  ev::EvaluatorOptions options;
  std::optional<ev::FormalParameters> formals;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Model model;
  llvm::StringRef input(reinterpret_cast<const char *>(data), size);
  ev::Evaluator evaluator(*model.module, model.options);

  // As the command-line text of each parameter.
  ev::ParameterBuilder text(*model.formals, model.options,
                            model.module->getLoc());
  for (size_t i = 0, e = model.formals->getParams().size(); i != e; ++i) {
    ev::ParameterBuilder::ParamScope scope(text, i);
    if (ev::ValueNode *value =
            text.fromText(*model.formals->getParams()[i].type, input))
      text.set(i, value);
  }

  // As a params file, where the first entry given as text is skipped.
  ev::ParameterBuilder json(*model.formals, model.options,
                            model.module->getLoc());
  (void)json.setText("t", "text");
  if (failed(json.readJSON(input)))
    return 0;
  for (ev::ParameterBuilder *builder : {&text, &json}) {
    auto actuals = builder->finish(/*allowUnknown=*/true);
    if (failed(actuals))
      continue;
    auto object = evaluator.instantiate("P", actuals->values, actuals->bytes);
    if (succeeded(object))
      llvm::consumeError(ev::writeJSON(llvm::nulls(), **object));
  }
  return 0;
}

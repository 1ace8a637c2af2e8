// Uses the installed headers and libraries only.
#include "hw/HWAttributes.h"
#include "hw/HWDialect.h"
#include "hw/HWOps.h"
#include "mlir/AsmParser/AsmParser.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Parser/Parser.h"
#include "mlir/Pass/PassManager.h"
#include "om/Diagnostics.h"
#include "om/Evaluator.h"
#include "om/Evaluator/Engine.h"
#include "om/Evaluator/Evaluate.h"
#include "om/Evaluator/Parameters.h"
#include "om/Evaluator/Values.h"
#include "om/Evaluator/Writers.h"
#include "om/InitAllDialects.h"
#include "om/Link.h"
#include "om/Loader.h"
#include "om/OMAttributes.h"
#include "om/OMDialect.h"
#include "om/OMOpInterfaces.h"
#include "om/OMOps.h"
#include "om/OMTypes.h"
#include "om/OMUtils.h"
#include "om/Passes.h"
#include "om/Tools/EvalMain.h"
#include "om/Tools/LinkMain.h"
#include "om/Tools/OptMain.h"
#include "llvm/Support/raw_ostream.h"

// Exercises the installed headers and libraries from outside the build tree: it parses a type,
// links an empty list of inputs, runs a pass, builds a parameter value and evaluates a class
// through `evalMain`. The steps run in sequence and share one context, except the last, which gets
// a registry of its own. The first step that fails ends the program with status 1, so a zero
// status means that the whole chain worked.
int main() {
  mlir::MLIRContext context;
  context.loadDialect<tessark::om::OMDialect>();
  mlir::Type type = mlir::parseType("!om.list<!om.string>", &context);
  // `parseType` returns a null type on a parse error, so the test has to accept null.
  if (!llvm::isa_and_nonnull<tessark::om::ListType>(type))
    return 1;
  llvm::outs() << "parsed " << type << "\n";
  mlir::OwningOpRef<mlir::ModuleOp> linked =
      tessark::om::linkModules(&context, {});
  // Linking no inputs must still give a module, not null.
  if (!linked)
    return 1;
  // Textual input must not be taken for bytecode.
  if (tessark::om::isBytecode("om.class.extern @A() -> () {}"))
    return 1;
  namespace ev = tessark::om::evaluator;
  mlir::OwningOpRef<mlir::ModuleOp> module =
      mlir::parseSourceString<mlir::ModuleOp>(
          "om.class @C(%l: !om.list<!om.string>) -> () { om.class.fields }",
          &context);
  if (!module)
    return 1;
  tessark::om::registerOMPasses();
  mlir::PassManager pm(&context);
  pm.addPass(tessark::om::createFreezePathsPass());
  if (mlir::failed(pm.run(*module)))
    return 1;
  // Dereferencing `begin()` relies on the module parsed above holding a class.
  ev::FormalParameters formals(*module->getOps<tessark::om::ClassOp>().begin());
  ev::ParameterBuilder builder(formals, {}, module->getLoc());
  ev::ValueNode *value =
      builder.fromText(*formals.getParams()[0].type, "[\"a\"]");
  if (!value)
    return 1;
  // `errorToBool` consumes the error, which would otherwise abort when destroyed unchecked in
  // builds with such checks.
  if (llvm::errorToBool(ev::writeJSON(llvm::outs(), *value, {/*indent=*/0})))
    return 1;
  // om-eval's entry point, from the tools library.
  mlir::DialectRegistry registry;
  tessark::registerAllDialects(registry);
  ev::EvalConfig config;
  config.className = "C";
  config.params = {"l=[\"b\"]"};
  // `failed` converts to the exit status: 0 on success, 1 on failure.
  return mlir::failed(ev::evalMain(
      llvm::outs(),
      llvm::MemoryBuffer::getMemBuffer(
          "om.class @C(%l: !om.list<!om.string>) -> (l: !om.list<!om.string>) "
          "{ om.class.fields %l : !om.list<!om.string> }"),
      registry, config));
}

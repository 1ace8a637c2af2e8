//===- Passes.cpp - C API of the om passes --------------------------------===//

#include "om-c/Passes.h"

#include "mlir/CAPI/IR.h"
#include "mlir/CAPI/Pass.h"
#include "mlir/CAPI/Support.h"
#include "mlir/IR/Diagnostics.h"
#include "om/Passes.h"

using namespace mlir;

// Exposes registration and creation of the om passes to C callers, who receive each created pass
// as a raw handle.
void omRegisterPasses() { tessark::om::registerOMPasses(); }

MlirPass omCreateFreezePathsPass() {
  return wrap(tessark::om::createFreezePathsPass().release());
}
void omRegisterFreezePathsPass() { tessark::om::registerFreezePathsPass(); }

// The context serves just to report bad options: the handler gathers the parser's message, which
// is emitted as one diagnostic, and a null pass is returned. On success release hands ownership to
// the caller.
MlirPass omCreateElaboratePass(MlirContext ctx, MlirStringRef options) {
  std::unique_ptr<Pass> pass = tessark::om::createElaboratePass();
  std::string message;
  llvm::raw_string_ostream os(message);
  auto errorHandler = [&](const llvm::Twine &error) {
    os << error;
    return failure();
  };
  if (failed(pass->initializeOptions(unwrap(options), errorHandler))) {
    emitError(UnknownLoc::get(unwrap(ctx)))
        << "om-elaborate: invalid options: " << message;
    return {nullptr};
  }
  return wrap(pass.release());
}
void omRegisterElaboratePass() { tessark::om::registerElaboratePass(); }

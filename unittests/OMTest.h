//===- OMTest.h - The fixture the unit tests share --------------*- C++ -*-===//

#ifndef TESSARK_UNITTESTS_OMTEST_H
#define TESSARK_UNITTESTS_OMTEST_H

#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/OwningOpRef.h"
#include "om/InitAllDialects.h"
#include "llvm/Support/raw_ostream.h"
#include "gtest/gtest.h"
#include <functional>
#include <string>
#include <vector>

namespace tessark::om {

/// A context with the om and hw dialects loaded, an empty module with a
/// builder at its end, and the text of every diagnostic reported.
class OMTest : public ::testing::Test {
protected:
  OMTest() {
    registerAllDialects(context);
    context.loadAllAvailableDialects();
    module = mlir::ModuleOp::create(loc);
    builder.setInsertionPointToEnd(module->getBody());
  }

  /// An error emitter at `loc`, as `getChecked` and the property converters
  /// take it.
  std::function<mlir::InFlightDiagnostic()> emitError() {
    return [this] { return mlir::emitError(loc); };
  }

  static std::string print(mlir::Type type) {
    std::string text;
    llvm::raw_string_ostream os(text);
    type.print(os);
    return text;
  }
  static std::string print(mlir::Attribute attr) {
    std::string text;
    llvm::raw_string_ostream os(text);
    attr.print(os);
    return text;
  }
  static std::string print(mlir::Operation *op,
                           mlir::OpPrintingFlags flags = {}) {
    std::string text;
    llvm::raw_string_ostream os(text);
    op->print(os, flags);
    return text;
  }

  mlir::MLIRContext context;
  mlir::Location loc = mlir::UnknownLoc::get(&context);
  mlir::OpBuilder builder{&context};
  mlir::OwningOpRef<mlir::ModuleOp> module;
  std::vector<std::string> messages;
  mlir::ScopedDiagnosticHandler handler{
      &context,
      [this](mlir::Diagnostic &diag) { messages.push_back(diag.str()); }};
};

} // namespace tessark::om

#endif // TESSARK_UNITTESTS_OMTEST_H

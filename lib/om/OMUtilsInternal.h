//===- OMUtilsInternal.h - Helpers shared inside the library ----*- C++ -*-===//
//
// The nesting limit of the type and attribute parsers, and the parsers and
// printers of the path string directives of the frozen path operations.
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_OM_OMUTILSINTERNAL_H
#define TESSARK_OM_OMUTILSINTERNAL_H

#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/OpImplementation.h"
#include "om/OMAttributes.h"

namespace tessark::om {

/// Counts the om types and attributes being parsed on this thread. Their
/// parsers recurse through MLIR's, so deeper nesting is refused with a
/// diagnostic before it can exhaust the stack. That diagnostic is the only
/// one: the errors of the enclosing parsers on their way out are dropped.
class NestingGuard {
public:
  static constexpr unsigned kMaxDepth = 256;

  NestingGuard() : current(state()) { ++current.depth; }
  ~NestingGuard();
  NestingGuard(const NestingGuard &) = delete;
  NestingGuard &operator=(const NestingGuard &) = delete;

  /// Whether the nesting is within the limit; emits the error if not.
  mlir::LogicalResult check(mlir::AsmParser &parser, llvm::SMLoc loc) const;

private:
  struct State {
    unsigned depth = 0;
    /// Once the limit is hit, until the outermost guard ends: the context
    /// whose diagnostics from this thread are dropped, and the handler that
    /// drops them.
    mlir::MLIRContext *mutedContext = nullptr;
    mlir::DiagnosticEngine::HandlerID mutedHandler = 0;
  };
  static State &state();

  /// This thread's state, looked up once.
  State &current;
};

/// The custom<BasePathString> directive of `om.frozenbasepath_create`: a
/// quoted base path string, or the properties the notation cannot spell.
mlir::ParseResult parseBasePathString(mlir::OpAsmParser &parser,
                                      PathAttr &path);

/// The custom<PathString> directive of `om.frozenpath_create`: a quoted full
/// path string, or the properties the notation cannot spell.
mlir::ParseResult parsePathString(mlir::OpAsmParser &parser, PathAttr &path,
                                  mlir::StringAttr &module,
                                  mlir::StringAttr &ref,
                                  mlir::StringAttr &field);

/// Prints `path` as a quoted base path string: `"Top/core:Core/alu"`.
void printBasePathString(mlir::OpAsmPrinter &printer, mlir::Operation *op,
                         PathAttr path);

/// Prints a quoted full path string: `"Top/core:Core/alu:ALU>regs[3].valid"`.
void printPathString(mlir::OpAsmPrinter &printer, mlir::Operation *op,
                     PathAttr path, mlir::StringAttr module,
                     mlir::StringAttr ref, mlir::StringAttr field);

} // namespace tessark::om

#endif // TESSARK_OM_OMUTILSINTERNAL_H

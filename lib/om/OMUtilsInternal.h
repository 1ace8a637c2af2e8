//===- OMUtilsInternal.h - Path string printers -----------------*- C++ -*-===//
//
// Printers of the path string notation read by parseBasePath and parsePath,
// used by the custom syntax of the frozen path operations.
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_OM_OMUTILSINTERNAL_H
#define TESSARK_OM_OMUTILSINTERNAL_H

#include "mlir/IR/OpImplementation.h"
#include "om/OMAttributes.h"

namespace tessark::om {

/// Counts the om types and attributes being parsed on this thread. Their
/// parsers recurse through MLIR's, so deeper nesting is refused with a
/// diagnostic before it can exhaust the stack.
class NestingGuard {
public:
  static constexpr unsigned kMaxDepth = 256;

  NestingGuard() { ++depth(); }
  ~NestingGuard() { --depth(); }
  NestingGuard(const NestingGuard &) = delete;
  NestingGuard &operator=(const NestingGuard &) = delete;

  /// Whether the nesting is within the limit; emits the error if not.
  mlir::LogicalResult check(mlir::AsmParser &parser, llvm::SMLoc loc) const {
    if (depth() <= kMaxDepth)
      return mlir::success();
    return parser.emitError(loc) << "om types and attributes nested more than "
                                 << kMaxDepth << " levels deep";
  }

private:
  static unsigned &depth() {
    static thread_local unsigned value = 0;
    return value;
  }
};

/// Prints `path` as a quoted base path string: `"Top/core:Core/alu"`.
void printBasePathString(mlir::OpAsmPrinter &printer, mlir::Operation *op,
                         PathAttr path);

/// Prints a quoted full path string: `"Top/core:Core/alu:ALU>regs[3].valid"`.
void printPathString(mlir::OpAsmPrinter &printer, mlir::Operation *op,
                     PathAttr path, mlir::StringAttr module,
                     mlir::StringAttr ref, mlir::StringAttr field);

} // namespace tessark::om

#endif // TESSARK_OM_OMUTILSINTERNAL_H

//===- OMUtils.h - Object model utilities -----------------------*- C++ -*-===//

#ifndef TESSARK_OM_OMUTILS_H
#define TESSARK_OM_OMUTILS_H

#include "mlir/Support/LLVM.h"
#include "om/OMAttributes.h"

namespace tessark::om {

/// One instance step of a path string, (module, instance), as views into it.
using PathStepRef = std::pair<llvm::StringRef, llvm::StringRef>;

/// Parses a base path string: empty, or `Module/instance` steps joined by
/// `:`, such as `Top/core:Core/alu`. On success sets `path`. Emits no
/// diagnostic.
mlir::ParseResult parseBasePath(mlir::MLIRContext *context,
                                llvm::StringRef spelling, PathAttr &path);

/// Parses a full path string `Module(/instance:Module)*(>ref(selector)*)?`,
/// where a selector is `[index]` or `.name`, such as
/// `Top/core:Core/alu:ALU>regs[3].valid`. On success sets the instance steps
/// `path`, the module holding the target `module`, the target `ref` and the
/// selectors `field` (both empty without `>`). Emits no diagnostic.
mlir::ParseResult parsePath(mlir::MLIRContext *context,
                            llvm::StringRef spelling, PathAttr &path,
                            mlir::StringAttr &module, mlir::StringAttr &ref,
                            mlir::StringAttr &field);

/// The same two parsers without a context: the parts are views into
/// `spelling`, and nothing is created. With `allowEmptyModule`, the path may
/// also leave out the module holding the target, as the path printer writes
/// a path whose module is not known: `Top/core:Core/alu:`, or nothing at all.
mlir::ParseResult parseBasePath(llvm::StringRef spelling,
                                llvm::SmallVectorImpl<PathStepRef> &steps);
mlir::ParseResult parsePath(llvm::StringRef spelling,
                            llvm::SmallVectorImpl<PathStepRef> &steps,
                            llvm::StringRef &module, llvm::StringRef &ref,
                            llvm::StringRef &field,
                            bool allowEmptyModule = false);

/// Writes the base path string of `path` (`Top/core:Core/alu`) to `os`, with
/// names verbatim and no quotes.
void printBasePath(llvm::raw_ostream &os, PathAttr path);
/// The same for steps given as (module, instance) name pairs.
void printBasePath(
    llvm::raw_ostream &os,
    llvm::ArrayRef<std::pair<llvm::StringRef, llvm::StringRef>> steps);

/// Writes the path string of instance steps `path`, the module holding the
/// target `module`, the target `ref` and the selectors `field`
/// (`Top/core:Core/alu:ALU>regs[3].valid`) to `os`, with names verbatim and
/// no quotes.
void printPath(llvm::raw_ostream &os, PathAttr path, llvm::StringRef module,
               llvm::StringRef ref, llvm::StringRef field);
/// The same for steps given as (module, instance) name pairs.
void printPath(
    llvm::raw_ostream &os,
    llvm::ArrayRef<std::pair<llvm::StringRef, llvm::StringRef>> steps,
    llvm::StringRef module, llvm::StringRef ref, llvm::StringRef field);

} // namespace tessark::om

#endif // TESSARK_OM_OMUTILS_H

//===- ToolOptions.h - The options the tools list ---------------*- C++ -*-===//

#ifndef TESSARK_TOOLOPTIONS_H
#define TESSARK_TOOLOPTIONS_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/Support/CommandLine.h"

namespace tessark {

/// Hides from `--help` every command-line option registered so far except
/// the generic ones (`--help`, `--version`) and those of `keep`. Called first
/// in `main`, it hides the options of LLVM's libraries (its backends and
/// passes), which register as they load, and keeps MLIR's general options,
/// which register when a tool asks for them (registerMLIRContextCLOptions and
/// the like). Hidden options still work.
inline void
hideLLVMOptions(llvm::ArrayRef<const llvm::cl::OptionCategory *> keep = {}) {
  for (auto &entry : llvm::cl::getRegisteredOptions()) {
    llvm::cl::Option *option = entry.second;
    bool kept =
        llvm::any_of(option->Categories, [&](llvm::cl::OptionCategory *cat) {
          // LLVM keeps its generic category to itself.
          return cat->getName() == "Generic Options" ||
                 llvm::is_contained(keep, cat);
        });
    if (!kept)
      option->setHiddenFlag(llvm::cl::ReallyHidden);
  }
}

/// Whether `name` was given on the command line.
inline bool wasGiven(llvm::StringRef name) {
  llvm::cl::Option *option = llvm::cl::getRegisteredOptions().lookup(name);
  return option && option->getNumOccurrences();
}

} // namespace tessark

#endif // TESSARK_TOOLOPTIONS_H

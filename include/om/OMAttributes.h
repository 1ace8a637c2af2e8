//===- OMAttributes.h - Object model attributes -----------------*- C++ -*-===//

#ifndef TESSARK_OM_OMATTRIBUTES_H
#define TESSARK_OM_OMATTRIBUTES_H

#include "hw/HWAttributes.h"
#include "om/OMTypes.h"
#include "mlir/IR/Attributes.h"
#include "mlir/IR/BuiltinAttributeInterfaces.h"
#include "mlir/IR/BuiltinAttributes.h"
#include "llvm/ADT/Hashing.h"

namespace tessark::om {

/// One step of an instance path: the instance `instance` inside the module
/// `module`.
struct PathElement {
  PathElement(mlir::StringAttr module, mlir::StringAttr instance)
      : module(module), instance(instance) {}

  bool operator==(const PathElement &rhs) const {
    return module == rhs.module && instance == rhs.instance;
  }
  bool operator!=(const PathElement &rhs) const { return !(*this == rhs); }

  mlir::StringAttr module;
  mlir::StringAttr instance;
};

inline llvm::hash_code hash_value(const PathElement &element) {
  return llvm::hash_combine(element.module, element.instance);
}

} // namespace tessark::om

#include "om/OMEnums.h.inc"

#define GET_ATTRDEF_CLASSES
#include "om/OMAttributes.h.inc"

#endif // TESSARK_OM_OMATTRIBUTES_H

//===- OMOpInterfaces.h - Object model interfaces ---------------*- C++ -*-===//

#ifndef TESSARK_OM_OMOPINTERFACES_H
#define TESSARK_OM_OMOPINTERFACES_H

#include "om/OMAttributes.h"
#include "om/OMRules.h"
#include "om/OMTypes.h"
#include "mlir/IR/AttrTypeSubElements.h"
#include "mlir/IR/OpDefinition.h"
#include "mlir/IR/OpImplementation.h"
#include "mlir/IR/SymbolTable.h"
#include "llvm/ADT/APSInt.h"

namespace tessark::om {
/// The value of `result`, or failure after emitting its error on `op`:
/// "'om.integer.shl' op shift amount must be non-negative".
mlir::FailureOr<llvm::APSInt> emitIntegerRuleResult(mlir::Operation *op,
                                                    IntegerRuleResult result);
} // namespace tessark::om

#include "om/OMOpInterfaces.h.inc"

//===----------------------------------------------------------------------===//
// ClassLike
//===----------------------------------------------------------------------===//

/// Return the type of field `name` of `classLike`, or nothing when its
/// `fieldTypes` has no type entry of that name.
std::optional<mlir::Type>
getClassLikeFieldType(tessark::om::ClassLike classLike, mlir::StringAttr name);

/// Replace the types nested in the `fieldTypes` of `classLike`.
void replaceClassLikeFieldTypes(tessark::om::ClassLike classLike,
                                mlir::AttrTypeReplacer &replacer);

/// Return the `fieldTypes` entry of a field `name` of type `type`.
mlir::NamedAttribute makeFieldType(mlir::StringAttr name, mlir::Type type);

/// Return `name` mapped to `index` as an index attribute.
mlir::NamedAttribute makeFieldIdx(mlir::MLIRContext *context,
                                  mlir::StringAttr name, unsigned index);

/// Check that `classLike` names each of its body arguments.
mlir::LogicalResult verifyClassLike(tessark::om::ClassLike classLike);

/// Propose the formal parameter names as names of the body arguments.
void getClassLikeAsmBlockArgumentNames(tessark::om::ClassLike classLike,
                                       mlir::Region &region,
                                       mlir::OpAsmSetValueNameFn setNameFn);

// The same functions under the dialect's namespace, so that client code can
// use one namespace. These name the global functions themselves, so a call
// after `using namespace tessark::om` is not ambiguous.
namespace tessark::om {
using ::getClassLikeAsmBlockArgumentNames;
using ::getClassLikeFieldType;
using ::makeFieldIdx;
using ::makeFieldType;
using ::replaceClassLikeFieldTypes;
using ::verifyClassLike;
} // namespace tessark::om

#endif // TESSARK_OM_OMOPINTERFACES_H

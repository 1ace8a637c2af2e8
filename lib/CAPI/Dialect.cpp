//===- Dialect.cpp - C API of the om and hw dialects ----------------------===//

#include "om-c/Dialect.h"

#include "hw/HWDialect.h"
#include "mlir/CAPI/IR.h"
#include "mlir/CAPI/Registration.h"
#include "mlir/CAPI/Support.h"
#include "mlir/IR/Diagnostics.h"
#include "om/InitAllDialects.h"
#include "om/OMAttributes.h"
#include "om/OMDialect.h"
#include "om/OMTypes.h"
#include "llvm/ADT/APSInt.h"
#include "llvm/ADT/SmallString.h"

using namespace mlir;
namespace om = tessark::om;

// Exposes the object model's types and attributes to C by unwrapping a handle, acting on the C++
// object and wrapping the result. The objects are uniqued in an MLIRContext that owns them, so
// handles need no release and must not outlive that context. The `IsA` functions test a handle's
// kind with `isa`; the accessors use `cast`, so callers test first. Integer and list attributes
// are built through `getChecked` and come back as a null handle on failure, with errors going to
// the context's diagnostic engine.
MLIR_DEFINE_CAPI_DIALECT_REGISTRATION(OM, om, tessark::om::OMDialect)
MLIR_DEFINE_CAPI_DIALECT_REGISTRATION(HW, hw, tessark::hw::HWDialect)

void omRegisterDialects(MlirDialectRegistry registry) {
  // Only the registry changes here; a context learns of the dialects once this registry is
  // appended to it.
  tessark::registerAllDialects(*unwrap(registry));
}

//===----------------------------------------------------------------------===//
// Types
//===----------------------------------------------------------------------===//

bool omTypeIsAClassType(MlirType type) {
  return isa<om::ClassType>(unwrap(type));
}
MlirTypeID omClassTypeGetTypeID() { return wrap(om::ClassType::getTypeID()); }
MlirType omClassTypeGet(MlirContext ctx, MlirStringRef name) {
  MLIRContext *context = unwrap(ctx);
  // Nothing looks the class up, so a type may name a class that no module defines. The name is
  // passed without the leading `@`.
  return wrap(om::ClassType::get(
      context, FlatSymbolRefAttr::get(context, unwrap(name))));
}
MlirStringRef omClassTypeGetName(MlirType type) {
  // The result is a view of the string held by the context, not a copy.
  return wrap(cast<om::ClassType>(unwrap(type)).getClassName().getValue());
}

bool omTypeIsAListType(MlirType type) {
  return isa<om::ListType>(unwrap(type));
}
MlirTypeID omListTypeGetTypeID() { return wrap(om::ListType::getTypeID()); }
MlirType omListTypeGet(MlirType elementType) {
  // The context is taken from the element type, which therefore must not be null.
  return wrap(om::ListType::get(unwrap(elementType)));
}
MlirType omListTypeGetElementType(MlirType type) {
  return wrap(cast<om::ListType>(unwrap(type)).getElementType());
}

// Defines the three C functions of a type without parameters. `Name` is the C spelling and `Class`
// the C++ one: (Integer, OMIntegerType) gives `omTypeIsAIntegerType`, `omIntegerTypeGetTypeID` and
// `omIntegerTypeGet`. With the context as the only input, repeated calls on one context return the
// same type.
#define DEFINE_SIMPLE_TYPE(Name, Class)                                        \
  bool omTypeIsA##Name##Type(MlirType type) {                                  \
    return isa<om::Class>(unwrap(type));                                       \
  }                                                                            \
  MlirTypeID om##Name##TypeGetTypeID() {                                       \
    return wrap(om::Class::getTypeID());                                       \
  }                                                                            \
  MlirType om##Name##TypeGet(MlirContext ctx) {                                \
    return wrap(om::Class::get(unwrap(ctx)));                                  \
  }
DEFINE_SIMPLE_TYPE(Integer, OMIntegerType)
DEFINE_SIMPLE_TYPE(String, StringType)
DEFINE_SIMPLE_TYPE(Reference, ReferenceType)
DEFINE_SIMPLE_TYPE(SymbolRef, SymbolRefType)
DEFINE_SIMPLE_TYPE(BasePath, BasePathType)
DEFINE_SIMPLE_TYPE(Path, PathType)
DEFINE_SIMPLE_TYPE(FrozenBasePath, FrozenBasePathType)
DEFINE_SIMPLE_TYPE(FrozenPath, FrozenPathType)
DEFINE_SIMPLE_TYPE(Any, AnyType)
#undef DEFINE_SIMPLE_TYPE

//===----------------------------------------------------------------------===//
// Attributes
//===----------------------------------------------------------------------===//

/// Emits verifier errors of the attribute builders at an unknown location.
static auto emitAt(MLIRContext *context) {
  // The context pointer is captured by value, so the callback stays valid after this function
  // returns. `getChecked` calls it only when it has an error to report.
  return [context] { return emitError(UnknownLoc::get(context)); };
}

bool omAttrIsAIntegerAttr(MlirAttribute attr) {
  return isa<om::IntegerAttr>(unwrap(attr));
}
MlirTypeID omIntegerAttrGetTypeID() {
  return wrap(om::IntegerAttr::getTypeID());
}
MlirAttribute omIntegerAttrGet(MlirAttribute value) {
  // A null handle is accepted here and gives null silently, because without an attribute there is
  // no context to report to. An attribute of another kind gives null with a diagnostic.
  auto integer = dyn_cast_or_null<mlir::IntegerAttr>(unwrap(value));
  if (!integer) {
    if (unwrap(value))
      emitError(UnknownLoc::get(unwrap(value).getContext()))
          << "#om.integer wraps a builtin integer attribute, not "
          << unwrap(value);
    return MlirAttribute{nullptr};
  }
  MLIRContext *context = integer.getContext();
  return wrap(om::IntegerAttr::getChecked(emitAt(context), context, integer));
}
MlirAttribute omIntegerAttrGetValue(MlirAttribute attr) {
  return wrap(cast<om::IntegerAttr>(unwrap(attr)).getValue());
}

/// The value of an `#om.integer`, signed unless its type is unsigned.
static llvm::APSInt integerValue(MlirAttribute attr) {
  mlir::IntegerAttr value = cast<om::IntegerAttr>(unwrap(attr)).getValue();
  // The second argument of APSInt means "is unsigned", so signless values read as signed: eight
  // set bits are -1 as `i8` but 255 as `ui8`.
  return llvm::APSInt(value.getValue(), value.getType().isUnsignedInteger());
}

bool omIntegerAttrGetInt64(MlirAttribute attr, int64_t *result) {
  llvm::APSInt value = integerValue(attr);
  // Values outside the int64_t range leave `*result` untouched. A `ui64` of 9223372036854775808
  // (2^63) returns false, and callers can turn to the decimal form instead.
  if (!value.isRepresentableByInt64())
    return false;
  *result = value.getExtValue();
  return true;
}
void omIntegerAttrGetDecimal(MlirAttribute attr, MlirStringCallback callback,
                             void *userData) {
  // The 32 characters are only the inline capacity; wider integers grow the buffer on the heap.
  llvm::SmallString<32> text;
  integerValue(attr).toString(text, 10);
  // The text lives in a local buffer, so the callback must copy whatever it wants to keep.
  callback(wrap(llvm::StringRef(text)), userData);
}

bool omAttrIsAListAttr(MlirAttribute attr) {
  return isa<om::ListAttr>(unwrap(attr));
}
MlirTypeID omListAttrGetTypeID() { return wrap(om::ListAttr::getTypeID()); }
MlirAttribute omListAttrGet(MlirType elementType, intptr_t numElements,
                            MlirAttribute const *elements) {
  Type type = unwrap(elementType);
  // The element type supplies the context even for an empty list, so it must not be null. With
  // `numElements` 0, `elements` is never read.
  MLIRContext *context = type.getContext();
  llvm::SmallVector<Attribute> attrs;
  for (intptr_t i = 0; i < numElements; ++i) {
    // Null elements are caught before the array attribute is built, and the message gives the
    // zero-based index of the first one.
    if (!unwrap(elements[i])) {
      emitError(UnknownLoc::get(context)) << "list element " << i << " is null";
      return MlirAttribute{nullptr};
    }
    attrs.push_back(unwrap(elements[i]));
  }
  return wrap(om::ListAttr::getChecked(emitAt(context), context, type,
                                       ArrayAttr::get(context, attrs)));
}
MlirType omListAttrGetElementType(MlirAttribute attr) {
  return wrap(cast<om::ListAttr>(unwrap(attr)).getElementType());
}
intptr_t omListAttrGetNumElements(MlirAttribute attr) {
  return cast<om::ListAttr>(unwrap(attr)).getElements().size();
}
MlirAttribute omListAttrGetElement(MlirAttribute attr, intptr_t pos) {
  // `pos` must be at least 0 and less than `omListAttrGetNumElements`.
  return wrap(cast<om::ListAttr>(unwrap(attr)).getElements()[pos]);
}

bool omAttrIsASymbolRefAttr(MlirAttribute attr) {
  return isa<om::SymbolRefAttr>(unwrap(attr));
}
MlirTypeID omSymbolRefAttrGetTypeID() {
  return wrap(om::SymbolRefAttr::getTypeID());
}
MlirAttribute omSymbolRefAttrGet(MlirContext ctx, MlirStringRef name) {
  MLIRContext *context = unwrap(ctx);
  return wrap(om::SymbolRefAttr::get(
      context, FlatSymbolRefAttr::get(context, unwrap(name))));
}
MlirStringRef omSymbolRefAttrGetName(MlirAttribute attr) {
  return wrap(cast<om::SymbolRefAttr>(unwrap(attr)).getRef().getValue());
}

bool omAttrIsAReferenceAttr(MlirAttribute attr) {
  return isa<om::ReferenceAttr>(unwrap(attr));
}
MlirTypeID omReferenceAttrGetTypeID() {
  return wrap(om::ReferenceAttr::getTypeID());
}
MlirAttribute omReferenceAttrGet(MlirContext ctx, MlirStringRef module,
                                 MlirStringRef name) {
  MLIRContext *context = unwrap(ctx);
  // The module and name strings are interned in the context, so the caller's buffers may be freed
  // after the call.
  return wrap(om::ReferenceAttr::get(
      context,
      tessark::hw::InnerRefAttr::get(StringAttr::get(context, unwrap(module)),
                                     StringAttr::get(context, unwrap(name)))));
}
MlirStringRef omReferenceAttrGetModule(MlirAttribute attr) {
  return wrap(cast<om::ReferenceAttr>(unwrap(attr))
                  .getInnerRef()
                  .getModuleRef()
                  .getValue());
}
MlirStringRef omReferenceAttrGetName(MlirAttribute attr) {
  return wrap(
      cast<om::ReferenceAttr>(unwrap(attr)).getInnerRef().getName().getValue());
}

bool omAttrIsAPathAttr(MlirAttribute attr) {
  return isa<om::PathAttr>(unwrap(attr));
}
MlirTypeID omPathAttrGetTypeID() { return wrap(om::PathAttr::getTypeID()); }
MlirAttribute omPathAttrGet(MlirContext ctx, intptr_t numSteps,
                            MlirStringRef const *modules,
                            MlirStringRef const *instances) {
  MLIRContext *context = unwrap(ctx);
  llvm::SmallVector<om::PathElement> steps;
  // The two arrays run in parallel, each `numSteps` long: modules {Top, Core} with instances
  // {core, alu} make the steps of `Top/core:Core/alu`. Zero steps give an empty path without
  // reading either array.
  for (intptr_t i = 0; i < numSteps; ++i)
    steps.emplace_back(StringAttr::get(context, unwrap(modules[i])),
                       StringAttr::get(context, unwrap(instances[i])));
  return wrap(om::PathAttr::get(context, steps));
}
intptr_t omPathAttrGetNumSteps(MlirAttribute attr) {
  return cast<om::PathAttr>(unwrap(attr)).getPath().size();
}
MlirStringRef omPathAttrGetModule(MlirAttribute attr, intptr_t pos) {
  // `pos` counts steps from the outermost, starting at 0, and must be below
  // `omPathAttrGetNumSteps`; the same index in `omPathAttrGetInstance` gives the other half of the
  // step.
  return wrap(
      cast<om::PathAttr>(unwrap(attr)).getPath()[pos].module.getValue());
}
MlirStringRef omPathAttrGetInstance(MlirAttribute attr, intptr_t pos) {
  return wrap(
      cast<om::PathAttr>(unwrap(attr)).getPath()[pos].instance.getValue());
}

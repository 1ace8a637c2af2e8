/*===- om-c/Dialect.h - C API of the om and hw dialects -----------*- C -*-===*\
|*                                                                            *|
|* The dialect handles of `om` and `hw`, and the om types and attributes, in  *|
|* the conventions of MLIR's C API (mlir-c/IR.h): `omTypeIsA<Name>Type` and   *|
|* `omAttrIsA<Name>Attr` test a handle, `om<Name>TypeGet`/`om<Name>AttrGet`   *|
|* build one, `om<Name>TypeGet<Part>` reads it, `...GetTypeID` gives its      *|
|* TypeID. Types and attributes are owned by their context; string refs that  *|
|* these functions return point into the context and live as long as it.      *|
|* Functions that take a type or attribute expect one of the kind they name.  *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef TESSARK_OM_C_DIALECT_H
#define TESSARK_OM_C_DIALECT_H

#include "mlir-c/IR.h"
#include "mlir-c/Support.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* mlirGetDialectHandle__om__() and mlirGetDialectHandle__hw__(). Loading om
 * loads hw, on which it depends. */
MLIR_DECLARE_CAPI_DIALECT_REGISTRATION(OM, om);
MLIR_DECLARE_CAPI_DIALECT_REGISTRATION(HW, hw);

/* Inserts the om and hw dialects into `registry`. */
MLIR_CAPI_EXPORTED void omRegisterDialects(MlirDialectRegistry registry);

/*===----------------------------------------------------------------------===*\
|* Types                                                                      *|
\*===----------------------------------------------------------------------===*/

/* !om.class.type<@Name> */
MLIR_CAPI_EXPORTED bool omTypeIsAClassType(MlirType type);
MLIR_CAPI_EXPORTED MlirTypeID omClassTypeGetTypeID(void);
MLIR_CAPI_EXPORTED MlirType omClassTypeGet(MlirContext ctx, MlirStringRef name);
/* The class name, without `@`. */
MLIR_CAPI_EXPORTED MlirStringRef omClassTypeGetName(MlirType type);

/* !om.list<T> */
MLIR_CAPI_EXPORTED bool omTypeIsAListType(MlirType type);
MLIR_CAPI_EXPORTED MlirTypeID omListTypeGetTypeID(void);
MLIR_CAPI_EXPORTED MlirType omListTypeGet(MlirType elementType);
MLIR_CAPI_EXPORTED MlirType omListTypeGetElementType(MlirType type);

/* The types without parameters: !om.integer, !om.string, !om.ref,
 * !om.sym_ref, !om.basepath, !om.path, !om.frozenbasepath, !om.frozenpath
 * and !om.any. */
#define TESSARK_OM_C_SIMPLE_TYPE(Name)                                         \
  MLIR_CAPI_EXPORTED bool omTypeIsA##Name##Type(MlirType type);                \
  MLIR_CAPI_EXPORTED MlirTypeID om##Name##TypeGetTypeID(void);                 \
  MLIR_CAPI_EXPORTED MlirType om##Name##TypeGet(MlirContext ctx)
TESSARK_OM_C_SIMPLE_TYPE(Integer);
TESSARK_OM_C_SIMPLE_TYPE(String);
TESSARK_OM_C_SIMPLE_TYPE(Reference);
TESSARK_OM_C_SIMPLE_TYPE(SymbolRef);
TESSARK_OM_C_SIMPLE_TYPE(BasePath);
TESSARK_OM_C_SIMPLE_TYPE(Path);
TESSARK_OM_C_SIMPLE_TYPE(FrozenBasePath);
TESSARK_OM_C_SIMPLE_TYPE(FrozenPath);
TESSARK_OM_C_SIMPLE_TYPE(Any);
#undef TESSARK_OM_C_SIMPLE_TYPE

/*===----------------------------------------------------------------------===*\
|* Attributes                                                                 *|
|*                                                                            *|
|* The builders verify their arguments: on a fault they emit an error         *|
|* through the context's diagnostic handler and return a null attribute.     *|
\*===----------------------------------------------------------------------===*/

/* #om.integer<V : T>, an integer of any width. */
MLIR_CAPI_EXPORTED bool omAttrIsAIntegerAttr(MlirAttribute attr);
MLIR_CAPI_EXPORTED MlirTypeID omIntegerAttrGetTypeID(void);
/* Wraps a builtin signless or signed integer attribute. */
MLIR_CAPI_EXPORTED MlirAttribute omIntegerAttrGet(MlirAttribute value);
/* The wrapped builtin integer attribute. */
MLIR_CAPI_EXPORTED MlirAttribute omIntegerAttrGetValue(MlirAttribute attr);
/* Stores the value in `*result` and returns true when it fits in int64_t;
 * returns false and leaves `*result` alone otherwise. */
MLIR_CAPI_EXPORTED bool omIntegerAttrGetInt64(MlirAttribute attr,
                                              int64_t *result);
/* Calls `callback` with the value in decimal, exact at any width, in one or
 * more pieces. */
MLIR_CAPI_EXPORTED void omIntegerAttrGetDecimal(MlirAttribute attr,
                                                MlirStringCallback callback,
                                                void *userData);

/* #om.list<T, [...]> */
MLIR_CAPI_EXPORTED bool omAttrIsAListAttr(MlirAttribute attr);
MLIR_CAPI_EXPORTED MlirTypeID omListAttrGetTypeID(void);
/* A list of `numElements` attributes, each of type `elementType`. */
MLIR_CAPI_EXPORTED MlirAttribute omListAttrGet(MlirType elementType,
                                               intptr_t numElements,
                                               MlirAttribute const *elements);
MLIR_CAPI_EXPORTED MlirType omListAttrGetElementType(MlirAttribute attr);
MLIR_CAPI_EXPORTED intptr_t omListAttrGetNumElements(MlirAttribute attr);
MLIR_CAPI_EXPORTED MlirAttribute omListAttrGetElement(MlirAttribute attr,
                                                      intptr_t pos);

/* #om.sym_ref<@name> */
MLIR_CAPI_EXPORTED bool omAttrIsASymbolRefAttr(MlirAttribute attr);
MLIR_CAPI_EXPORTED MlirTypeID omSymbolRefAttrGetTypeID(void);
MLIR_CAPI_EXPORTED MlirAttribute omSymbolRefAttrGet(MlirContext ctx,
                                                    MlirStringRef name);
/* The symbol name, without `@`. */
MLIR_CAPI_EXPORTED MlirStringRef omSymbolRefAttrGetName(MlirAttribute attr);

/* #om.ref<<@Module::@name>>, an inner symbol of a hardware module. */
MLIR_CAPI_EXPORTED bool omAttrIsAReferenceAttr(MlirAttribute attr);
MLIR_CAPI_EXPORTED MlirTypeID omReferenceAttrGetTypeID(void);
MLIR_CAPI_EXPORTED MlirAttribute omReferenceAttrGet(MlirContext ctx,
                                                    MlirStringRef module,
                                                    MlirStringRef name);
MLIR_CAPI_EXPORTED MlirStringRef omReferenceAttrGetModule(MlirAttribute attr);
MLIR_CAPI_EXPORTED MlirStringRef omReferenceAttrGetName(MlirAttribute attr);

/* #om<path[Module:instance, ...]>, instance steps from a root module. */
MLIR_CAPI_EXPORTED bool omAttrIsAPathAttr(MlirAttribute attr);
MLIR_CAPI_EXPORTED MlirTypeID omPathAttrGetTypeID(void);
/* A path of `numSteps` steps, step i the instance `instances[i]` of the
 * module `modules[i]`. */
MLIR_CAPI_EXPORTED MlirAttribute omPathAttrGet(MlirContext ctx,
                                               intptr_t numSteps,
                                               MlirStringRef const *modules,
                                               MlirStringRef const *instances);
MLIR_CAPI_EXPORTED intptr_t omPathAttrGetNumSteps(MlirAttribute attr);
MLIR_CAPI_EXPORTED MlirStringRef omPathAttrGetModule(MlirAttribute attr,
                                                     intptr_t pos);
MLIR_CAPI_EXPORTED MlirStringRef omPathAttrGetInstance(MlirAttribute attr,
                                                       intptr_t pos);

#ifdef __cplusplus
}
#endif

#endif /* TESSARK_OM_C_DIALECT_H */

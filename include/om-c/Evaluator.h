/*===- om-c/Evaluator.h - C API of the object model evaluator -----*- C -*-===*\
|*                                                                            *|
|* Instantiates a class of a verified module and reads the evaluated object  *|
|* graph through opaque value handles.                                        *|
|*                                                                            *|
|* Ownership:                                                                 *|
|* - An OMEvaluator refers to its module, which must outlive it; destroy it  *|
|*   with omEvaluatorDestroy.                                                 *|
|* - omEvaluatorInstantiate returns an OMEvaluation that owns every value of  *|
|*   that evaluation. Value handles, and the string refs read from them, are  *|
|*   borrowed from it: they stay valid until omEvaluationDestroy, which frees *|
|*   them all at once. An evaluation holds no MLIR state, so it may outlive   *|
|*   its evaluator, module and context.                                       *|
|* - Functions that take a value of some kind expect one of that kind (see    *|
|*   omEvaluatorValueGetKind).                                                *|
|*                                                                            *|
|* Errors (unknown class, wrong parameters, evaluation errors) are emitted    *|
|* as diagnostics through the diagnostic handlers of the module's context,    *|
|* and the function returns a null handle.                                    *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef TESSARK_OM_C_EVALUATOR_H
#define TESSARK_OM_C_EVALUATOR_H

#include "mlir-c/IR.h"
#include "mlir-c/Support.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct OMEvaluator {
  void *ptr;
} OMEvaluator;

typedef struct OMEvaluation {
  void *ptr;
} OMEvaluation;

typedef struct OMEvaluatorValue {
  const void *ptr;
} OMEvaluatorValue;

typedef enum OMEvaluatorValueKind {
  OMEvaluatorValueKindUnknown,
  OMEvaluatorValueKindInteger,
  OMEvaluatorValueKindString,
  OMEvaluatorValueKindList,
  OMEvaluatorValueKindObject,
  OMEvaluatorValueKindBasePath,
  OMEvaluatorValueKindPath,
  OMEvaluatorValueKindReference,
  OMEvaluatorValueKindSymbolRef,
} OMEvaluatorValueKind;

/*===----------------------------------------------------------------------===*\
|* Evaluator                                                                  *|
\*===----------------------------------------------------------------------===*/

/* An evaluator of the classes of `module`, which must be verified. */
MLIR_CAPI_EXPORTED OMEvaluator omEvaluatorNew(MlirModule module);
MLIR_CAPI_EXPORTED void omEvaluatorDestroy(OMEvaluator evaluator);
static inline bool omEvaluatorIsNull(OMEvaluator evaluator) {
  return !evaluator.ptr;
}
MLIR_CAPI_EXPORTED MlirModule omEvaluatorGetModule(OMEvaluator evaluator);

/* Instantiates the class `className` with `numParams` actual parameters, one
 * per formal parameter in order, and evaluates the whole object graph.
 *
 * An actual parameter is an attribute of the formal parameter's type:
 * #om.integer or a builtin integer, a string, #om.list, #om.sym_ref,
 * #om.ref, #om<path[...]> for a frozen base path. A string attribute given
 * for a parameter of another type is read as om-eval reads `--param`
 * (`KIND PATH` for a path, `@Module::@name` for a reference, ...). A null
 * attribute is an unknown value. Returns a null evaluation on failure. */
MLIR_CAPI_EXPORTED OMEvaluation
omEvaluatorInstantiate(OMEvaluator evaluator, MlirStringRef className,
                       intptr_t numParams, MlirAttribute const *actualParams);

static inline bool omEvaluationIsNull(OMEvaluation evaluation) {
  return !evaluation.ptr;
}
/* Frees the evaluation and all its values. */
MLIR_CAPI_EXPORTED void omEvaluationDestroy(OMEvaluation evaluation);
/* The instantiated object. */
MLIR_CAPI_EXPORTED OMEvaluatorValue
omEvaluationGetRoot(OMEvaluation evaluation);

/*===----------------------------------------------------------------------===*\
|* Values                                                                     *|
\*===----------------------------------------------------------------------===*/

static inline bool omEvaluatorValueIsNull(OMEvaluatorValue value) {
  return !value.ptr;
}
MLIR_CAPI_EXPORTED OMEvaluatorValueKind
omEvaluatorValueGetKind(OMEvaluatorValue value);
/* The type as MLIR prints it, such as `!om.integer`, `i1` or
 * `!om.class.type<@CPU>`. */
MLIR_CAPI_EXPORTED MlirStringRef
omEvaluatorValueGetType(OMEvaluatorValue value);
MLIR_CAPI_EXPORTED bool omEvaluatorValueIsUnknown(OMEvaluatorValue value);

/* Objects. */
MLIR_CAPI_EXPORTED MlirStringRef
omEvaluatorObjectGetClassName(OMEvaluatorValue object);
MLIR_CAPI_EXPORTED intptr_t
omEvaluatorObjectGetNumFields(OMEvaluatorValue object);
/* The name and the value of field `pos`, in declared order. */
MLIR_CAPI_EXPORTED MlirStringRef
omEvaluatorObjectGetFieldName(OMEvaluatorValue object, intptr_t pos);
MLIR_CAPI_EXPORTED OMEvaluatorValue
omEvaluatorObjectGetField(OMEvaluatorValue object, intptr_t pos);
/* The value of the field `name`, or null when the class has none. */
MLIR_CAPI_EXPORTED OMEvaluatorValue
omEvaluatorObjectGetFieldByName(OMEvaluatorValue object, MlirStringRef name);

/* Lists. */
MLIR_CAPI_EXPORTED intptr_t
omEvaluatorListGetNumElements(OMEvaluatorValue list);
MLIR_CAPI_EXPORTED OMEvaluatorValue
omEvaluatorListGetElement(OMEvaluatorValue list, intptr_t pos);

/* Integers: !om.integer of any width and builtin integers; an `i1` is a
 * boolean (0 or 1). */
MLIR_CAPI_EXPORTED bool omEvaluatorIntegerGetInt64(OMEvaluatorValue integer,
                                                   int64_t *result);
/* Calls `callback` with the value in decimal, exact at any width, in one or
 * more pieces. */
MLIR_CAPI_EXPORTED void
omEvaluatorIntegerGetDecimal(OMEvaluatorValue integer,
                             MlirStringCallback callback, void *userData);

/* Strings: the bytes of the string, which may contain NUL. */
MLIR_CAPI_EXPORTED MlirStringRef
omEvaluatorStringGetValue(OMEvaluatorValue string);

/* Base paths (!om.basepath, !om.frozenbasepath): the base path string, such
 * as `Top/core:Core/alu`. */
MLIR_CAPI_EXPORTED MlirStringRef
omEvaluatorBasePathGetText(OMEvaluatorValue basePath);
MLIR_CAPI_EXPORTED bool omEvaluatorBasePathIsFrozen(OMEvaluatorValue basePath);

/* Paths (!om.path, !om.frozenpath): the path string, such as
 * `Top/core:Core/alu:ALU>regs`, and the target kind keyword (`instance`,
 * `member_reference`, ...), empty for the empty path. */
MLIR_CAPI_EXPORTED MlirStringRef omEvaluatorPathGetText(OMEvaluatorValue path);
MLIR_CAPI_EXPORTED MlirStringRef
omEvaluatorPathGetTargetKind(OMEvaluatorValue path);
MLIR_CAPI_EXPORTED bool omEvaluatorPathIsEmpty(OMEvaluatorValue path);
MLIR_CAPI_EXPORTED bool omEvaluatorPathIsFrozen(OMEvaluatorValue path);

/* References (!om.ref): the inner symbol `name` of module `module`. */
MLIR_CAPI_EXPORTED MlirStringRef
omEvaluatorReferenceGetModule(OMEvaluatorValue reference);
MLIR_CAPI_EXPORTED MlirStringRef
omEvaluatorReferenceGetName(OMEvaluatorValue reference);

/* Symbol references (!om.sym_ref): the symbol name, without `@`. */
MLIR_CAPI_EXPORTED MlirStringRef
omEvaluatorSymbolRefGetName(OMEvaluatorValue symbolRef);

#ifdef __cplusplus
}
#endif

#endif /* TESSARK_OM_C_EVALUATOR_H */

/* A C program on the installed TessarkOM package: evaluates a class of a
 * model with the C API and prints its fields.
 *
 *   cmake -S examples/c -B build-c -DCMAKE_PREFIX_PATH=<prefix>
 *   cmake --build build-c
 *   build-c/om-c-client examples/soc.mlir Chip base=Top/soc
 *
 * Parameters are given as NAME=VALUE in om-eval's --param notation. As with
 * om-eval --allow-unknown, base paths and paths not given are empty and
 * other parameters not given are unknown.
 */

#include "mlir-c/BuiltinAttributes.h"
#include "mlir-c/Diagnostics.h"
#include "mlir-c/IR.h"
#include "om-c/Dialect.h"
#include "om-c/Evaluator.h"

#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void print(MlirStringRef text, void *userData) {
  fwrite(text.data, 1, text.length, (FILE *)userData);
}

static MlirLogicalResult report(MlirDiagnostic diagnostic, void *userData) {
  (void)userData;
  fprintf(stderr, "error: ");
  mlirDiagnosticPrint(diagnostic, print, stderr);
  fprintf(stderr, "\n");
  return mlirLogicalResultSuccess();
}

static bool equals(MlirStringRef a, const char *b, size_t length) {
  return a.length == length && memcmp(a.data, b, length) == 0;
}

/* The class (or external class) named `name` in `module`, or null. */
static MlirOperation findClass(MlirModule module, const char *name) {
  MlirOperation op = mlirBlockGetFirstOperation(mlirModuleGetBody(module));
  for (; !mlirOperationIsNull(op); op = mlirOperationGetNextInBlock(op)) {
    MlirAttribute symbol = mlirOperationGetAttributeByName(
        op, mlirStringRefCreateFromCString("sym_name"));
    MlirAttribute params = mlirOperationGetAttributeByName(
        op, mlirStringRefCreateFromCString("formalParamNames"));
    if (!mlirAttributeIsNull(symbol) && !mlirAttributeIsNull(params) &&
        equals(mlirStringAttrGetValue(symbol), name, strlen(name)))
      return op;
  }
  MlirOperation none = {NULL};
  return none;
}

/* Sets `params` from the NAME=VALUE arguments for the formal parameters of
 * `cls`; returns false after an error. */
static bool readParams(MlirContext ctx, MlirOperation cls, int argc,
                       char **argv, MlirAttribute *params) {
  MlirAttribute names = mlirOperationGetAttributeByName(
      cls, mlirStringRefCreateFromCString("formalParamNames"));
  MlirBlock body = mlirRegionGetFirstBlock(mlirOperationGetRegion(cls, 0));
  intptr_t numParams = mlirArrayAttrGetNumElements(names);
  intptr_t i;
  int arg;
  for (i = 0; i < numParams; ++i) {
    MlirType type = mlirValueGetType(mlirBlockGetArgument(body, i));
    bool isPath = omTypeIsABasePathType(type) || omTypeIsAPathType(type) ||
                  omTypeIsAFrozenBasePathType(type) ||
                  omTypeIsAFrozenPathType(type);
    /* The empty (base) path is the empty text. */
    params[i] = isPath ? mlirStringAttrGet(ctx, mlirStringRefCreate("", 0))
                       : mlirAttributeGetNull();
  }
  for (arg = 0; arg < argc; ++arg) {
    const char *equal = strchr(argv[arg], '=');
    if (!equal) {
      fprintf(stderr, "error: '%s' is not of the form NAME=VALUE\n", argv[arg]);
      return false;
    }
    for (i = 0; i < numParams; ++i)
      if (equals(mlirStringAttrGetValue(mlirArrayAttrGetElement(names, i)),
                 argv[arg], (size_t)(equal - argv[arg])))
        break;
    if (i == numParams) {
      fprintf(stderr, "error: the class has no parameter '%.*s'\n",
              (int)(equal - argv[arg]), argv[arg]);
      return false;
    }
    /* A string is read by the parameter's type, as om-eval reads --param. */
    params[i] = mlirStringAttrGet(ctx, mlirStringRefCreateFromCString(equal + 1));
  }
  return true;
}

static void printFields(OMEvaluatorValue object) {
  intptr_t i;
  for (i = 0; i < omEvaluatorObjectGetNumFields(object); ++i) {
    OMEvaluatorValue field = omEvaluatorObjectGetField(object, i);
    MlirStringRef name = omEvaluatorObjectGetFieldName(object, i);
    printf("%.*s: ", (int)name.length, name.data);
    if (omEvaluatorValueIsUnknown(field)) {
      printf("unknown\n");
      continue;
    }
    switch (omEvaluatorValueGetKind(field)) {
    case OMEvaluatorValueKindInteger:
      omEvaluatorIntegerGetDecimal(field, print, stdout);
      break;
    case OMEvaluatorValueKindString:
      print(omEvaluatorStringGetValue(field), stdout);
      break;
    case OMEvaluatorValueKindObject:
      print(omEvaluatorObjectGetClassName(field), stdout);
      break;
    case OMEvaluatorValueKindBasePath:
      print(omEvaluatorBasePathGetText(field), stdout);
      break;
    case OMEvaluatorValueKindPath:
      print(omEvaluatorPathGetText(field), stdout);
      break;
    default:
      print(omEvaluatorValueGetType(field), stdout);
    }
    printf("\n");
  }
}

int main(int argc, char **argv) {
  MlirContext ctx;
  MlirModule module;
  MlirOperation cls;
  MlirAttribute *params = NULL;
  intptr_t numParams = 0;
  OMEvaluator evaluator;
  OMEvaluation evaluation = {NULL};

  if (argc < 3) {
    fprintf(stderr, "usage: %s MODEL CLASS [NAME=VALUE...]\n", argv[0]);
    return 2;
  }
  ctx = mlirContextCreate();
  mlirDialectHandleLoadDialect(mlirGetDialectHandle__om__(), ctx);
  mlirContextAttachDiagnosticHandler(ctx, report, NULL, NULL);
  module = mlirModuleCreateParseFromFile(
      ctx, mlirStringRefCreateFromCString(argv[1]));
  if (mlirModuleIsNull(module)) {
    mlirContextDestroy(ctx);
    return 1;
  }

  /* An unknown class is reported by the evaluator, with the nearest name. */
  cls = findClass(module, argv[2]);
  if (!mlirOperationIsNull(cls)) {
    numParams = mlirArrayAttrGetNumElements(mlirOperationGetAttributeByName(
        cls, mlirStringRefCreateFromCString("formalParamNames")));
    params = calloc(numParams ? numParams : 1, sizeof(MlirAttribute));
  }
  evaluator = omEvaluatorNew(module);
  if (mlirOperationIsNull(cls) ||
      readParams(ctx, cls, argc - 3, argv + 3, params))
    evaluation = omEvaluatorInstantiate(
        evaluator, mlirStringRefCreateFromCString(argv[2]), numParams, params);
  free(params);
  omEvaluatorDestroy(evaluator);
  mlirModuleDestroy(module);
  mlirContextDestroy(ctx);
  if (omEvaluationIsNull(evaluation))
    return 1;

  printFields(omEvaluationGetRoot(evaluation));
  omEvaluationDestroy(evaluation);
  return 0;
}

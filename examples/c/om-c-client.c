/* A C program on the installed TessarkOM package: evaluates a class of a
 * model with the C API and prints its fields.
 *
 *   cmake -S examples/c -B build-c -DCMAKE_PREFIX_PATH=<prefix>
 *   cmake --build build-c && build-c/om-c-client examples/soc.mlir Chip
 */

#include "mlir-c/BuiltinAttributes.h"
#include "mlir-c/Diagnostics.h"
#include "mlir-c/IR.h"
#include "om-c/Dialect.h"
#include "om-c/Evaluator.h"

#include <stdio.h>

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

int main(int argc, char **argv) {
  MlirContext ctx;
  MlirModule module;
  OMEvaluator evaluator;
  OMEvaluation evaluation;
  OMEvaluatorValue chip;
  intptr_t i;

  if (argc != 3) {
    fprintf(stderr, "usage: %s MODEL CLASS\n", argv[0]);
    return 2;
  }
  ctx = mlirContextCreate();
  mlirDialectHandleLoadDialect(mlirGetDialectHandle__om__(), ctx);
  mlirContextAttachDiagnosticHandler(ctx, report, NULL, NULL);
  module = mlirModuleCreateParseFromFile(
      ctx, mlirStringRefCreateFromCString(argv[1]));
  if (mlirModuleIsNull(module))
    return 1;

  /* Parameters not given are unknown (null attributes); the example's base
   * paths are given as empty ones. */
  {
    MlirAttribute params[2];
    params[0] = mlirStringAttrGet(ctx, mlirStringRefCreateFromCString(""));
    params[1] = omPathAttrGet(ctx, 0, NULL, NULL);
    evaluator = omEvaluatorNew(module);
    evaluation = omEvaluatorInstantiate(
        evaluator, mlirStringRefCreateFromCString(argv[2]), 2, params);
  }
  omEvaluatorDestroy(evaluator);
  mlirModuleDestroy(module);
  mlirContextDestroy(ctx);
  if (omEvaluationIsNull(evaluation))
    return 1;

  chip = omEvaluationGetRoot(evaluation);
  for (i = 0; i < omEvaluatorObjectGetNumFields(chip); ++i) {
    OMEvaluatorValue field = omEvaluatorObjectGetField(chip, i);
    MlirStringRef name = omEvaluatorObjectGetFieldName(chip, i);
    printf("%.*s: ", (int)name.length, name.data);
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
    case OMEvaluatorValueKindPath:
      print(omEvaluatorPathGetText(field), stdout);
      break;
    default:
      print(omEvaluatorValueGetType(field), stdout);
    }
    printf("\n");
  }
  omEvaluationDestroy(evaluation);
  return 0;
}

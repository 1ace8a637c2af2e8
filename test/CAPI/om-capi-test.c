/*===- om-capi-test.c - Exercises the C API -------------------------------===*\
|*                                                                            *|
|*   om-capi-test build                 builds every om type and attribute    *|
|*   om-capi-test model FILE            describes the types and attributes    *|
|*                                      of a model                            *|
|*   om-capi-test eval FILE CLASS ARG...  evaluates CLASS and writes it as    *|
|*                                      om-eval's JSON; each ARG is an        *|
|*                                      attribute in MLIR syntax, or `?` for  *|
|*                                      an unknown value                      *|
|*   om-capi-test passes FILE PIPELINE  runs a pass pipeline, with its anchor *|
|*                                      prints the module                     *|
|*   om-capi-test passes FILE - OPTIONS runs om-freeze-paths and then         *|
|*                                      om-elaborate with OPTIONS, made by    *|
|*                                      their create functions                *|
|*                                                                            *|
|* Diagnostics are printed to stdout as `error: MESSAGE`.                     *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#include "mlir-c/BuiltinAttributes.h"
#include "mlir-c/BuiltinTypes.h"
#include "mlir-c/Diagnostics.h"
#include "mlir-c/IR.h"
#include "mlir-c/Transforms.h"
#include "om-c/Dialect.h"
#include "om-c/Evaluator.h"
#include "om-c/Passes.h"

#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void printPiece(MlirStringRef text, void *userData) {
  fwrite(text.data, 1, text.length, (FILE *)userData);
}

static void printRef(MlirStringRef text) { printPiece(text, stdout); }

static MlirLogicalResult printDiagnostic(MlirDiagnostic diagnostic,
                                         void *userData) {
  (void)userData;
  printf("error: ");
  mlirDiagnosticPrint(diagnostic, printPiece, stdout);
  printf("\n");
  return mlirLogicalResultSuccess();
}

static MlirContext createContext(void) {
  MlirContext ctx = mlirContextCreate();
  MlirDialectHandle om = mlirGetDialectHandle__om__();
  mlirDialectHandleRegisterDialect(om, ctx);
  mlirDialectHandleLoadDialect(om, ctx);
  mlirContextAttachDiagnosticHandler(ctx, printDiagnostic, NULL, NULL);
  return ctx;
}

static void printType(MlirType type) {
  mlirTypePrint(type, printPiece, stdout);
}

static void printAttr(MlirAttribute attr) {
  mlirAttributePrint(attr, printPiece, stdout);
}

/*===----------------------------------------------------------------------===*\
|* build and model                                                            *|
\*===----------------------------------------------------------------------===*/

/* The name of the om type `type` by its predicate, with its parts. */
static void describeType(MlirType type) {
  if (omTypeIsAClassType(type)) {
    printf("class(");
    printRef(omClassTypeGetName(type));
    printf(")");
  } else if (omTypeIsAListType(type)) {
    printf("list(");
    describeType(omListTypeGetElementType(type));
    printf(")");
  } else if (omTypeIsAIntegerType(type)) {
    printf("integer");
  } else if (omTypeIsAStringType(type)) {
    printf("string");
  } else if (omTypeIsAReferenceType(type)) {
    printf("reference");
  } else if (omTypeIsASymbolRefType(type)) {
    printf("symbolref");
  } else if (omTypeIsABasePathType(type)) {
    printf("basepath");
  } else if (omTypeIsAPathType(type)) {
    printf("path");
  } else if (omTypeIsAFrozenBasePathType(type)) {
    printf("frozenbasepath");
  } else if (omTypeIsAFrozenPathType(type)) {
    printf("frozenpath");
  } else if (omTypeIsAAnyType(type)) {
    printf("any");
  } else {
    printf("other ");
    printType(type);
  }
}

static void describeAttr(MlirAttribute attr) {
  if (omAttrIsAIntegerAttr(attr)) {
    int64_t value;
    printf("integer ");
    omIntegerAttrGetDecimal(attr, printPiece, stdout);
    if (omIntegerAttrGetInt64(attr, &value))
      printf(" int64 %" PRId64, value);
    else
      printf(" (not int64)");
    printf(" builtin ");
    printAttr(omIntegerAttrGetValue(attr));
  } else if (omAttrIsAListAttr(attr)) {
    intptr_t i, n = omListAttrGetNumElements(attr);
    printf("list of ");
    describeType(omListAttrGetElementType(attr));
    printf(" [");
    for (i = 0; i < n; ++i) {
      printf(i ? ", " : "");
      printAttr(omListAttrGetElement(attr, i));
    }
    printf("]");
  } else if (omAttrIsASymbolRefAttr(attr)) {
    printf("symbolref ");
    printRef(omSymbolRefAttrGetName(attr));
  } else if (omAttrIsAReferenceAttr(attr)) {
    printf("reference ");
    printRef(omReferenceAttrGetModule(attr));
    printf(" ");
    printRef(omReferenceAttrGetName(attr));
  } else if (omAttrIsAPathAttr(attr)) {
    intptr_t i, n = omPathAttrGetNumSteps(attr);
    printf("path");
    for (i = 0; i < n; ++i) {
      printf(" ");
      printRef(omPathAttrGetModule(attr, i));
      printf(":");
      printRef(omPathAttrGetInstance(attr, i));
    }
  } else {
    printf("other ");
    printAttr(attr);
  }
}

/* Prints `type`, checks that it reads back as itself and describes it. */
struct Buffer {
  char text[256];
  size_t length;
};

static void appendPiece(MlirStringRef text, void *userData) {
  struct Buffer *buffer = (struct Buffer *)userData;
  size_t room = sizeof buffer->text - 1 - buffer->length;
  size_t length = text.length < room ? text.length : room;
  memcpy(buffer->text + buffer->length, text.data, length);
  buffer->length += length;
  buffer->text[buffer->length] = 0;
}

static void roundTripType(MlirContext ctx, MlirType type) {
  struct Buffer buffer;
  const char *text = buffer.text;
  buffer.length = 0;
  buffer.text[0] = 0;
  mlirTypePrint(type, appendPiece, &buffer);
  printf("%s ", text);
  if (!mlirTypeEqual(
          mlirTypeParseGet(ctx, mlirStringRefCreateFromCString(text)), type))
    printf("(does not read back) ");
  describeType(type);
  printf("\n");
}

static int runBuild(MlirContext ctx) {
  MlirStringRef modules[] = {{"Top", 3}, {"Core", 4}};
  MlirStringRef instances[] = {{"core", 4}, {"alu", 3}};
  MlirAttribute elements[2];
  MlirType i64 = mlirIntegerTypeSignedGet(ctx, 64);
  MlirType types[11];
  MlirAttribute attrs[6];
  int i;

  types[0] = omClassTypeGet(ctx, mlirStringRefCreateFromCString("Widget"));
  types[1] = omListTypeGet(omListTypeGet(omIntegerTypeGet(ctx)));
  types[2] = omIntegerTypeGet(ctx);
  types[3] = omStringTypeGet(ctx);
  types[4] = omReferenceTypeGet(ctx);
  types[5] = omSymbolRefTypeGet(ctx);
  types[6] = omBasePathTypeGet(ctx);
  types[7] = omPathTypeGet(ctx);
  types[8] = omFrozenBasePathTypeGet(ctx);
  types[9] = omFrozenPathTypeGet(ctx);
  types[10] = omAnyTypeGet(ctx);
  for (i = 0; i < 11; ++i)
    roundTripType(ctx, types[i]);
  printf("type ids: %d %d\n",
         mlirTypeIDEqual(mlirTypeGetTypeID(types[1]), omListTypeGetTypeID()),
         mlirTypeIDEqual(mlirTypeGetTypeID(types[2]), omListTypeGetTypeID()));

  attrs[0] = omIntegerAttrGet(mlirIntegerAttrGet(i64, -7));
  elements[0] = mlirStringAttrTypedGet(omStringTypeGet(ctx),
                                       mlirStringRefCreateFromCString("a"));
  elements[1] = mlirStringAttrTypedGet(omStringTypeGet(ctx),
                                       mlirStringRefCreateFromCString("b"));
  attrs[1] = omListAttrGet(omStringTypeGet(ctx), 2, elements);
  attrs[2] = omSymbolRefAttrGet(ctx, mlirStringRefCreateFromCString("Widget"));
  attrs[3] = omReferenceAttrGet(ctx, mlirStringRefCreateFromCString("Top"),
                                mlirStringRefCreateFromCString("w"));
  attrs[4] = omPathAttrGet(ctx, 2, modules, instances);
  attrs[5] = omPathAttrGet(ctx, 0, NULL, NULL);
  for (i = 0; i < 6; ++i) {
    printAttr(attrs[i]);
    printf(" ");
    describeAttr(attrs[i]);
    printf("\n");
  }
  printf("attr id: %d\n", mlirTypeIDEqual(mlirAttributeGetTypeID(attrs[4]),
                                          omPathAttrGetTypeID()));

  /* Builders that reject their arguments. */
  printf("unsigned: %d\n",
         mlirAttributeIsNull(omIntegerAttrGet(
             mlirIntegerAttrGet(mlirIntegerTypeUnsignedGet(ctx, 8), 1))));
  printf("not an integer: %d\n",
         mlirAttributeIsNull(omIntegerAttrGet(elements[0])));
  printf("mistyped list: %d\n", mlirAttributeIsNull(omListAttrGet(
                                    omIntegerTypeGet(ctx), 2, elements)));
  return 0;
}

static int runModel(MlirContext ctx, const char *file) {
  MlirModule module =
      mlirModuleCreateParseFromFile(ctx, mlirStringRefCreateFromCString(file));
  MlirOperation moduleOp, op;
  intptr_t i, n;
  if (mlirModuleIsNull(module))
    return 1;
  moduleOp = mlirModuleGetOperation(module);
  for (i = 0, n = mlirOperationGetNumAttributes(moduleOp); i < n; ++i) {
    MlirNamedAttribute named = mlirOperationGetAttribute(moduleOp, i);
    printRef(mlirIdentifierStr(named.name));
    printf(": ");
    describeAttr(named.attribute);
    printf("\n");
  }
  for (op = mlirBlockGetFirstOperation(mlirModuleGetBody(module));
       !mlirOperationIsNull(op); op = mlirOperationGetNextInBlock(op)) {
    MlirBlock body = mlirRegionGetFirstBlock(mlirOperationGetRegion(op, 0));
    printf("class ");
    printRef(mlirStringAttrGetValue(mlirOperationGetAttributeByName(
        op, mlirStringRefCreateFromCString("sym_name"))));
    printf("\n");
    for (i = 0, n = mlirBlockGetNumArguments(body); i < n; ++i) {
      MlirType type = mlirValueGetType(mlirBlockGetArgument(body, i));
      printf("  ");
      printType(type);
      printf(" ");
      describeType(type);
      printf("\n");
    }
  }
  mlirModuleDestroy(module);
  return 0;
}

/*===----------------------------------------------------------------------===*\
|* eval                                                                       *|
\*===----------------------------------------------------------------------===*/

static void writeString(MlirStringRef text) {
  size_t i;
  putchar('"');
  for (i = 0; i < text.length; ++i) {
    unsigned char c = (unsigned char)text.data[i];
    if (c == '"' || c == '\\')
      printf("\\%c", c);
    else if (c == '\n')
      printf("\\n");
    else if (c == '\t')
      printf("\\t");
    else if (c < 0x20)
      printf("\\u%04x", c);
    else
      putchar(c);
  }
  putchar('"');
}

static int equals(MlirStringRef text, const char *literal) {
  return text.length == strlen(literal) &&
         memcmp(text.data, literal, text.length) == 0;
}

static void newline(int depth) { printf("\n%*s", 2 * depth, ""); }

static void writeKey(const char *key, int depth) {
  newline(depth);
  printf("\"%s\": ", key);
}

/* Writes `value` as om-eval does, for graphs without shared objects. */
static void writeValue(OMEvaluatorValue value, int depth) {
  intptr_t i, n;
  int64_t small;
  switch (omEvaluatorValueGetKind(value)) {
  case OMEvaluatorValueKindUnknown:
    printf("null");
    return;
  case OMEvaluatorValueKindInteger:
    if (equals(omEvaluatorValueGetType(value), "i1")) {
      omEvaluatorIntegerGetInt64(value, &small);
      printf(small ? "true" : "false");
    } else {
      omEvaluatorIntegerGetDecimal(value, printPiece, stdout);
    }
    return;
  case OMEvaluatorValueKindString:
    writeString(omEvaluatorStringGetValue(value));
    return;
  case OMEvaluatorValueKindList:
    n = omEvaluatorListGetNumElements(value);
    if (!n) {
      printf("[]");
      return;
    }
    printf("[");
    for (i = 0; i < n; ++i) {
      printf(i ? "," : "");
      newline(depth + 1);
      writeValue(omEvaluatorListGetElement(value, i), depth + 1);
    }
    newline(depth);
    printf("]");
    return;
  case OMEvaluatorValueKindObject:
    printf("{");
    writeKey("class", depth + 1);
    writeString(omEvaluatorObjectGetClassName(value));
    printf(",");
    writeKey("fields", depth + 1);
    n = omEvaluatorObjectGetNumFields(value);
    printf(n ? "{" : "{}");
    for (i = 0; i < n; ++i) {
      MlirStringRef name = omEvaluatorObjectGetFieldName(value, i);
      OMEvaluatorValue field = omEvaluatorObjectGetField(value, i);
      printf(i ? "," : "");
      newline(depth + 2);
      writeString(name);
      printf(": ");
      if (omEvaluatorObjectGetFieldByName(value, name).ptr != field.ptr)
        printf("(field by name differs)");
      writeValue(field, depth + 2);
    }
    if (n) {
      newline(depth + 1);
      printf("}");
    }
    newline(depth);
    printf("}");
    return;
  case OMEvaluatorValueKindBasePath:
    printf("{");
    writeKey("basepath", depth + 1);
    writeString(omEvaluatorBasePathGetText(value));
    newline(depth);
    printf("}");
    return;
  case OMEvaluatorValueKindPath:
    printf("{");
    writeKey("kind", depth + 1);
    if (omEvaluatorPathIsEmpty(value))
      printf("null");
    else
      writeString(omEvaluatorPathGetTargetKind(value));
    printf(",");
    writeKey("path", depth + 1);
    writeString(omEvaluatorPathGetText(value));
    newline(depth);
    printf("}");
    return;
  case OMEvaluatorValueKindReference:
    printf("{");
    writeKey("module", depth + 1);
    writeString(omEvaluatorReferenceGetModule(value));
    printf(",");
    writeKey("name", depth + 1);
    writeString(omEvaluatorReferenceGetName(value));
    newline(depth);
    printf("}");
    return;
  case OMEvaluatorValueKindSymbolRef:
    printf("{");
    writeKey("symbol", depth + 1);
    writeString(omEvaluatorSymbolRefGetName(value));
    newline(depth);
    printf("}");
    return;
  }
}

/* Prints to stderr the integer fields of `object` that fit in int64_t. */
static void printInt64Fields(OMEvaluatorValue object) {
  intptr_t i, n = omEvaluatorObjectGetNumFields(object);
  for (i = 0; i < n; ++i) {
    OMEvaluatorValue field = omEvaluatorObjectGetField(object, i);
    MlirStringRef name = omEvaluatorObjectGetFieldName(object, i);
    int64_t value;
    if (omEvaluatorValueGetKind(field) != OMEvaluatorValueKindInteger)
      continue;
    fprintf(stderr, "%.*s: ", (int)name.length, name.data);
    if (omEvaluatorIntegerGetInt64(field, &value))
      fprintf(stderr, "%" PRId64 "\n", value);
    else
      fprintf(stderr, "does not fit\n");
  }
  if (!omEvaluatorValueIsNull(omEvaluatorObjectGetFieldByName(
          object, mlirStringRefCreateFromCString("no such field"))))
    fprintf(stderr, "a field that does not exist was found\n");
}

static int runEval(MlirContext ctx, const char *file, const char *className,
                   int numParams, char **params) {
  MlirModule module =
      mlirModuleCreateParseFromFile(ctx, mlirStringRefCreateFromCString(file));
  MlirAttribute *actuals;
  OMEvaluator evaluator;
  OMEvaluation evaluation;
  int i;
  if (mlirModuleIsNull(module)) {
    mlirContextDestroy(ctx);
    return 1;
  }
  actuals = calloc(numParams ? numParams : 1, sizeof *actuals);
  for (i = 0; i < numParams; ++i)
    if (strcmp(params[i], "?") != 0)
      actuals[i] =
          mlirAttributeParseGet(ctx, mlirStringRefCreateFromCString(params[i]));
  evaluator = omEvaluatorNew(module);
  evaluation = omEvaluatorInstantiate(
      evaluator, mlirStringRefCreateFromCString(className), numParams, actuals);
  free(actuals);
  /* The values outlive the evaluator, the module and the context. */
  omEvaluatorDestroy(evaluator);
  mlirModuleDestroy(module);
  mlirContextDestroy(ctx);
  if (omEvaluationIsNull(evaluation))
    return 1;
  writeValue(omEvaluationGetRoot(evaluation), 0);
  printf("\n");
  printInt64Fields(omEvaluationGetRoot(evaluation));
  omEvaluationDestroy(evaluation);
  return 0;
}

/*===----------------------------------------------------------------------===*\
|* passes                                                                     *|
\*===----------------------------------------------------------------------===*/

static int runPasses(MlirContext ctx, const char *file, const char *pipeline,
                     const char *options) {
  MlirModule module =
      mlirModuleCreateParseFromFile(ctx, mlirStringRefCreateFromCString(file));
  MlirPassManager pm;
  MlirOpPassManager opm;
  MlirPass elaborate;
  int result = 1;
  if (mlirModuleIsNull(module))
    return 1;
  pm = mlirPassManagerCreate(ctx);
  opm = mlirPassManagerGetAsOpPassManager(pm);
  /* Registering twice is harmless. */
  omRegisterPasses();
  omRegisterPasses();
  mlirRegisterTransformsPasses();
  if (options) {
    mlirPassManagerAddOwnedPass(pm, omCreateFreezePathsPass());
    elaborate =
        omCreateElaboratePass(ctx, mlirStringRefCreateFromCString(options));
    if (!elaborate.ptr)
      goto done;
    mlirPassManagerAddOwnedPass(pm, elaborate);
  } else if (mlirLogicalResultIsFailure(mlirParsePassPipeline(
                 opm, mlirStringRefCreateFromCString(pipeline), printPiece,
                 stdout))) {
    printf("\n");
    goto done;
  }
  if (mlirLogicalResultIsFailure(
          mlirPassManagerRunOnOp(pm, mlirModuleGetOperation(module)))) {
    printf("pipeline failed\n");
    goto done;
  }
  mlirOperationPrint(mlirModuleGetOperation(module), printPiece, stdout);
  result = 0;
done:
  mlirPassManagerDestroy(pm);
  mlirModuleDestroy(module);
  return result;
}

int main(int argc, char **argv) {
  MlirContext ctx;
  int result = 2;
  if (argc < 2)
    return 2;
  ctx = createContext();
  if (strcmp(argv[1], "build") == 0)
    result = runBuild(ctx);
  else if (strcmp(argv[1], "model") == 0 && argc == 3)
    result = runModel(ctx, argv[2]);
  else if (strcmp(argv[1], "passes") == 0 && argc == 4)
    result = runPasses(ctx, argv[2], argv[3], NULL);
  else if (strcmp(argv[1], "passes") == 0 && argc == 5)
    result = runPasses(ctx, argv[2], NULL, argv[4]);
  else if (strcmp(argv[1], "eval") == 0 && argc >= 4)
    return runEval(ctx, argv[2], argv[3], argc - 4, argv + 4);
  mlirContextDestroy(ctx);
  return result;
}

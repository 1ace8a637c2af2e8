//===- Evaluator.cpp - C API of the object model evaluator ----------------===//

#include "om-c/Evaluator.h"

#include "mlir/CAPI/IR.h"
#include "mlir/CAPI/Support.h"
#include "mlir/IR/Diagnostics.h"
#include "om/Evaluator/Engine.h"
#include "om/Evaluator/Evaluate.h"
#include "om/Evaluator/Parameters.h"
#include "om/Evaluator/Values.h"
#include "om/OMAttributes.h"
#include "om/OMTypes.h"
#include "llvm/ADT/SmallString.h"

using namespace mlir;
namespace om = tessark::om;
namespace ev = tessark::om::evaluator;

// Lets C callers instantiate a class of a module and walk the resulting values through opaque
// handles. An evaluator comes first; instantiating with it yields an evaluation, or a null handle
// on failure, and the root taken from that leads down through object fields and list elements.
// Accessors cast a handle to the value class they expect, so a caller asks for the kind before
// choosing one. Evaluators and evaluations belong to the caller until destroyed, while value
// handles and returned strings are borrowed.
static ev::Evaluator *unwrap(OMEvaluator evaluator) {
  return static_cast<ev::Evaluator *>(evaluator.ptr);
}

/// The result of one instantiation; holding the root keeps all values alive.
struct Evaluation {
  std::shared_ptr<ev::ObjectValue> root;
};

static const ev::ValueNode *unwrap(OMEvaluatorValue value) {
  return static_cast<const ev::ValueNode *>(value.ptr);
}
// Taking a ValueNode pointer converts a derived pointer to the base before its type is lost in the
// handle; the static_cast in unwrap relies on exactly that type.
static OMEvaluatorValue wrap(const ev::ValueNode *value) {
  return OMEvaluatorValue{value};
}
// Precondition of the typed accessors below: the handle is non-null and of kind T. The cast checks
// this by assertion, so a wrong kind is not reported as an error to the caller.
template <typename T> static const T &as(OMEvaluatorValue value) {
  return *cast<T>(unwrap(value));
}

//===----------------------------------------------------------------------===//
// Evaluator
//===----------------------------------------------------------------------===//

OMEvaluator omEvaluatorNew(MlirModule module) {
  // Ownership passes to the caller, who gives it back through omEvaluatorDestroy.
  return OMEvaluator{new ev::Evaluator(unwrap(module))};
}

void omEvaluatorDestroy(OMEvaluator evaluator) { delete unwrap(evaluator); }

MlirModule omEvaluatorGetModule(OMEvaluator evaluator) {
  return wrap(unwrap(evaluator)->getModule());
}

// Checks the class and parameter count, builds one value per actual parameter, then instantiates.
// A failure at any step returns a handle with a null pointer, which must not be passed to
// omEvaluationGetRoot.
OMEvaluation omEvaluatorInstantiate(OMEvaluator evaluator,
                                    MlirStringRef className, intptr_t numParams,
                                    MlirAttribute const *actualParams) {
  ev::Evaluator &self = *unwrap(evaluator);
  llvm::StringRef name = unwrap(className);
  om::ClassLike cls = self.lookupClass(name, self.getModule().getLoc());
  if (!cls)
    return OMEvaluation{nullptr};
  ev::FormalParameters formals(cls);
  // This has to precede the loop, which indexes the formal parameters by i. A negative count turns
  // into a huge size_t and is rejected here too.
  if (formals.getParams().size() != size_t(numParams)) {
    emitError(cls.getLoc())
        << "class '" << name << "' takes " << formals.getParams().size()
        << " actual parameters, but " << numParams << " were given";
    return OMEvaluation{nullptr};
  }
  ev::ParameterBuilder builder(formals, self.getOptions(), cls.getLoc());
  for (intptr_t i = 0; i < numParams; ++i) {
    // The scope lasts for one iteration, so it covers both building the value of parameter i and
    // storing it with set.
    ev::ParameterBuilder::ParamScope scope(builder, i);
    ev::ValueNode *value =
        ev::buildParameter(builder, unwrap(actualParams[i]),
                           *formals.getParams()[i].type, cls.getLoc());
    if (!value)
      return OMEvaluation{nullptr};
    builder.set(i, value);
  }
  // Unknown parameters are not allowed on this path, so the instantiation below starts from values
  // that finish accepted.
  FailureOr<ev::ActualParameters> actuals =
      builder.finish(/*allowUnknown=*/false);
  if (failed(actuals))
    return OMEvaluation{nullptr};
  FailureOr<std::shared_ptr<ev::ObjectValue>> root =
      self.instantiate(cls, actuals->values, actuals->bytes);
  if (failed(root))
    return OMEvaluation{nullptr};
  // The shared root moves into a heap object whose address is the handle, so the values outlive
  // this call.
  return OMEvaluation{new Evaluation{std::move(*root)}};
}

// Drops this handle's share of the root. Value handles and strings obtained through it must not be
// used afterwards unless something else still owns the values. A null handle is harmless, as
// deleting null does nothing.
void omEvaluationDestroy(OMEvaluation evaluation) {
  delete static_cast<Evaluation *>(evaluation.ptr);
}

// Returns a borrowed pointer; no share of the root is handed out.
OMEvaluatorValue omEvaluationGetRoot(OMEvaluation evaluation) {
  return wrap(static_cast<Evaluation *>(evaluation.ptr)->root.get());
}

//===----------------------------------------------------------------------===//
// Values
//===----------------------------------------------------------------------===//

OMEvaluatorValueKind omEvaluatorValueGetKind(OMEvaluatorValue value) {
  using Kind = ev::ValueNode::Kind;
  // Kinds are mapped by name, so the C enum does not depend on the order of the C++ one. A new
  // kind needs a case here, or it runs into the unreachable below.
  switch (unwrap(value)->getKind()) {
  case Kind::Unknown:
    return OMEvaluatorValueKindUnknown;
  case Kind::Integer:
    return OMEvaluatorValueKindInteger;
  case Kind::String:
    return OMEvaluatorValueKindString;
  case Kind::List:
    return OMEvaluatorValueKindList;
  case Kind::Object:
    return OMEvaluatorValueKindObject;
  case Kind::BasePath:
    return OMEvaluatorValueKindBasePath;
  case Kind::Path:
    return OMEvaluatorValueKindPath;
  case Kind::Reference:
    return OMEvaluatorValueKindReference;
  case Kind::SymbolRef:
    return OMEvaluatorValueKindSymbolRef;
  }
  llvm_unreachable("unknown value kind");
}

MlirStringRef omEvaluatorValueGetType(OMEvaluatorValue value) {
  return wrap(unwrap(value)->getType()->getName());
}

bool omEvaluatorValueIsUnknown(OMEvaluatorValue value) {
  return unwrap(value)->isUnknown();
}

MlirStringRef omEvaluatorObjectGetClassName(OMEvaluatorValue object) {
  return wrap(as<ev::ObjectValue>(object).getClassName());
}

intptr_t omEvaluatorObjectGetNumFields(OMEvaluatorValue object) {
  return as<ev::ObjectValue>(object).getNumFields();
}

MlirStringRef omEvaluatorObjectGetFieldName(OMEvaluatorValue object,
                                            intptr_t pos) {
  return wrap(as<ev::ObjectValue>(object).getFieldName(pos));
}

// No range check happens here: pos must be at least 0 and less than omEvaluatorObjectGetNumFields.
OMEvaluatorValue omEvaluatorObjectGetField(OMEvaluatorValue object,
                                           intptr_t pos) {
  return wrap(as<ev::ObjectValue>(object).getFields()[pos]);
}

OMEvaluatorValue omEvaluatorObjectGetFieldByName(OMEvaluatorValue object,
                                                 MlirStringRef name) {
  return wrap(as<ev::ObjectValue>(object).getField(unwrap(name)));
}

intptr_t omEvaluatorListGetNumElements(OMEvaluatorValue list) {
  return as<ev::ListValue>(list).getElements().size();
}

// As with fields, pos must lie below the element count.
OMEvaluatorValue omEvaluatorListGetElement(OMEvaluatorValue list,
                                           intptr_t pos) {
  return wrap(as<ev::ListValue>(list).getElements()[pos]);
}

// Returns false and leaves the result untouched when the value does not fit. Booleans always fit
// and are stored as 0 or 1.
bool omEvaluatorIntegerGetInt64(OMEvaluatorValue integer, int64_t *result) {
  const ev::IntegerValue &self = as<ev::IntegerValue>(integer);
  if (self.isBool()) {
    *result = self.getBool();
    return true;
  }
  // For example, 9223372036854775807 is stored, while 9223372036854775808 gives false;
  // omEvaluatorIntegerGetDecimal can still deliver it as text.
  const llvm::APSInt &value = self.getValue();
  if (!value.isRepresentableByInt64())
    return false;
  *result = value.getExtValue();
  return true;
}

void omEvaluatorIntegerGetDecimal(OMEvaluatorValue integer,
                                  MlirStringCallback callback, void *userData) {
  // The text is a local string, which is why it goes through a callback: the callback must copy
  // what it wants to keep before it returns.
  std::string text = as<ev::IntegerValue>(integer).toString();
  callback(wrap(llvm::StringRef(text)), userData);
}

MlirStringRef omEvaluatorStringGetValue(OMEvaluatorValue string) {
  return wrap(as<ev::StringValue>(string).getValue());
}

MlirStringRef omEvaluatorBasePathGetText(OMEvaluatorValue basePath) {
  return wrap(as<ev::BasePathValue>(basePath).getText());
}

bool omEvaluatorBasePathIsFrozen(OMEvaluatorValue basePath) {
  return as<ev::BasePathValue>(basePath).isFrozen();
}

MlirStringRef omEvaluatorPathGetText(OMEvaluatorValue path) {
  return wrap(as<ev::PathValue>(path).getText());
}

MlirStringRef omEvaluatorPathGetTargetKind(OMEvaluatorValue path) {
  // A path without a target kind gives an empty string rather than an error.
  std::optional<om::TargetKind> kind = as<ev::PathValue>(path).getTargetKind();
  return wrap(kind ? om::stringifyTargetKind(*kind) : llvm::StringRef());
}

bool omEvaluatorPathIsEmpty(OMEvaluatorValue path) {
  return as<ev::PathValue>(path).isEmpty();
}

bool omEvaluatorPathIsFrozen(OMEvaluatorValue path) {
  return as<ev::PathValue>(path).isFrozen();
}

MlirStringRef omEvaluatorReferenceGetModule(OMEvaluatorValue reference) {
  return wrap(as<ev::ReferenceValue>(reference).getModule());
}

MlirStringRef omEvaluatorReferenceGetName(OMEvaluatorValue reference) {
  return wrap(as<ev::ReferenceValue>(reference).getName());
}

MlirStringRef omEvaluatorSymbolRefGetName(OMEvaluatorValue symbolRef) {
  return wrap(as<ev::SymbolRefValue>(symbolRef).getName());
}

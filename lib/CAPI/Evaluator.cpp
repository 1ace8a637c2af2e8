//===- Evaluator.cpp - C API of the object model evaluator ----------------===//

#include "om-c/Evaluator.h"

#include "mlir/CAPI/IR.h"
#include "mlir/CAPI/Support.h"
#include "mlir/IR/Diagnostics.h"
#include "om/Evaluator/Engine.h"
#include "om/Evaluator/Parameters.h"
#include "om/Evaluator/Values.h"
#include "om/OMAttributes.h"
#include "om/OMTypes.h"
#include "llvm/ADT/SmallString.h"

using namespace mlir;
namespace om = tessark::om;
namespace ev = tessark::om::evaluator;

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
static OMEvaluatorValue wrap(const ev::ValueNode *value) {
  return OMEvaluatorValue{value};
}
template <typename T> static const T &as(OMEvaluatorValue value) {
  return *cast<T>(unwrap(value));
}

static std::string typeString(Type type) {
  std::string text;
  llvm::raw_string_ostream os(text);
  type.print(os);
  return text;
}

//===----------------------------------------------------------------------===//
// Evaluator
//===----------------------------------------------------------------------===//

OMEvaluator omEvaluatorNew(MlirModule module) {
  return OMEvaluator{new ev::Evaluator(unwrap(module))};
}

void omEvaluatorDestroy(OMEvaluator evaluator) { delete unwrap(evaluator); }

MlirModule omEvaluatorGetModule(OMEvaluator evaluator) {
  return wrap(unwrap(evaluator)->getModule());
}

namespace {
/// Builds actual parameters from attributes in one owner.
class ActualBuilder {
public:
  explicit ActualBuilder(Location loc)
      : loc(loc), owner(ev::ValueOwner::create()) {}

  /// The value of `attr` for a parameter of type `formal`, or null after
  /// emitting an error.
  std::shared_ptr<ev::ValueNode> build(Attribute attr, Type formal,
                                       llvm::StringRef name) {
    ev::ValueNode *value = convert(attr, formal, name, 0);
    return value ? owner->share(value) : nullptr;
  }

private:
  ev::ValueNode *fail(llvm::StringRef name, const llvm::Twine &message) {
    emitError(loc) << "actual parameter '" << name << "': " << message;
    return nullptr;
  }

  ev::ValueNode *convert(Attribute attr, Type formal, llvm::StringRef name,
                         unsigned depth) {
    constexpr unsigned kMaxDepth = 512;
    if (depth > kMaxDepth)
      return fail(name, "nested more than 512 levels deep");
    if (!attr)
      return owner->createUnknown(formal ? typeString(formal) : "!om.any");
    if (auto integer = dyn_cast<om::IntegerAttr>(attr)) {
      mlir::IntegerAttr value = integer.getValue();
      return owner->createOMInteger(
          llvm::APSInt(value.getValue(), value.getType().isUnsignedInteger()));
    }
    if (auto integer = dyn_cast<mlir::IntegerAttr>(attr)) {
      if (!isa<IntegerType>(integer.getType()))
        return fail(name, "an attribute of type " +
                              typeString(integer.getType()) + " is no value");
      return owner->createBuiltinInteger(
          typeString(integer.getType()),
          llvm::APSInt(integer.getValue(),
                       integer.getType().isUnsignedInteger()));
    }
    if (auto string = dyn_cast<StringAttr>(attr)) {
      if (!formal || isa<om::StringType, om::AnyType>(formal))
        return owner->createString(string.getValue());
      auto value = ev::parseValue(formal, string.getValue());
      if (!value)
        return fail(name, llvm::toString(value.takeError()));
      owner->retain(*value);
      return value->get();
    }
    if (auto list = dyn_cast<om::ListAttr>(attr)) {
      std::vector<ev::ValueNode *> elements;
      for (Attribute element : list.getElements()) {
        ev::ValueNode *value =
            convert(element, list.getElementType(), name, depth + 1);
        if (!value)
          return nullptr;
        elements.push_back(value);
      }
      return owner->createList(typeString(list.getElementType()),
                               std::move(elements));
    }
    if (auto ref = dyn_cast<om::SymbolRefAttr>(attr))
      return owner->createSymbolRef(ref.getRef().getValue());
    if (auto ref = dyn_cast<FlatSymbolRefAttr>(attr))
      return owner->createSymbolRef(ref.getValue());
    if (auto ref = dyn_cast<om::ReferenceAttr>(attr))
      return owner->createReference(ref.getInnerRef().getModuleRef().getValue(),
                                    ref.getInnerRef().getName().getValue());
    if (auto path = dyn_cast<om::PathAttr>(attr)) {
      std::vector<ev::PathStep> steps;
      for (const om::PathElement &step : path.getPath())
        steps.push_back(
            {step.module.getValue().str(), step.instance.getValue().str()});
      return owner->createBasePath(
          /*frozen=*/!isa_and_nonnull<om::BasePathType>(formal),
          std::move(steps));
    }
    std::string text;
    llvm::raw_string_ostream os(text);
    attr.print(os);
    return fail(name, "no value can be made of " + text);
  }

  Location loc;
  std::shared_ptr<ev::ValueOwner> owner;
};
} // namespace

OMEvaluation omEvaluatorInstantiate(OMEvaluator evaluator,
                                    MlirStringRef className, intptr_t numParams,
                                    MlirAttribute const *actualParams) {
  ev::Evaluator &self = *unwrap(evaluator);
  llvm::StringRef name = unwrap(className);
  om::ClassLike cls = self.lookupClass(name);
  Location loc = cls ? cls.getLoc() : self.getModule().getLoc();

  // Formal parameter types, when the class exists and the counts agree;
  // instantiate reports the other faults.
  llvm::SmallVector<Type> formals;
  llvm::SmallVector<llvm::StringRef> formalNames;
  if (cls && cls.getBodyBlock()->getNumArguments() == size_t(numParams))
    for (auto [argName, arg] :
         llvm::zip(cls.getFormalParamNames().getAsValueRange<StringAttr>(),
                   cls.getBodyBlock()->getArguments())) {
      formals.push_back(arg.getType());
      formalNames.push_back(argName);
    }

  ActualBuilder builder(loc);
  std::vector<std::shared_ptr<ev::ValueNode>> actuals;
  for (intptr_t i = 0; i < numParams; ++i) {
    std::string fallback = std::to_string(i);
    bool known = size_t(i) < formals.size();
    std::shared_ptr<ev::ValueNode> value =
        builder.build(unwrap(actualParams[i]), known ? formals[i] : Type(),
                      known ? formalNames[i] : llvm::StringRef(fallback));
    if (!value)
      return OMEvaluation{nullptr};
    actuals.push_back(std::move(value));
  }

  FailureOr<std::shared_ptr<ev::ObjectValue>> root =
      self.instantiate(name, actuals);
  if (failed(root))
    return OMEvaluation{nullptr};
  return OMEvaluation{new Evaluation{std::move(*root)}};
}

void omEvaluationDestroy(OMEvaluation evaluation) {
  delete static_cast<Evaluation *>(evaluation.ptr);
}

OMEvaluatorValue omEvaluationGetRoot(OMEvaluation evaluation) {
  return wrap(static_cast<Evaluation *>(evaluation.ptr)->root.get());
}

//===----------------------------------------------------------------------===//
// Values
//===----------------------------------------------------------------------===//

OMEvaluatorValueKind omEvaluatorValueGetKind(OMEvaluatorValue value) {
  using Kind = ev::ValueNode::Kind;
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
  return wrap(unwrap(value)->getType());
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

OMEvaluatorValue omEvaluatorListGetElement(OMEvaluatorValue list,
                                           intptr_t pos) {
  return wrap(as<ev::ListValue>(list).getElements()[pos]);
}

bool omEvaluatorIntegerGetInt64(OMEvaluatorValue integer, int64_t *result) {
  const ev::IntegerValue &self = as<ev::IntegerValue>(integer);
  if (self.isBool()) {
    *result = self.getBool();
    return true;
  }
  const llvm::APSInt &value = self.getValue();
  if (!value.isRepresentableByInt64())
    return false;
  *result = value.getExtValue();
  return true;
}

void omEvaluatorIntegerGetDecimal(OMEvaluatorValue integer,
                                  MlirStringCallback callback, void *userData) {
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

//===- Evaluate.cpp - Evaluation in one call ------------------------------===//

#include "om/Evaluator/Evaluate.h"
#include "mlir/IR/Diagnostics.h"
#include "om/OMAttributes.h"
#include "om/OMOps.h"

using namespace mlir;
using namespace tessark::om;
using namespace tessark::om::evaluator;

// Turns attributes into parameter values and instantiates a class with them in one call. The entry
// point looks up the class, checks the argument count, converts the attributes in order and stores
// each under its formal's index, then hands the finished values to the evaluator. Conversion goes
// by the attribute's kind first and the formal's type second, and recurses for lists. One builder
// is shared throughout, and its scopes track the current position so that errors can name it. A
// null node means failure and ends the whole call.
ValueNode *evaluator::buildParameter(ParameterBuilder &builder, Attribute attr,
                                     const ValueType &type, Location loc) {
  using Kind = ValueType::Kind;
  if (!attr)
    return builder.unknown(type);
  if (auto integer = dyn_cast<om::IntegerAttr>(attr)) {
    mlir::IntegerAttr value = integer.getValue();
    // Signless integers count as signed: an i8 with all bits set becomes -1, while the same bits
    // in a ui8 become 255.
    return builder.integer(
        type,
        llvm::APSInt(value.getValue(), value.getType().isUnsignedInteger()));
  }
  // An integer that neither branch takes, such as an i32 for an `!om.integer` formal, matches no
  // later cast and ends in the error at the bottom.
  if (auto integer = dyn_cast<mlir::IntegerAttr>(attr)) {
    // Must precede the general case, which would read a signless i1 holding 1 as -1.
    if (type.getKind() == Kind::Bool && integer.getType().isInteger(1))
      return builder.boolean(type, !integer.getValue().isZero());
    // A builtin integer is a value of its own type, not an `!om.integer`.
    if (isa<IntegerType>(integer.getType()) &&
        type.getKind() != Kind::OMInteger)
      return builder.integer(
          type, llvm::APSInt(integer.getValue(),
                             integer.getType().isUnsignedInteger()));
  }
  if (auto string = dyn_cast<StringAttr>(attr)) {
    if (type.getKind() == Kind::String || type.getKind() == Kind::Any)
      return builder.string(type, string.getValue());
    return builder.fromText(type, string.getValue());
  }
  if (auto list = dyn_cast<ListAttr>(attr)) {
    // Only a List type may reach the loop, which dereferences its element type.
    if (type.getKind() != Kind::List)
      return builder.list(type, {});
    std::vector<ValueNode *> elements;
    for (auto [index, element] : llvm::enumerate(list.getElements())) {
      // Spans the recursive call, so a nested list adds its index inside this one.
      ParameterBuilder::ElementScope scope(builder, index);
      ValueNode *value =
          buildParameter(builder, element, *type.getElement(), loc);
      if (!value)
        return nullptr;
      elements.push_back(value);
    }
    return builder.list(type, std::move(elements));
  }
  if (auto ref = dyn_cast<om::SymbolRefAttr>(attr))
    return builder.symbol(type, ref.getRef().getValue());
  if (auto ref = dyn_cast<FlatSymbolRefAttr>(attr))
    return builder.symbol(type, ref.getValue());
  if (auto ref = dyn_cast<ReferenceAttr>(attr))
    return builder.reference(type, ref.getInnerRef().getModuleRef().getValue(),
                             ref.getInnerRef().getName().getValue());
  if (auto path = dyn_cast<PathAttr>(attr)) {
    std::vector<PathStep> steps;
    for (const PathElement &step : path.getPath())
      steps.push_back(
          {step.module.getValue().str(), step.instance.getValue().str()});
    return builder.basePath(type, std::move(steps));
  }
  std::string text;
  llvm::raw_string_ostream os(text);
  attr.print(os);
  emitError(loc) << "parameter '" << builder.getPositionName() << "': expected "
                 << type.getName() << ", but got " << text;
  return nullptr;
}

FailureOr<std::shared_ptr<ObjectValue>>
evaluator::evaluate(ModuleOp module, StringRef className,
                    ArrayRef<Attribute> params,
                    const EvaluatorOptions &options) {
  Evaluator evaluator(module, options);
  ClassLike cls = evaluator.lookupClass(className, module.getLoc());
  if (!cls)
    return failure();

  FormalParameters formals(cls);
  size_t numFormals = formals.getParams().size();
  // Rejects only a surplus, which keeps the indexing below in range; with 3 formals, 2 attributes
  // pass and the third is still unset at `finish`.
  if (params.size() > numFormals)
    return cls.emitError("class '")
           << className << "' takes " << numFormals
           << " actual parameters, but " << params.size() << " were given";

  ParameterBuilder builder(formals, options, cls.getLoc());
  for (auto [i, attr] : llvm::enumerate(params)) {
    ParameterBuilder::ParamScope scope(builder, i);
    ValueNode *value = buildParameter(
        builder, attr, *formals.getParams()[i].type, cls.getLoc());
    if (!value)
      return failure();
    builder.set(i, value);
  }
  FailureOr<ActualParameters> actuals = builder.finish(/*allowUnknown=*/false);
  if (failed(actuals))
    return failure();
  // The byte count is charged against `maxTotalBytes` before the root object is created.
  return evaluator.instantiate(cls, actuals->values, actuals->bytes);
}

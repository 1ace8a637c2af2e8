//===- Elaborate.cpp - A class that builds an evaluated object graph ------===//
//
// The pass evaluates a class with the evaluator and writes the resulting
// graph back as the body of a new class. Every distinct value node becomes
// one operation, so shared objects, lists and strings are built once and the
// IR grows with the graph, never with its unfolded size. Operations are
// created before their operands are known (an object's fields, a list's
// elements) and filled in from a work list; this needs no recursion however
// deep the graph, and a cycle of objects simply uses a value before its
// definition, as a graph region allows.
//
//===----------------------------------------------------------------------===//

#include "hw/HWAttributes.h"
#include "mlir/AsmParser/AsmParser.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/SymbolTable.h"
#include "mlir/IR/Verifier.h"
#include "om/Evaluator/Engine.h"
#include "om/Evaluator/Parameters.h"
#include "om/OMOps.h"
#include "om/OMTypes.h"
#include "om/Passes.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/StringMap.h"
#include <deque>

namespace tessark::om {
#define GEN_PASS_DEF_ELABORATEPASS
#include "om/Passes.h.inc"
} // namespace tessark::om

using namespace mlir;
using namespace tessark::om;
namespace ev = tessark::om::evaluator;

namespace {

/// Concatenations up to these sizes are written as one constant or list;
/// larger ones keep their parts, so that shared parts are not copied.
constexpr uint64_t kMaxFlatStringBytes = 4096;
constexpr uint64_t kMaxFlatListElements = 64;
/// Lists of constants nested deeper are built from the inner lists.
constexpr unsigned kMaxConstantListDepth = 8;

/// Builds the body of the elaborated class from an evaluated graph.
class GraphBuilder {
public:
  GraphBuilder(ModuleOp module, OpBuilder &builder, Location loc,
               BlockArgument basePath)
      : module(module), builder(builder), loc(loc), basePath(basePath),
        context(module.getContext()) {}

  /// The value of `node`, with the operations that build it; the operands of
  /// objects and lists are set by `finish`.
  Value get(const ev::ValueNode *node);
  /// `value` as an operand of type `type`: itself, or cast to `!om.any`.
  /// `what` names the operand for an error.
  FailureOr<Value> coerce(Value value, Type type,
                          llvm::function_ref<void(InFlightDiagnostic &)> what);
  /// Sets the operands of every operation `get` created.
  LogicalResult finish();
  /// Whether a path was built, so that the class needs its base path.
  bool usesBasePath() const { return usedBasePath; }

private:
  Type typeOf(const ev::ValueNode *node);
  /// One constant per distinct attribute.
  Value constant(TypedAttr attr) {
    Value &value = constants[attr];
    if (!value)
      value = ConstantOp::create(builder, loc, attr).getResult();
    return value;
  }
  /// The constant attribute of a scalar, or null for other values.
  TypedAttr scalarAttr(const ev::ValueNode *node);
  /// The constant attribute of a list of constants, or null.
  TypedAttr listAttr(const ev::ListValue *node, unsigned depth);
  Value list(const ev::ListValue *node);
  Value object(const ev::ObjectValue *node);
  LogicalResult fillObject(ElaboratedObjectOp op, const ev::ObjectValue *node);
  LogicalResult fillList(Operation *op, Type elementType,
                         llvm::ArrayRef<const ev::ValueNode *> elements);

  ModuleOp module;
  OpBuilder &builder;
  Location loc;
  BlockArgument basePath;
  MLIRContext *context;
  bool usedBasePath = false;
  SymbolTable symbolTable{module};
  llvm::DenseMap<const ev::ValueNode *, Value> values;
  llvm::DenseMap<Attribute, Value> constants;
  llvm::DenseMap<Type, Value> unknowns;
  /// Null for a list that is not constant.
  llvm::DenseMap<const ev::ListValue *, TypedAttr> listAttrs;
  llvm::DenseMap<const ev::ValueType *, Type> types;
  /// Operations whose operands are still to be set, with their node.
  std::deque<std::pair<Operation *, const ev::ValueNode *>> pending;
};

} // namespace

Type GraphBuilder::typeOf(const ev::ValueNode *node) {
  auto [it, inserted] = types.try_emplace(node->getType());
  if (inserted) {
    Type type = parseType(node->getType()->getName(), context);
    // An object's class type is known without its text.
    if (auto *object = dyn_cast<ev::ObjectValue>(node); !type && object)
      type = ClassType::get(
          context, FlatSymbolRefAttr::get(context, object->getClassName()));
    it->second = type ? getFrozenType(type) : Type();
  }
  return it->second;
}

TypedAttr GraphBuilder::scalarAttr(const ev::ValueNode *node) {
  if (auto *integer = dyn_cast<ev::IntegerValue>(node)) {
    llvm::APSInt value = integer->getValue();
    if (!integer->isOMInteger())
      return mlir::IntegerAttr::get(typeOf(node), value);
    // An !om.integer wraps a signed integer; an unsigned one gets the bit
    // that keeps its value.
    if (value.isUnsigned())
      value = value.extend(value.getBitWidth() + 1);
    auto type =
        IntegerType::get(context, value.getBitWidth(), IntegerType::Signed);
    return tessark::om::IntegerAttr::get(context,
                                         mlir::IntegerAttr::get(type, value));
  }
  if (auto *string = dyn_cast<ev::StringValue>(node)) {
    if (!string->getParts().empty() && string->getSize() > kMaxFlatStringBytes)
      return {};
    return StringAttr::get(string->getValue(), typeOf(node));
  }
  if (auto *ref = dyn_cast<ev::ReferenceValue>(node))
    return ReferenceAttr::get(context,
                              tessark::hw::InnerRefAttr::get(
                                  StringAttr::get(context, ref->getModule()),
                                  StringAttr::get(context, ref->getName())));
  if (auto *symbol = dyn_cast<ev::SymbolRefValue>(node))
    return tessark::om::SymbolRefAttr::get(
        context, FlatSymbolRefAttr::get(context, symbol->getName()));
  return {};
}

/// The instance steps of a path as a path attribute.
static PathAttr getPathAttr(MLIRContext *context,
                            llvm::ArrayRef<ev::PathStep> steps) {
  SmallVector<PathElement> elements;
  elements.reserve(steps.size());
  for (const ev::PathStep &step : steps)
    elements.push_back({StringAttr::get(context, step.module),
                        StringAttr::get(context, step.instance)});
  return PathAttr::get(context, elements);
}

Value GraphBuilder::get(const ev::ValueNode *node) {
  Value &value = values[node];
  if (value)
    return value;
  if (TypedAttr attr = scalarAttr(node)) {
    value = constant(attr);
    return value;
  }
  switch (node->getKind()) {
  case ev::ValueNode::Kind::Unknown: {
    // Unknown values of one type are all alike.
    Value &unknown = unknowns[typeOf(node)];
    if (!unknown)
      unknown = UnknownValueOp::create(builder, loc, typeOf(node)).getResult();
    value = unknown;
    break;
  }
  case ev::ValueNode::Kind::String: {
    // A long concatenation keeps its parts.
    Operation *op =
        StringConcatOp::create(builder, loc, typeOf(node), ValueRange{});
    pending.push_back({op, node});
    value = op->getResult(0);
    break;
  }
  case ev::ValueNode::Kind::List:
    value = list(cast<ev::ListValue>(node));
    break;
  case ev::ValueNode::Kind::Object:
    value = object(cast<ev::ObjectValue>(node));
    break;
  case ev::ValueNode::Kind::BasePath:
    usedBasePath = true;
    value = FrozenBasePathCreateOp::create(
                builder, loc, basePath,
                getPathAttr(context, cast<ev::BasePathValue>(node)->getSteps()))
                .getResult();
    break;
  case ev::ValueNode::Kind::Path: {
    auto *path = cast<ev::PathValue>(node);
    if (path->isEmpty()) {
      value = FrozenEmptyPathOp::create(builder, loc).getResult();
      break;
    }
    usedBasePath = true;
    value = FrozenPathCreateOp::create(
                builder, loc, *path->getTargetKind(), basePath,
                getPathAttr(context, path->getSteps()), path->getModule(),
                path->getRef(), path->getFieldSelectors())
                .getResult();
    break;
  }
  default:
    llvm_unreachable("scalars are constants");
  }
  // `values` may have grown meanwhile.
  values[node] = value;
  return value;
}

TypedAttr GraphBuilder::listAttr(const ev::ListValue *node, unsigned depth) {
  if (depth > kMaxConstantListDepth ||
      (node->isConcat() && node->getSize() > kMaxFlatListElements))
    return {};
  auto [it, inserted] = listAttrs.try_emplace(node);
  if (!inserted)
    return it->second;
  Type elementType = cast<ListType>(typeOf(node)).getElementType();
  SmallVector<Attribute> elements;
  elements.reserve(node->getSize());
  for (const ev::ValueNode *element : node->getElements()) {
    auto *list = dyn_cast<ev::ListValue>(element);
    TypedAttr attr = list ? listAttr(list, depth + 1) : scalarAttr(element);
    if (!attr || attr.getType() != elementType)
      return {};
    elements.push_back(attr);
  }
  TypedAttr attr =
      ListAttr::get(context, elementType, ArrayAttr::get(context, elements));
  // `it` may have moved.
  listAttrs[node] = attr;
  return attr;
}

Value GraphBuilder::list(const ev::ListValue *node) {
  if (TypedAttr attr = listAttr(node, 0))
    return constant(attr);
  bool flat = !node->isConcat() || node->getSize() <= kMaxFlatListElements;
  Type type = typeOf(node);
  Operation *op = flat ? ListCreateOp::create(builder, loc, type, ValueRange{})
                             .getOperation()
                       : ListConcatOp::create(builder, loc, type, ValueRange{})
                             .getOperation();
  pending.push_back({op, node});
  return op->getResult(0);
}

Value GraphBuilder::object(const ev::ObjectValue *node) {
  auto op = ElaboratedObjectOp::create(builder, loc, typeOf(node),
                                       node->getClassName(), ValueRange{});
  pending.push_back({op, node});
  return op.getResult();
}

FailureOr<Value>
GraphBuilder::coerce(Value value, Type type,
                     llvm::function_ref<void(InFlightDiagnostic &)> what) {
  if (value.getType() == type)
    return value;
  if (isa<AnyType>(type))
    return AnyCastOp::create(builder, loc, value).getResult();
  InFlightDiagnostic diag = emitError(loc);
  what(diag);
  diag << " has type " << type << ", which cannot hold a value of type "
       << value.getType();
  if (getFrozenType(type) != type)
    diag << "; run om-freeze-paths before om-elaborate";
  return failure();
}

LogicalResult GraphBuilder::fillObject(ElaboratedObjectOp op,
                                       const ev::ObjectValue *node) {
  auto cls = symbolTable.lookup<ClassLike>(node->getClassName());
  SmallVector<Value> operands;
  for (auto [i, field] : llvm::enumerate(node->getFields())) {
    StringRef name = node->getFieldName(i);
    std::optional<Type> type =
        cls ? cls.getFieldType(StringAttr::get(context, name)) : std::nullopt;
    auto what = [&](InFlightDiagnostic &diag) {
      diag << "field '" << name << "' of class '" << node->getClassName()
           << "'";
    };
    if (!type) {
      InFlightDiagnostic diag = emitError(loc);
      what(diag);
      diag << " has no type";
      return failure();
    }
    FailureOr<Value> operand = coerce(get(field), *type, what);
    if (failed(operand))
      return failure();
    operands.push_back(*operand);
  }
  op->setOperands(operands);
  return success();
}

LogicalResult
GraphBuilder::fillList(Operation *op, Type elementType,
                       llvm::ArrayRef<const ev::ValueNode *> elements) {
  SmallVector<Value> operands;
  operands.reserve(elements.size());
  for (auto [i, element] : llvm::enumerate(elements)) {
    FailureOr<Value> operand =
        coerce(get(element), elementType, [&](InFlightDiagnostic &diag) {
          diag << "element " << i << " of a list";
        });
    if (failed(operand))
      return failure();
    operands.push_back(*operand);
  }
  op->setOperands(operands);
  return success();
}

LogicalResult GraphBuilder::finish() {
  while (!pending.empty()) {
    auto [op, node] = pending.front();
    pending.pop_front();
    if (auto object = dyn_cast<ElaboratedObjectOp>(op)) {
      if (failed(fillObject(object, cast<ev::ObjectValue>(node))))
        return failure();
      continue;
    }
    if (auto *string = dyn_cast<ev::StringValue>(node)) {
      SmallVector<Value> parts;
      for (const ev::StringValue *part : string->getParts())
        parts.push_back(get(part));
      op->setOperands(parts);
      continue;
    }
    auto *list = cast<ev::ListValue>(node);
    Type type = op->getResult(0).getType();
    if (isa<ListConcatOp>(op)) {
      SmallVector<const ev::ValueNode *> parts(list->getParts().begin(),
                                               list->getParts().end());
      if (failed(fillList(op, type, parts)))
        return failure();
      continue;
    }
    SmallVector<const ev::ValueNode *> elements(list->getElements().begin(),
                                                list->getElements().end());
    if (failed(fillList(op, cast<ListType>(type).getElementType(), elements)))
      return failure();
  }
  return success();
}

namespace {
struct ElaboratePass
    : public tessark::om::impl::ElaboratePassBase<ElaboratePass> {
  using Base::Base;
  void runOnOperation() override;

private:
  FailureOr<std::shared_ptr<ev::ObjectValue>> evaluate(ev::Evaluator &evaluator,
                                                       ClassLike cls);
  LogicalResult build(ClassLike cls, StringRef name,
                      const ev::ObjectValue &root);
};
} // namespace

/// Evaluates `cls` with the pass's parameters; the evaluator reports errors.
FailureOr<std::shared_ptr<ev::ObjectValue>>
ElaboratePass::evaluate(ev::Evaluator &evaluator, ClassLike cls) {
  ev::FormalParameters formals(cls);
  ev::ParameterBuilder builder(formals, evaluator.getOptions(), cls.getLoc());
  for (const std::string &param : params) {
    auto [name, value] = StringRef(param).split('=');
    if (name.size() == param.size())
      return emitError(cls.getLoc()) << "om-elaborate: parameter '" << param
                                     << "' is not of the form NAME=VALUE";
    if (failed(builder.setText(name, value)))
      return failure();
  }
  FailureOr<ev::ActualParameters> actuals = builder.finish(allowUnknown);
  if (failed(actuals))
    return failure();
  return evaluator.instantiate(cls, actuals->values, actuals->bytes);
}

/// Adds the class `name` after `cls`, with the fields of `cls` built from
/// the graph of `root`.
LogicalResult ElaboratePass::build(ClassLike cls, StringRef name,
                                   const ev::ObjectValue &root) {
  MLIRContext *context = &getContext();
  Location loc = cls.getLoc();
  SmallVector<NamedAttribute> fieldTypes;
  for (NamedAttribute entry : cls.getFieldTypes())
    fieldTypes.emplace_back(entry.getName(),
                            TypeAttr::get(getFrozenType(
                                cast<TypeAttr>(entry.getValue()).getValue())));
  OpBuilder builder(context);
  builder.setInsertionPointAfter(cls);
  StringRef paramNames[] = {"basepath"};
  auto elaborated =
      ClassOp::create(builder, loc, name, paramNames, cls.getFieldNames(),
                      builder.getDictionaryAttr(fieldTypes));
  Block *body = builder.createBlock(&elaborated.getBody());
  BlockArgument basePath =
      body->addArgument(FrozenBasePathType::get(context), loc);

  GraphBuilder graph(getOperation(), builder, loc, basePath);
  SmallVector<Value> fields;
  for (auto [i, field] : llvm::enumerate(root.getFields())) {
    StringRef fieldName = root.getFieldName(i);
    Type type =
        cast<TypeAttr>(elaborated.getFieldTypes().get(fieldName)).getValue();
    FailureOr<Value> value =
        graph.coerce(graph.get(field), type, [&](InFlightDiagnostic &diag) {
          diag << "field '" << fieldName << "' of class '" << name << "'";
        });
    if (failed(value))
      return elaborated.erase(), failure();
    fields.push_back(*value);
  }
  if (failed(graph.finish()))
    return elaborated.erase(), failure();
  ClassFieldsOp::create(builder, loc, fields, ArrayAttr());
  if (!graph.usesBasePath()) {
    body->eraseArgument(0);
    elaborated.setFormalParamNamesAttr(builder.getStrArrayAttr({}));
  }
  return success();
}

void ElaboratePass::runOnOperation() {
  ModuleOp module = getOperation();
  if (className.empty()) {
    emitError(module.getLoc()) << "om-elaborate needs a class: class=NAME";
    return signalPassFailure();
  }
  // The evaluator takes a verified module; a pipeline may hand over one
  // that was never verified.
  if (failed(verify(module)))
    return signalPassFailure();
  std::string name = elaboratedName.empty() ? className + "_elaborated"
                                            : std::string(elaboratedName);
  ClassLike cls;
  FailureOr<std::shared_ptr<ev::ObjectValue>> root = failure();
  {
    // The evaluator lives while the module stays as it is.
    ev::Evaluator evaluator(module);
    cls = evaluator.lookupClass(className, module.getLoc());
    if (!cls)
      return signalPassFailure();
    if (SymbolTable::lookupSymbolIn(module, name)) {
      emitError(module.getLoc())
          << "om-elaborate: the module has a symbol '" << name
          << "' already; choose another with name=NAME";
      return signalPassFailure();
    }
    root = evaluate(evaluator, cls);
  }
  if (failed(root) || failed(build(cls, name, **root)))
    return signalPassFailure();
}

//===- Evaluator.cpp - Object model evaluation ----------------------------===//
//
// Each object of an `om.class` gets an instance: one slot per value of the
// class body (block arguments first, then operation results). A value is
// computed on demand by a state machine on an explicit stack; the frames of
// a dependency chain may cross instances (a field read demands the field's
// value in the object's instance, a formal parameter its actual in the
// parent instance). `om.object` allocates the object and its instance at once
// and leaves its evaluation to the instance queue, so objects can reference
// each other in a cycle. When every operation of an instance is evaluated,
// the instance is finalized: the fields of its object and of its elaborated
// objects are set, the formal parameters of its child objects are bound to
// their actual values and the slots are freed.
//
//===----------------------------------------------------------------------===//

#include "hw/HWOps.h"
#include "mlir/IR/SymbolTable.h"
#include "om/Evaluator/Engine.h"
#include "om/OMOps.h"
#include "llvm/ADT/BitVector.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/ADT/TypeSwitch.h"
#include "llvm/Support/raw_ostream.h"

using namespace mlir;
using namespace tessark::om;
namespace ev = tessark::om::evaluator;
using ev::ValueOwner;
using llvm::APSInt;

//===----------------------------------------------------------------------===//
// Class headers
//===----------------------------------------------------------------------===//

static std::string typeToString(Type type) {
  std::string text;
  llvm::raw_string_ostream os(text);
  type.print(os);
  return text;
}

static ev::ClassDescription describe(ClassLike cls) {
  ev::ClassDescription desc;
  desc.name = cls.getSymName().str();
  desc.isExtern = isa<ClassExternOp>(cls.getOperation());
  ArrayAttr names = cls.getFormalParamNames();
  Block *body = cls.getBody().empty() ? nullptr : &cls.getBody().front();
  if (body && names)
    for (auto [arg, name] : llvm::zip(body->getArguments(), names))
      desc.params.push_back({cast<StringAttr>(name).getValue().str(),
                             typeToString(arg.getType())});
  for (Attribute name : cls.getFieldNames()) {
    auto fieldName = cast<StringAttr>(name);
    std::optional<Type> type = cls.getFieldType(fieldName);
    desc.fields.push_back(
        {fieldName.getValue().str(), type ? typeToString(*type) : ""});
  }
  return desc;
}

ev::Evaluator::Evaluator(ModuleOp module, EvaluatorOptions options)
    : module(module), options(options) {}

ev::Evaluator::~Evaluator() = default;

std::vector<ev::ClassDescription> ev::Evaluator::getClasses() const {
  std::vector<ClassDescription> classes;
  ModuleOp moduleOp = module;
  for (Operation &op : *moduleOp.getBody())
    if (auto cls = dyn_cast<ClassLike>(op))
      classes.push_back(describe(cls));
  return classes;
}

ClassLike ev::Evaluator::lookupClass(llvm::StringRef name) const {
  ModuleOp moduleOp = module;
  return dyn_cast_or_null<ClassLike>(SymbolTable::lookupSymbolIn(
      moduleOp, StringAttr::get(moduleOp.getContext(), name)));
}

//===----------------------------------------------------------------------===//
// Evaluation
//===----------------------------------------------------------------------===//

namespace {

/// The numbering of the values of one class body, shared by its instances.
struct ClassPlan {
  ClassOp op;
  const ev::ClassDescription *desc = nullptr;
  llvm::DenseMap<mlir::Value, unsigned> index;
  std::vector<mlir::Value> values;
  unsigned numArgs = 0;
  ClassFieldsOp fieldsOp;
  llvm::StringMap<unsigned> fieldIndex;
};

struct Instance {
  ClassPlan *plan;
  ev::ObjectValue *object;
  /// The instance holding the `om.object` that created this one, and that
  /// operation; null for the instance being instantiated.
  Instance *parent;
  ObjectOp creator;
  unsigned depth;
  std::vector<ev::ValueNode *> slots;
  llvm::BitVector busy;
  bool done = false;
};

/// Where the fields of an object under evaluation come from: the instance of
/// an `om.object`, or the `om.elaborated_object` in its parent instance.
struct ObjectSource {
  Instance *instance = nullptr;
  ElaboratedObjectOp elaborated;
};

struct Frame {
  Instance *instance;
  unsigned slot;
  /// The operands before this one are known to be evaluated.
  unsigned ready = 0;
};

/// The result of one step of a frame: done, or another slot to compute first.
struct Step {
  Instance *instance = nullptr;
  unsigned slot = 0;
  static Step ready() { return {}; }
  static Step need(Instance *instance, unsigned slot) {
    return {instance, slot};
  }
};

class Evaluation {
public:
  Evaluation(ModuleOp module, const ev::EvaluatorOptions &options)
      : module(module), options(options), owner(ValueOwner::create()) {}

  FailureOr<std::shared_ptr<ev::ObjectValue>>
  run(StringRef className, ArrayRef<std::shared_ptr<ev::ValueNode>> actuals);

private:
  // Setup.
  LogicalResult indexClasses();
  ClassPlan *getPlan(ClassOp op);
  const ev::ClassDescription *getDescription(ClassLike cls);
  Instance *createInstance(ClassPlan *plan, Instance *parent, ObjectOp creator,
                           unsigned depth);

  // The work loop.
  FailureOr<ev::ValueNode *> require(Instance *instance, mlir::Value value);
  LogicalResult push(Instance *instance, unsigned slot);
  FailureOr<Step> step(Frame &frame);
  FailureOr<Step> stepOp(Instance *instance, Operation *op, unsigned &ready,
                         ev::ValueNode *&result);
  LogicalResult evaluateInstance(Instance *instance);
  void finalize(Instance *instance);

  // Operation rules.
  FailureOr<ev::ValueNode *> evaluateConstant(ConstantOp op);
  FailureOr<ev::ValueNode *> evaluateAttr(Operation *op, Attribute attr,
                                          unsigned depth);
  FailureOr<ev::ValueNode *> evaluateInteger(IntegerBinaryOp op,
                                             const ev::IntegerValue &lhs,
                                             const ev::IntegerValue &rhs);
  FailureOr<ev::ValueNode *> evaluateEquality(PropEqOp op, ev::ValueNode *lhs,
                                              ev::ValueNode *rhs);
  FailureOr<ev::ValueNode *> evaluateConcat(StringConcatOp op,
                                            ArrayRef<ev::ValueNode *> operands);
  FailureOr<ev::ValueNode *>
  evaluateListConcat(ListConcatOp op, ArrayRef<ev::ValueNode *> operands);
  FailureOr<ev::ValueNode *> evaluateList(ListCreateOp op,
                                          ArrayRef<ev::ValueNode *> operands);
  FailureOr<ev::ValueNode *>
  evaluateSymbolicPath(Operation *op, FlatSymbolRefAttr,
                       std::optional<TargetKind> kind,
                       const ev::BasePathValue &base);
  FailureOr<ev::ValueNode *> evaluateObject(Instance *instance, ObjectOp op);
  FailureOr<ev::ValueNode *> evaluateElaborated(ElaboratedObjectOp op,
                                                Instance *instance);

  // Sizes.
  LogicalResult charge(Operation *op, uint64_t bytes);
  uint64_t sizeOf(const ev::ValueNode *value) const;
  LogicalResult checkListSize(Operation *op, uint64_t size);
  LogicalResult checkIntegerWidth(Operation *op, uint64_t width);

  StringRef getTypeName(Type type);
  ev::ValueNode *getUnknown(Type type);
  Location getLoc(mlir::Value value);

  ModuleOp module;
  const ev::EvaluatorOptions &options;
  std::shared_ptr<ValueOwner> owner;
  SymbolTableCollection symbolTables;
  llvm::DenseMap<StringAttr, ClassLike> classes;
  llvm::DenseMap<Operation *, std::unique_ptr<ClassPlan>> plans;
  llvm::DenseMap<Operation *, const ev::ClassDescription *> descriptions;
  /// The instances still to evaluate; an instance is freed once finalized.
  std::vector<std::unique_ptr<Instance>> pending;
  std::vector<Frame> stack;
  llvm::DenseMap<const ev::ObjectValue *, ObjectSource> sources;
  llvm::DenseMap<Operation *, ev::ValueNode *> constants;
  llvm::DenseMap<Type, StringRef> typeNames;
  llvm::DenseMap<Type, ev::ValueNode *> unknowns;
  uint64_t used = 0;
  /// The bytes of the values of the constant being evaluated.
  uint64_t constantBytes = 0;
  bool assertionFailed = false;
};

} // namespace

Location Evaluation::getLoc(mlir::Value value) {
  if (Operation *op = value.getDefiningOp())
    return op->getLoc();
  return cast<BlockArgument>(value).getOwner()->getParentOp()->getLoc();
}

StringRef Evaluation::getTypeName(Type type) {
  auto [it, inserted] = typeNames.try_emplace(type);
  if (inserted)
    it->second = owner->save(typeToString(type));
  return it->second;
}

ev::ValueNode *Evaluation::getUnknown(Type type) {
  ev::ValueNode *&unknown = unknowns[type];
  if (!unknown)
    unknown = owner->createUnknown(getTypeName(type));
  return unknown;
}

LogicalResult Evaluation::charge(Operation *op, uint64_t bytes) {
  if (bytes <= options.maxTotalBytes && used <= options.maxTotalBytes - bytes) {
    used += bytes;
    return success();
  }
  return op->emitError("evaluation exceeds the size limit of ")
         << options.maxTotalBytes << " bytes";
}

LogicalResult Evaluation::checkIntegerWidth(Operation *op, uint64_t width) {
  if (width <= options.maxIntegerBits)
    return success();
  return op->emitError("integer of ") << width << " bits exceeds the limit of "
                                      << options.maxIntegerBits << " bits";
}

/// The bytes a value takes in memory, not counting the values it shares:
/// the elements of a list and the parts of a concatenation.
uint64_t Evaluation::sizeOf(const ev::ValueNode *value) const {
  constexpr uint64_t node = 32;
  switch (value->getKind()) {
  case ev::ValueNode::Kind::Integer:
    return node + cast<ev::IntegerValue>(value)->getValue().getBitWidth() / 8;
  case ev::ValueNode::Kind::String:
    return node + cast<ev::StringValue>(value)->getSize();
  case ev::ValueNode::Kind::List:
    return node + 8 * cast<ev::ListValue>(value)->getOwnElements().size();
  case ev::ValueNode::Kind::BasePath:
    return node + cast<ev::BasePathValue>(value)->getText().size();
  case ev::ValueNode::Kind::Path:
    return node + cast<ev::PathValue>(value)->getText().size();
  default:
    return node;
  }
}

LogicalResult Evaluation::checkListSize(Operation *op, uint64_t size) {
  if (size <= options.maxListElements)
    return success();
  return op->emitError("list of ") << size << " elements exceeds the limit of "
                                   << options.maxListElements << " elements";
}

const ev::ClassDescription *Evaluation::getDescription(ClassLike cls) {
  const ev::ClassDescription *&desc = descriptions[cls.getOperation()];
  if (!desc)
    desc = owner->saveClass(describe(cls));
  return desc;
}

LogicalResult Evaluation::indexClasses() {
  for (Operation &op : *module.getBody())
    if (auto cls = dyn_cast<ClassLike>(op))
      classes.try_emplace(cls.getSymNameAttr(), cls);
  return success();
}

ClassPlan *Evaluation::getPlan(ClassOp op) {
  std::unique_ptr<ClassPlan> &plan = plans[op];
  if (plan)
    return plan.get();
  plan = std::make_unique<ClassPlan>();
  plan->op = op;
  plan->desc = getDescription(op);
  Block *body = op.getBodyBlock();
  for (BlockArgument arg : body->getArguments()) {
    plan->index[arg] = plan->values.size();
    plan->values.push_back(arg);
  }
  plan->numArgs = body->getNumArguments();
  for (Operation &inner : *body) {
    for (mlir::Value result : inner.getResults()) {
      plan->index[result] = plan->values.size();
      plan->values.push_back(result);
    }
  }
  plan->fieldsOp = cast<ClassFieldsOp>(body->getTerminator());
  for (auto [i, name] : llvm::enumerate(plan->desc->fields))
    plan->fieldIndex.try_emplace(name.name, i);
  return plan.get();
}

Instance *Evaluation::createInstance(ClassPlan *plan, Instance *parent,
                                     ObjectOp creator, unsigned depth) {
  pending.push_back(std::make_unique<Instance>());
  Instance &instance = *pending.back();
  instance.plan = plan;
  instance.object = owner->createObject(plan->desc);
  instance.parent = parent;
  instance.creator = creator;
  instance.depth = depth;
  instance.slots.assign(plan->values.size(), nullptr);
  instance.busy.resize(plan->values.size());
  sources[instance.object].instance = &instance;
  return &instance;
}

//===----------------------------------------------------------------------===//
// The work loop
//===----------------------------------------------------------------------===//

LogicalResult Evaluation::push(Instance *instance, unsigned slot) {
  if (instance->busy.test(slot)) {
    mlir::Value value = instance->plan->values[slot];
    return emitError(getLoc(value))
           << "evaluation cycle: the value depends on itself";
  }
  instance->busy.set(slot);
  stack.push_back({instance, slot});
  return success();
}

FailureOr<ev::ValueNode *> Evaluation::require(Instance *instance,
                                               mlir::Value value) {
  unsigned slot = instance->plan->index.lookup(value);
  if (ev::ValueNode *done = instance->slots[slot])
    return done;
  if (failed(push(instance, slot)))
    return failure();
  while (!stack.empty()) {
    FailureOr<Step> next = step(stack.back());
    if (failed(next))
      return failure();
    Frame frame = stack.back();
    if (next->instance) {
      if (failed(push(next->instance, next->slot)))
        return failure();
      continue;
    }
    frame.instance->busy.reset(frame.slot);
    stack.pop_back();
  }
  return instance->slots[slot];
}

/// Advances the computation of one slot: sets it, or names a slot to compute
/// first.
FailureOr<Step> Evaluation::step(Frame &frame) {
  Instance *instance = frame.instance;
  unsigned slot = frame.slot;
  ClassPlan *plan = instance->plan;
  mlir::Value value = plan->values[slot];
  if (slot < plan->numArgs) {
    // A formal parameter is the actual of the creating `om.object`; the
    // parameters of the instantiated class are set before evaluation.
    Instance *parent = instance->parent;
    mlir::Value actual = instance->creator->getOperand(slot);
    unsigned actualSlot = parent->plan->index.lookup(actual);
    if (ev::ValueNode *done = parent->slots[actualSlot]) {
      instance->slots[slot] = done;
      return Step::ready();
    }
    return Step::need(parent, actualSlot);
  }
  ev::ValueNode *result = nullptr;
  FailureOr<Step> next =
      stepOp(instance, value.getDefiningOp(), frame.ready, result);
  if (failed(next) || next->instance)
    return next;
  instance->slots[slot] = result;
  return Step::ready();
}

/// The steps of the base path `base` followed by those of `path`; adds their
/// text size to `bytes`.
static std::vector<ev::PathStep> joinSteps(const ev::ValueNode *base,
                                           PathAttr path, uint64_t &bytes) {
  auto &prefix = *cast<ev::BasePathValue>(base);
  std::vector<ev::PathStep> steps(prefix.getSteps().begin(),
                                  prefix.getSteps().end());
  bytes += prefix.getText().size();
  for (const PathElement &element : path.getPath()) {
    steps.push_back(
        {element.module.getValue().str(), element.instance.getValue().str()});
    bytes += element.module.size() + element.instance.size() + 2;
  }
  return steps;
}

/// Whether `value` can stand for a value of `type`, which `typeName` spells:
/// the same type, and the value kind that rules of that type expect.
static bool fitsType(const ev::ValueNode *value, Type type,
                     StringRef typeName) {
  if (value->getType() != typeName)
    return false;
  if (value->isUnknown())
    return true;
  if (isa<OMIntegerType>(type))
    return isa<ev::IntegerValue>(value) &&
           cast<ev::IntegerValue>(value)->isOMInteger();
  if (auto integer = dyn_cast<IntegerType>(type))
    return isa<ev::IntegerValue>(value) &&
           !cast<ev::IntegerValue>(value)->isOMInteger() &&
           cast<ev::IntegerValue>(value)->getValue().getBitWidth() ==
               integer.getWidth();
  if (isa<StringType>(type))
    return isa<ev::StringValue>(value);
  if (isa<ListType>(type))
    return isa<ev::ListValue>(value);
  if (isa<ClassType>(type))
    return isa<ev::ObjectValue>(value);
  if (isa<BasePathType, FrozenBasePathType>(type))
    return isa<ev::BasePathValue>(value) &&
           cast<ev::BasePathValue>(value)->isFrozen() ==
               isa<FrozenBasePathType>(type);
  if (isa<PathType, FrozenPathType>(type))
    return isa<ev::PathValue>(value) &&
           cast<ev::PathValue>(value)->isFrozen() == isa<FrozenPathType>(type);
  if (isa<ReferenceType>(type))
    return isa<ev::ReferenceValue>(value);
  if (isa<SymbolRefType>(type))
    return isa<ev::SymbolRefValue>(value);
  return true;
}

/// Whether an unknown operand makes the result unknown.
static bool propagatesUnknown(Operation *op) {
  return !isa<ObjectOp, ElaboratedObjectOp, ListCreateOp, AnyCastOp>(op);
}

FailureOr<Step> Evaluation::stepOp(Instance *instance, Operation *op,
                                   unsigned &ready, ev::ValueNode *&result) {
  ClassPlan *plan = instance->plan;
  // Objects are allocated before their operands are known.
  if (auto object = dyn_cast<ObjectOp>(op)) {
    FailureOr<ev::ValueNode *> value = evaluateObject(instance, object);
    if (failed(value))
      return failure();
    result = *value;
    return Step::ready();
  }
  if (auto elaborated = dyn_cast<ElaboratedObjectOp>(op)) {
    FailureOr<ev::ValueNode *> value = evaluateElaborated(elaborated, instance);
    if (failed(value))
      return failure();
    result = *value;
    return Step::ready();
  }

  // The scan resumes where it waited, so that an operation costs time
  // linear in its operands whatever order they finish in.
  for (unsigned e = op->getNumOperands(); ready < e; ++ready) {
    unsigned slot = plan->index.lookup(op->getOperand(ready));
    if (!instance->slots[slot])
      return Step::need(instance, slot);
  }
  llvm::SmallVector<ev::ValueNode *, 4> operands;
  for (mlir::Value operand : op->getOperands())
    operands.push_back(instance->slots[plan->index.lookup(operand)]);

  if (propagatesUnknown(op) &&
      llvm::any_of(operands, [](ev::ValueNode *v) { return v->isUnknown(); })) {
    result = getUnknown(op->getResult(0).getType());
    return Step::ready();
  }

  if (auto field = dyn_cast<ObjectFieldOp>(op)) {
    auto *object = cast<ev::ObjectValue>(operands[0]);
    auto it = sources.find(object);
    if (it == sources.end()) {
      // A finished object, or one given from outside, whose field may not be
      // what this module's class declares.
      ev::ValueNode *value = object->getField(field.getField());
      Type type = field.getType();
      if (!value)
        return op->emitError("object of class '")
               << object->getClassName() << "' has no value for field '"
               << field.getField() << "'";
      if (!isa<AnyType>(type) && !fitsType(value, type, getTypeName(type)))
        return op->emitError("field '")
               << field.getField() << "' of the object has type "
               << value->getType() << ", expected " << type;
      result = value;
      return Step::ready();
    }
    ObjectSource &source = it->second;
    if (source.elaborated) {
      // The field values are the operands of the elaborated object.
      Instance *parent = source.instance;
      ClassLike cls =
          classes.lookup(source.elaborated.getClassNameAttr().getAttr());
      unsigned index = 0;
      for (auto [i, name] : llvm::enumerate(cls.getFieldNames()))
        if (cast<StringAttr>(name).getValue() == field.getField())
          index = i;
      unsigned slot =
          parent->plan->index.lookup(source.elaborated.getOperand(index));
      if (ev::ValueNode *value = parent->slots[slot]) {
        result = value;
        return Step::ready();
      }
      return Step::need(parent, slot);
    }
    Instance *target = source.instance;
    unsigned index = target->plan->fieldIndex.lookup(field.getField());
    unsigned slot =
        target->plan->index.lookup(target->plan->fieldsOp.getOperand(index));
    if (ev::ValueNode *value = target->slots[slot]) {
      result = value;
      return Step::ready();
    }
    return Step::need(target, slot);
  }

  FailureOr<ev::ValueNode *> value =
      llvm::TypeSwitch<Operation *, FailureOr<ev::ValueNode *>>(op)
          .Case([&](ConstantOp constant) { return evaluateConstant(constant); })
          .Case([&](UnknownValueOp unknown) {
            return getUnknown(unknown.getType());
          })
          .Case([&](AnyCastOp) { return operands[0]; })
          .Case([&](ListCreateOp list) { return evaluateList(list, operands); })
          .Case([&](ListConcatOp concat) {
            return evaluateListConcat(concat, operands);
          })
          .Case([&](IntegerBinaryOp integer) {
            return evaluateInteger(integer,
                                   *cast<ev::IntegerValue>(operands[0]),
                                   *cast<ev::IntegerValue>(operands[1]));
          })
          .Case([&](StringConcatOp concat) {
            return evaluateConcat(concat, operands);
          })
          .Case([&](PropEqOp eq) {
            return evaluateEquality(eq, operands[0], operands[1]);
          })
          .Case([&](BasePathCreateOp create) {
            return evaluateSymbolicPath(create, create.getTargetAttr(),
                                        std::nullopt,
                                        *cast<ev::BasePathValue>(operands[0]));
          })
          .Case([&](PathCreateOp create) {
            return evaluateSymbolicPath(create, create.getTargetAttr(),
                                        create.getTargetKind(),
                                        *cast<ev::BasePathValue>(operands[0]));
          })
          .Case([&](EmptyPathOp) -> FailureOr<ev::ValueNode *> {
            return owner->createEmptyPath(/*frozen=*/false);
          })
          .Case([&](FrozenEmptyPathOp) -> FailureOr<ev::ValueNode *> {
            return owner->createEmptyPath(/*frozen=*/true);
          })
          .Case(
              [&](FrozenBasePathCreateOp create) -> FailureOr<ev::ValueNode *> {
                uint64_t bytes = 0;
                std::vector<ev::PathStep> steps =
                    joinSteps(operands[0], create.getPath(), bytes);
                if (failed(charge(op, 2 * bytes + 64)))
                  return failure();
                return owner->createBasePath(/*frozen=*/true, std::move(steps));
              })
          .Case([&](FrozenPathCreateOp create) -> FailureOr<ev::ValueNode *> {
            uint64_t bytes = create.getModule().size() +
                             create.getRef().size() + create.getField().size();
            std::vector<ev::PathStep> steps =
                joinSteps(operands[0], create.getPath(), bytes);
            if (failed(charge(op, 2 * bytes + 64)))
              return failure();
            return owner->createPath(/*frozen=*/true, create.getTargetKind(),
                                     std::move(steps), create.getModule().str(),
                                     create.getRef().str(),
                                     create.getField().str());
          })
          .Default([&](Operation *other) -> FailureOr<ev::ValueNode *> {
            return other->emitError("cannot evaluate operation '")
                   << other->getName() << "'";
          });
  if (failed(value))
    return failure();
  result = *value;
  return Step::ready();
}

/// Evaluates every operation of `instance`, checks its assertions and
/// finalizes it.
LogicalResult Evaluation::evaluateInstance(Instance *instance) {
  for (Operation &op : *instance->plan->op.getBodyBlock()) {
    for (mlir::Value operand : op.getOperands())
      if (failed(require(instance, operand)))
        return failure();
    for (mlir::Value result : op.getResults())
      if (failed(require(instance, result)))
        return failure();
    auto assertion = dyn_cast<PropertyAssertOp>(op);
    if (!assertion)
      continue;
    ev::ValueNode *condition =
        instance->slots[instance->plan->index.lookup(assertion.getCondition())];
    auto *integer = dyn_cast<ev::IntegerValue>(condition);
    if (integer && !integer->getValue().getBoolValue()) {
      assertion.emitError("assertion failed: ") << assertion.getMessage();
      assertionFailed = true;
    }
  }
  finalize(instance);
  return success();
}

void Evaluation::finalize(Instance *instance) {
  ClassPlan *plan = instance->plan;
  auto slotOf = [&](mlir::Value value) {
    return instance->slots[plan->index.lookup(value)];
  };
  for (Operation &op : *plan->op.getBodyBlock()) {
    if (auto object = dyn_cast<ObjectOp>(op)) {
      auto *value = cast<ev::ObjectValue>(slotOf(object.getResult()));
      auto it = sources.find(value);
      if (it == sources.end() || !it->second.instance)
        continue;
      Instance *child = it->second.instance;
      for (auto [i, actual] : llvm::enumerate(object.getActualParams()))
        if (!child->slots.empty() && !child->slots[i])
          child->slots[i] = slotOf(actual);
    } else if (auto elaborated = dyn_cast<ElaboratedObjectOp>(op)) {
      auto *value = cast<ev::ObjectValue>(slotOf(elaborated.getResult()));
      for (auto [i, field] : llvm::enumerate(elaborated.getFieldValues()))
        value->setField(i, slotOf(field));
      sources.erase(value);
    }
  }
  for (auto [i, field] : llvm::enumerate(plan->fieldsOp.getFields()))
    instance->object->setField(i, slotOf(field));
  sources.erase(instance->object);
  instance->done = true;
  instance->slots = {};
  instance->busy = {};
}

//===----------------------------------------------------------------------===//
// Operation rules
//===----------------------------------------------------------------------===//

FailureOr<ev::ValueNode *> Evaluation::evaluateObject(Instance *instance,
                                                      ObjectOp op) {
  unsigned depth = instance->depth + 1;
  if (depth > options.maxDepth)
    return op.emitError("instantiation depth exceeds the limit of ")
           << options.maxDepth << " nested objects";
  ClassLike cls = classes.lookup(op.getClassNameAttr().getAttr());
  auto classOp = dyn_cast_or_null<ClassOp>(cls.getOperation());
  if (!classOp)
    return op.emitError("cannot instantiate external class '")
           << op.getClassName() << "'";
  ClassPlan *plan = getPlan(classOp);
  // The instance and its slots, which are freed when it is finalized, and
  // the object, which stays.
  if (failed(charge(op, sizeof(Instance) + 24 * plan->values.size() +
                            sizeof(ev::ObjectValue) + 64 +
                            8 * plan->desc->fields.size())))
    return failure();
  return createInstance(plan, instance, op, depth)->object;
}

FailureOr<ev::ValueNode *> Evaluation::evaluateElaborated(ElaboratedObjectOp op,
                                                          Instance *instance) {
  ClassLike cls = classes.lookup(op.getClassNameAttr().getAttr());
  const ev::ClassDescription *desc = getDescription(cls);
  if (failed(
          charge(op, sizeof(ev::ObjectValue) + 64 + 8 * desc->fields.size())))
    return failure();
  ev::ObjectValue *object = owner->createObject(desc);
  ObjectSource &source = sources[object];
  source.instance = instance;
  source.elaborated = op;
  return object;
}

FailureOr<ev::ValueNode *> Evaluation::evaluateConstant(ConstantOp op) {
  ev::ValueNode *&cached = constants[op];
  if (cached)
    return cached;
  constantBytes = 0;
  FailureOr<ev::ValueNode *> value = evaluateAttr(op, op.getValue(), 0);
  if (succeeded(value) && !isa<ev::ListValue>(*value))
    constantBytes += sizeOf(*value);
  if (failed(value) || failed(charge(op, constantBytes)))
    return failure();
  cached = *value;
  return cached;
}

FailureOr<ev::ValueNode *>
Evaluation::evaluateAttr(Operation *op, Attribute attr, unsigned depth) {
  constexpr unsigned kMaxConstantDepth = 512;
  if (depth > kMaxConstantDepth)
    return op->emitError("constant nested more than ")
           << kMaxConstantDepth << " levels deep";
  if (auto integer = dyn_cast<tessark::om::IntegerAttr>(attr)) {
    mlir::IntegerAttr value = integer.getValue();
    if (failed(checkIntegerWidth(op, value.getValue().getBitWidth())))
      return failure();
    return owner->createOMInteger(
        APSInt(value.getValue(), value.getType().isUnsignedInteger()));
  }
  if (auto integer = dyn_cast<mlir::IntegerAttr>(attr)) {
    if (failed(checkIntegerWidth(op, integer.getValue().getBitWidth())))
      return failure();
    return owner->createBuiltinInteger(
        getTypeName(integer.getType()),
        APSInt(integer.getValue(), integer.getType().isUnsignedInteger()));
  }
  if (auto string = dyn_cast<StringAttr>(attr)) {
    if (string.size() > options.maxStringBytes)
      return op->emitError("string of ")
             << string.size() << " bytes exceeds the limit of "
             << options.maxStringBytes << " bytes";
    return owner->createString(string.getValue());
  }
  if (auto list = dyn_cast<tessark::om::ListAttr>(attr)) {
    std::vector<ev::ValueNode *> elements;
    for (Attribute element : list.getElements()) {
      FailureOr<ev::ValueNode *> value = evaluateAttr(op, element, depth + 1);
      if (failed(value))
        return failure();
      elements.push_back(*value);
      // A nested list counts itself.
      if (!isa<ev::ListValue>(*value))
        constantBytes += sizeOf(*value);
    }
    ev::ListValue *result = owner->createList(
        getTypeName(list.getElementType()), std::move(elements));
    constantBytes += sizeOf(result);
    return result;
  }
  if (auto ref = dyn_cast<tessark::om::ReferenceAttr>(attr))
    return owner->createReference(ref.getInnerRef().getModuleRef().getValue(),
                                  ref.getInnerRef().getName().getValue());
  if (auto ref = dyn_cast<tessark::om::SymbolRefAttr>(attr))
    return owner->createSymbolRef(ref.getRef().getValue());
  auto typed = dyn_cast<TypedAttr>(attr);
  return op->emitError("cannot evaluate a constant of type ")
         << (typed ? typed.getType() : Type());
}

FailureOr<ev::ValueNode *>
Evaluation::evaluateInteger(IntegerBinaryOp op, const ev::IntegerValue &lhs,
                            const ev::IntegerValue &rhs) {
  Operation *operation = op.getOperation();
  Type resultType = operation->getResult(0).getType();
  if (!lhs.isOMInteger()) {
    // Bitwise operations of builtin integers of one type.
    if (failed(charge(operation, 32 + lhs.getValue().getBitWidth() / 8)))
      return failure();
    FailureOr<APSInt> result =
        op.evaluateIntegerOperation(lhs.getValue(), rhs.getValue());
    if (failed(result))
      return failure();
    APSInt value(result->extOrTrunc(lhs.getValue().getBitWidth()),
                 resultType.isUnsignedInteger());
    return owner->createBuiltinInteger(getTypeName(resultType),
                                       std::move(value));
  }
  unsigned width =
      std::max(lhs.getValue().getBitWidth(), rhs.getValue().getBitWidth());
  APSInt left = lhs.getValue().extend(width);
  APSInt right = rhs.getValue().extend(width);
  uint64_t resultWidth = width;
  // A 0-bit amount has no sign bit to test.
  if (isa<IntegerShlOp>(operation) && right.getBitWidth() != 0 &&
      !(right.isSigned() && right.isNegative()) && right.getActiveBits() <= 64)
    resultWidth += right.getZExtValue();
  if (failed(checkIntegerWidth(operation, resultWidth)) ||
      failed(charge(operation, 32 + resultWidth / 8)))
    return failure();
  FailureOr<APSInt> result = op.evaluateIntegerOperation(left, right);
  if (failed(result))
    return failure();
  return owner->createOMInteger(std::move(*result));
}

FailureOr<ev::ValueNode *> Evaluation::evaluateEquality(PropEqOp op,
                                                        ev::ValueNode *lhs,
                                                        ev::ValueNode *rhs) {
  MLIRContext *context = op.getContext();
  Type type = op.getLhs().getType();
  auto toAttr = [&](ev::ValueNode *value) -> Attribute {
    if (auto *string = dyn_cast<ev::StringValue>(value))
      return StringAttr::get(string->getValue(), type);
    auto *integer = dyn_cast<ev::IntegerValue>(value);
    if (!integer)
      return {};
    const APSInt &bits = integer->getValue();
    if (!integer->isOMInteger())
      return mlir::IntegerAttr::get(type, bits);
    auto builtin = IntegerType::get(context, bits.getBitWidth(),
                                    bits.isUnsigned() ? IntegerType::Unsigned
                                                      : IntegerType::Signed);
    return tessark::om::IntegerAttr::get(context,
                                         mlir::IntegerAttr::get(builtin, bits));
  };
  if (failed(charge(op, 32)))
    return failure();
  // Strings are compared as they are, rather than copied into attributes of
  // the context.
  auto *left = dyn_cast<ev::StringValue>(lhs);
  auto *right = dyn_cast<ev::StringValue>(rhs);
  if (left && right)
    return owner->createBool(left->getSize() == right->getSize() &&
                             left->getValue() == right->getValue());
  FailureOr<Attribute> result =
      cast<BinaryEqualityOp>(op.getOperation())
          .evaluateBinaryEquality(toAttr(lhs), toAttr(rhs));
  auto boolean = succeeded(result) ? dyn_cast<mlir::IntegerAttr>(*result)
                                   : mlir::IntegerAttr();
  if (!boolean)
    return op.emitError("cannot compare values of type ") << type;
  return owner->createBool(boolean.getValue().getBoolValue());
}

/// Concatenations up to this many bytes or elements are copied; longer ones
/// share their operands.
static constexpr uint64_t kMaxCopiedBytes = 64;
static constexpr uint64_t kMaxCopiedElements = 8;

FailureOr<ev::ValueNode *>
Evaluation::evaluateConcat(StringConcatOp op,
                           ArrayRef<ev::ValueNode *> operands) {
  uint64_t size = 0;
  std::vector<const ev::StringValue *> parts;
  for (ev::ValueNode *operand : operands) {
    auto *string = cast<ev::StringValue>(operand);
    size += string->getSize();
    if (string->getSize())
      parts.push_back(string);
  }
  if (size > options.maxStringBytes)
    return op.emitError("string of ") << size << " bytes exceeds the limit of "
                                      << options.maxStringBytes << " bytes";
  if (parts.size() == 1)
    return const_cast<ev::StringValue *>(parts[0]);
  if (size > kMaxCopiedBytes) {
    if (failed(charge(op, 32 + 8 * parts.size())))
      return failure();
    return owner->createStringConcat(std::move(parts), size);
  }
  if (failed(charge(op, 32 + size)))
    return failure();
  std::string text;
  text.reserve(size);
  for (const ev::StringValue *part : parts)
    text += part->getValue();
  return owner->createString(text);
}

FailureOr<ev::ValueNode *>
Evaluation::evaluateList(ListCreateOp op, ArrayRef<ev::ValueNode *> operands) {
  if (failed(charge(op, 32 + 8 * operands.size())))
    return failure();
  auto type = cast<ListType>(op.getType());
  return owner->createList(
      getTypeName(type.getElementType()),
      std::vector<ev::ValueNode *>(operands.begin(), operands.end()));
}

FailureOr<ev::ValueNode *>
Evaluation::evaluateListConcat(ListConcatOp op,
                               ArrayRef<ev::ValueNode *> operands) {
  uint64_t size = 0;
  std::vector<const ev::ListValue *> parts;
  for (ev::ValueNode *operand : operands) {
    auto *list = cast<ev::ListValue>(operand);
    size += list->getSize();
    if (list->getSize())
      parts.push_back(list);
    // Checked at each step, so that the sum cannot overflow.
    if (failed(checkListSize(op, size)))
      return failure();
  }
  if (parts.size() == 1)
    return const_cast<ev::ListValue *>(parts[0]);
  auto type = cast<ListType>(op.getType());
  if (size > kMaxCopiedElements) {
    if (failed(charge(op, 32 + 8 * parts.size())))
      return failure();
    return owner->createListConcat(getTypeName(type.getElementType()),
                                   std::move(parts), size);
  }
  if (failed(charge(op, 32 + 8 * size)))
    return failure();
  std::vector<ev::ValueNode *> elements;
  elements.reserve(size);
  for (const ev::ListValue *part : parts)
    llvm::append_range(elements, part->getElements());
  return owner->createList(getTypeName(type.getElementType()),
                           std::move(elements));
}

/// Appends the steps of the `hw.hierpath` `target` to `base`. Each element
/// `@M::@s` is the step (M, s); for a target kind that refers to a name in a
/// module the last element gives the module and the name, and a flat last
/// element `@M` gives the target module.
FailureOr<ev::ValueNode *>
Evaluation::evaluateSymbolicPath(Operation *op, FlatSymbolRefAttr target,
                                 std::optional<TargetKind> kind,
                                 const ev::BasePathValue &base) {
  auto hierPath =
      symbolTables.lookupNearestSymbolFrom<tessark::hw::HierPathOp>(op, target);
  if (!hierPath)
    return op->emitError("invalid symbol reference");
  ArrayAttr namepath = hierPath.getNamepath();
  std::vector<ev::PathStep> steps(base.getSteps().begin(),
                                  base.getSteps().end());
  uint64_t bytes = base.getText().size();
  std::string module, ref;
  bool named = kind && (*kind == TargetKind::reference ||
                        *kind == TargetKind::member_reference ||
                        *kind == TargetKind::dont_touch);
  for (auto [i, element] : llvm::enumerate(namepath)) {
    auto symbol = dyn_cast<mlir::SymbolRefAttr>(element);
    bool last = i + 1 == namepath.size();
    if (symbol && symbol.getNestedReferences().empty() && last && kind) {
      module = symbol.getRootReference().getValue().str();
      continue;
    }
    if (!symbol || symbol.getNestedReferences().size() != 1)
      return op->emitError("hierarchical path element ")
             << element << " is not of the form @Module::@name";
    StringRef moduleName = symbol.getRootReference().getValue();
    StringRef name = symbol.getLeafReference().getValue();
    bytes += moduleName.size() + name.size() + 2;
    if (last && named) {
      module = moduleName.str();
      ref = name.str();
      continue;
    }
    steps.push_back({moduleName.str(), name.str()});
  }
  if (failed(charge(op, 2 * (bytes + module.size() + ref.size()) + 64)))
    return failure();
  if (!kind)
    return owner->createBasePath(/*frozen=*/false, std::move(steps));
  return owner->createPath(/*frozen=*/false, kind, std::move(steps),
                           std::move(module), std::move(ref), "");
}

//===----------------------------------------------------------------------===//
// Entry point
//===----------------------------------------------------------------------===//

FailureOr<std::shared_ptr<ev::ObjectValue>>
Evaluation::run(StringRef className,
                ArrayRef<std::shared_ptr<ev::ValueNode>> actuals) {
  if (failed(indexClasses()))
    return failure();
  MLIRContext *context = module.getContext();
  ClassLike cls = classes.lookup(StringAttr::get(context, className));
  if (!cls)
    return emitError(module.getLoc()) << "unknown class '" << className << "'";
  auto classOp = dyn_cast<ClassOp>(cls.getOperation());
  if (!classOp)
    return cls.emitError("cannot instantiate external class '")
           << className << "'";
  ClassPlan *plan = getPlan(classOp);
  const ev::ClassDescription &desc = *plan->desc;
  if (actuals.size() != desc.params.size())
    return cls.emitError("class '")
           << className << "' takes " << desc.params.size()
           << " actual parameters, but " << actuals.size() << " were given";
  for (auto [i, actual] : llvm::enumerate(actuals)) {
    const ev::NamedType &formal = desc.params[i];
    if (!actual)
      return cls.emitError("actual parameter '") << formal.name << "' is null";
    Type type = classOp.getBodyBlock()->getArgument(i).getType();
    if (isa<AnyType>(type) || fitsType(actual.get(), type, formal.type))
      continue;
    if (actual->getType() != formal.type)
      return cls.emitError("actual parameter '")
             << formal.name << "' of class '" << className << "' has type "
             << actual->getType() << ", expected " << formal.type;
    return cls.emitError("actual parameter '")
           << formal.name << "' of class '" << className
           << "' is not a value of its type " << formal.type;
  }

  Instance *top = createInstance(plan, nullptr, ObjectOp(), 0);
  for (auto [i, actual] : llvm::enumerate(actuals)) {
    top->slots[i] = actual.get();
    owner->retain(actual);
  }
  ev::ObjectValue *root = top->object;
  while (!pending.empty()) {
    std::unique_ptr<Instance> instance = std::move(pending.back());
    pending.pop_back();
    if (failed(evaluateInstance(instance.get())))
      return failure();
  }
  if (assertionFailed)
    return failure();
  return owner->share(root);
}

FailureOr<std::shared_ptr<ev::ObjectValue>>
ev::Evaluator::instantiate(StringRef className,
                           ArrayRef<std::shared_ptr<ValueNode>> actualParams) {
  Evaluation evaluation(module, options);
  return evaluation.run(className, actualParams);
}

//===- Engine.cpp - Object model evaluation -------------------------------===//
//
// Each object of an `om.class` gets an instance: one slot per value of the
// class body (ClassPlan.h). An instance is evaluated by walking its class
// plan in order: an operation whose operands are known is computed at once
// by its rule (the `EvaluationOpInterface` the rules/ files attach). An
// operand that is not known yet (a value used before its definition, a field
// of an object still under evaluation) is computed on demand by a state
// machine on an explicit stack, whose frames may cross instances: a field
// read demands the field's value in the object's instance, a formal
// parameter its actual in the parent instance. `om.object` allocates the
// object and its instance at once and leaves its evaluation to the instance
// queue, so objects can reference each other in a cycle. When every
// operation of an instance is evaluated, the instance is finalized: the
// fields of its object and of its elaborated objects are set, the formal
// parameters of its child objects are bound to their actual values and the
// slots are freed.
//
//===----------------------------------------------------------------------===//

#include "om/Evaluator/Engine.h"
#include "ClassPlan.h"
#include "RuleContext.h"
#include "om/Evaluator/Rules.h"
#include <deque>

using namespace mlir;
using namespace tessark::om;
using namespace tessark::om::evaluator;

//===----------------------------------------------------------------------===//
// Evaluator
//===----------------------------------------------------------------------===//

Evaluator::Evaluator(ModuleOp module, EvaluatorOptions options)
    : module(module), options(options),
      symbolTables(std::make_unique<SymbolTableCollection>()) {
  // Every evaluator sees the rules, also in a context that was set up
  // without them; appending what a context has already is a no-op.
  DialectRegistry registry;
  registerEvaluationRules(registry);
  module->getContext()->appendDialectRegistry(registry);
}

Evaluator::~Evaluator() = default;

//===----------------------------------------------------------------------===//
// Evaluation
//===----------------------------------------------------------------------===//

namespace {

/// An object under evaluation: one slot per value of its class body and
/// whether each is being computed on the stack, stored after the instance
/// in one allocation.
struct Instance {
  ClassPlan *plan;
  ObjectValue *object;
  /// The instance holding the `om.object` that created this one; null for
  /// the instance being instantiated.
  Instance *parent;
  const ObjectPlace *place;
  ValueNode **slots;
  bool *busy;
  /// Whether its fields are set and its slots no longer used.
  bool finalized = false;

  static Instance *create(ClassPlan *plan) {
    size_t numSlots = plan->numSlots;
    void *memory = llvm::safe_malloc(
        sizeof(Instance) + numSlots * (sizeof(ValueNode *) + sizeof(bool)));
    auto *instance = new (memory) Instance();
    instance->plan = plan;
    instance->slots = reinterpret_cast<ValueNode **>(instance + 1);
    instance->busy = reinterpret_cast<bool *>(instance->slots + numSlots);
    std::copy_n(plan->initialSlots.data(), numSlots, instance->slots);
    std::fill_n(instance->busy, numSlots, false);
    return instance;
  }
  struct Deleter {
    void operator()(Instance *instance) const { std::free(instance); }
  };
};
using InstancePtr = std::unique_ptr<Instance, Instance::Deleter>;

/// Where the fields of an object under evaluation come from: the instance of
/// an `om.object`, or the `om.elaborated_object` in its parent instance.
struct ObjectSource {
  Instance *instance = nullptr;
  ElaboratedObjectOp elaborated;
  /// The entry of `elaborated` in the plan of `instance`.
  unsigned entry = 0;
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

/// What an instance and its place cost, with 24 bytes per slot: fixed, so
/// that limits do not move with the layout of the engine's structures.
constexpr uint64_t kInstanceCost = 192;

class Evaluation final : public RuleContext {
public:
  Evaluation(ModuleOp module, SymbolTableCollection &symbolTables,
             const EvaluatorOptions &options)
      : RuleContext(module, symbolTables, options) {
    workSinceCheck = kCancelCheckWork;
    cancellable = bool(options.cancelRequested);
  }

  FailureOr<std::shared_ptr<ObjectValue>>
  run(ClassLike cls, ArrayRef<std::shared_ptr<ValueNode>> actuals,
      uint64_t actualBytes);

  InFlightDiagnostic fail(Operation *op) override { return fail(op->getLoc()); }
  FailureOr<ValueNode *> instantiate(ObjectOp op) override;
  FailureOr<ValueNode *> elaborate(ElaboratedObjectOp op) override;
  FailureOr<ValueNode *> readField(ObjectFieldOp op,
                                   ObjectValue &object) override;

private:
  // Setup.
  ClassLike lookupClass(FlatSymbolRefAttr name) {
    return symbolTables.lookupSymbolIn<ClassLike>(module, name.getAttr());
  }
  /// `objectType`, when given, is the type of the objects of the class.
  ClassPlan *getPlan(ClassOp op, Type objectType = {});
  const ClassDescription *getDescription(ClassLike cls, Type objectType = {});
  LogicalResult checkActuals(ClassOp cls,
                             ArrayRef<std::shared_ptr<ValueNode>> actuals);
  Instance *createInstance(ClassPlan *plan, Instance *parent, ObjectOp creator,
                           unsigned creatorEntry);

  // The work loop.
  LogicalResult checkCancelled() {
    if (!cancellable || ++workSinceCheck < kCancelCheckWork)
      return success();
    return askCancelled();
  }
  LogicalResult askCancelled();
  LogicalResult evaluateInstance(Instance *instance);
  FailureOr<ValueNode *> apply(Instance *instance, OpPlan &entry,
                               unsigned index, ArrayRef<ValueNode *> operands);
  FailureOr<ValueNode *> applySpecial(Instance *instance, OpPlan &entry,
                                      ArrayRef<ValueNode *> operands);
  FailureOr<ValueNode *> require(Instance *instance, unsigned slot);
  LogicalResult push(Instance *instance, unsigned slot);
  std::string describeCycle(Instance *instance, unsigned slot);
  FailureOr<Step> step(Frame &frame);
  FailureOr<ValueNode *> readFinishedField(ObjectFieldOp op,
                                           const ObjectValue &object);
  void reportAssertions(Instance *instance,
                        ArrayRef<const OpPlan *> assertions);
  void finalize(Instance *instance);
  void recordOrigin(ObjectValue *object, Operation *creator,
                    ArrayRef<const ValueNode *> actuals);
  /// What recording the origin of an object with `numActuals` actual
  /// parameters costs: the origin, its actuals and the object's pointer.
  uint64_t originCost(size_t numActuals) const {
    return options.recordOrigins
               ? sizeof(ObjectOrigin) + ValueCost::listEntry * (numActuals + 1)
               : 0;
  }

  InFlightDiagnostic fail(Location loc, bool backtrace = true);

  llvm::DenseMap<Operation *, std::unique_ptr<ClassPlan>> plans;
  llvm::DenseMap<Operation *, const ClassDescription *> descriptions;
  RuleTable rules;
  ValueSlots valueSlots;
  /// The arrays of the plans.
  llvm::BumpPtrAllocator planArena;
  /// The instances still to evaluate; an instance is freed once finalized.
  std::vector<InstancePtr> pending;
  std::deque<ObjectPlace> places;
  /// The instance whose operation a rule computes, the operation's entry,
  /// and its place for errors.
  Instance *active = nullptr;
  unsigned activeEntry = 0;
  const ObjectPlace *current = nullptr;
  std::vector<Frame> stack;
  llvm::DenseMap<const ObjectValue *, ObjectSource> sources;
  /// The slot a field read waits for.
  Step waitingFor;
  /// The location text of each operation that created objects, with
  /// `recordOrigins`.
  llvm::DenseMap<Operation *, StringRef> originLocations;
  bool assertionFailed = false;
  /// Whether `cancelRequested` is set.
  bool cancellable;

  static constexpr uint64_t kCancelCheckWork = 4096;
};

} // namespace

LogicalResult Evaluation::askCancelled() {
  workSinceCheck = 0;
  if (!options.cancelRequested())
    return success();
  return emitError(module.getLoc()) << "evaluation cancelled";
}

const ClassDescription *Evaluation::getDescription(ClassLike cls,
                                                   Type objectType) {
  const ClassDescription *&desc = descriptions[cls.getOperation()];
  if (!desc) {
    ClassDescription description = describeClass(cls, types);
    // The type a field of another class may have looked up already.
    if (objectType)
      description.type = types.get(objectType);
    desc = owner->saveClass(std::move(description));
  }
  return desc;
}

ClassPlan *Evaluation::getPlan(ClassOp op, Type objectType) {
  std::unique_ptr<ClassPlan> &plan = plans[op];
  if (!plan)
    plan = std::make_unique<ClassPlan>(op, getDescription(op, objectType),
                                       rules, valueSlots, planArena);
  return plan.get();
}

Instance *Evaluation::createInstance(ClassPlan *plan, Instance *parent,
                                     ObjectOp creator, unsigned creatorEntry) {
  pending.emplace_back(Instance::create(plan));
  Instance &instance = *pending.back();
  instance.object = owner->createObject(plan->desc);
  instance.parent = parent;
  const ObjectPlace *parentPlace = parent ? parent->place : nullptr;
  places.push_back({parentPlace, creator, creatorEntry, plan->desc,
                    parent ? parent->plan : nullptr,
                    parentPlace ? parentPlace->depth + 1 : 0});
  instance.place = &places.back();
  sources[instance.object].instance = &instance;
  return &instance;
}

//===----------------------------------------------------------------------===//
// The work loop
//===----------------------------------------------------------------------===//

/// Computes `entry`, entry `index` of the plan of `instance`, from
/// `operands` by its rule.
inline FailureOr<ValueNode *>
Evaluation::apply(Instance *instance, OpPlan &entry, unsigned index,
                  ArrayRef<ValueNode *> operands) {
  active = instance;
  activeEntry = index;
  current = instance->place;
  if (entry.propagatesUnknown)
    for (ValueNode *operand : operands)
      if (operand->isUnknown())
        return getUnknown(entry.op->getResult(0).getType());
  if (LLVM_UNLIKELY(!entry.rule || entry.isShared))
    return applySpecial(instance, entry, operands);
  // What `EvaluationOpInterface::evaluate` calls.
  return entry.rule->evaluate(entry.rule, entry.op, *this, operands);
}

/// `apply` for an operation without a rule or whose result all objects
/// share.
FailureOr<ValueNode *>
Evaluation::applySpecial(Instance *instance, OpPlan &entry,
                         ArrayRef<ValueNode *> operands) {
  if (!entry.rule)
    return fail(entry.op) << "cannot evaluate operation '"
                          << entry.op->getName() << "'";
  // Instances made after it was computed start with it.
  ValueNode *&shared = instance->plan->initialSlots[entry.result];
  if (shared)
    return shared;
  FailureOr<ValueNode *> value =
      entry.rule->evaluate(entry.rule, entry.op, *this, operands);
  if (succeeded(value))
    shared = *value;
  return value;
}

/// Evaluates every operation of `instance` in order, checks its assertions
/// and finalizes it. The failed assertions of an object are reported
/// together, also when another error ends the evaluation.
LogicalResult Evaluation::evaluateInstance(Instance *instance) {
  ClassPlan &plan = *instance->plan;
  ValueNode **slots = instance->slots;
  SmallVector<const OpPlan *> failedAssertions;
  SmallVector<ValueNode *, 8> operands;
  auto evaluate = [&](OpPlan &entry, unsigned index) -> LogicalResult {
    // An operation computed on demand had its operands then.
    if (entry.kind == OpPlan::Kind::Rule && entry.needsOperands &&
        slots[entry.result])
      return success();
    ArrayRef<unsigned> operandSlots = plan.getOperandSlots(entry);
    operands.resize_for_overwrite(operandSlots.size());
    for (auto [i, slot] : llvm::enumerate(operandSlots)) {
      ValueNode *value = slots[slot];
      if (!value) {
        FailureOr<ValueNode *> required = require(instance, slot);
        if (failed(required))
          return failure();
        value = *required;
      }
      operands[i] = value;
    }
    if (entry.kind == OpPlan::Kind::Assertion) {
      // An unknown condition holds.
      auto *condition = dyn_cast<IntegerValue>(operands[0]);
      if (condition && !condition->getValue().getBoolValue())
        failedAssertions.push_back(&entry);
      return success();
    }
    if (entry.kind == OpPlan::Kind::Other || slots[entry.result])
      return success();
    if (failed(checkCancelled()))
      return failure();
    FailureOr<ValueNode *> value = apply(
        instance, entry, index,
        entry.needsOperands ? ArrayRef(operands) : ArrayRef<ValueNode *>());
    if (failed(value))
      return failure();
    if (*value) {
      slots[entry.result] = *value;
      return success();
    }
    // A field of an object under evaluation.
    return require(instance, entry.result);
  };
  for (unsigned index = 0, e = plan.ops.size(); index != e; ++index) {
    if (failed(evaluate(plan.ops[index], index))) {
      reportAssertions(instance, failedAssertions);
      return failure();
    }
  }
  reportAssertions(instance, failedAssertions);
  finalize(instance);
  return success();
}

/// The value of `slot` in `instance` as a cycle names it, seen from the
/// object `from`: `field x`, `parameter a`, or an operation such as
/// `om.integer.mul`, followed by the object's path when it is another one.
static std::string describeSlot(Instance *instance, unsigned slot,
                                const ObjectPlace *from) {
  const ClassPlan &plan = *instance->plan;
  std::string text;
  auto field = llvm::find(plan.fieldSlots, slot);
  if (field != plan.fieldSlots.end())
    text = "field " + plan.desc->fields[field - plan.fieldSlots.begin()].name;
  else if (slot < plan.numArgs)
    text = "parameter " + plan.desc->params[slot].name;
  else
    text = plan.ops[plan.slotOwner[slot]].op->getName().getStringRef().str();
  if (instance->place != from)
    text += (slot < plan.numArgs || field != plan.fieldSlots.end() ? " of "
                                                                   : " in ") +
            pathOf(instance->place);
  return text;
}

/// Names the values of the cycle that `slot` of `instance`, whose frame is
/// on the stack, closes: `field x -> om.integer.mul -> field x`.
std::string Evaluation::describeCycle(Instance *instance, unsigned slot) {
  constexpr size_t kMaxNamed = 8;
  auto start = llvm::find_if(stack, [&](const Frame &frame) {
    return frame.instance == instance && frame.slot == slot;
  });
  std::string first = describeSlot(instance, slot, instance->place);
  std::string chain = first;
  size_t length = stack.end() - start;
  for (size_t i = 1; i != length; ++i) {
    if (i == kMaxNamed) {
      chain += " -> ... (" + std::to_string(length - kMaxNamed) + " more)";
      break;
    }
    chain += " -> " +
             describeSlot(start[i].instance, start[i].slot, instance->place);
  }
  return chain + " -> " + first;
}

LogicalResult Evaluation::push(Instance *instance, unsigned slot) {
  if (instance->busy[slot]) {
    current = instance->place;
    return fail(instance->plan->getLoc(slot))
           << "evaluation cycle: the value depends on itself: "
           << describeCycle(instance, slot);
  }
  instance->busy[slot] = true;
  stack.push_back({instance, slot});
  return success();
}

/// Computes `slot` of `instance` and what it depends on, on demand.
FailureOr<ValueNode *> Evaluation::require(Instance *instance, unsigned slot) {
  if (ValueNode *done = instance->slots[slot])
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
    frame.instance->busy[frame.slot] = false;
    stack.pop_back();
  }
  return instance->slots[slot];
}

/// Advances the computation of one slot: sets it, or names a slot to compute
/// first.
FailureOr<Step> Evaluation::step(Frame &frame) {
  Instance *instance = frame.instance;
  unsigned slot = frame.slot;
  if (failed(checkCancelled()))
    return failure();
  current = instance->place;
  ClassPlan *plan = instance->plan;
  if (slot < plan->numArgs) {
    // A formal parameter is the actual of the creating `om.object`; the
    // parameters of the instantiated class are set before evaluation.
    Instance *parent = instance->parent;
    ClassPlan &parentPlan = *parent->plan;
    unsigned actualSlot = parentPlan.getOperandSlots(
        parentPlan.ops[instance->place->creatorEntry])[slot];
    if (ValueNode *done = parent->slots[actualSlot]) {
      instance->slots[slot] = done;
      return Step::ready();
    }
    return Step::need(parent, actualSlot);
  }
  unsigned index = plan->slotOwner[slot];
  OpPlan &entry = plan->ops[index];
  SmallVector<ValueNode *, 4> operands;
  if (entry.needsOperands) {
    // The scan resumes where it last waited, so that an operation costs time
    // linear in its operands whatever order they finish in.
    ArrayRef<unsigned> operandSlots = plan->getOperandSlots(entry);
    for (unsigned e = operandSlots.size(); frame.ready < e; ++frame.ready)
      if (!instance->slots[operandSlots[frame.ready]])
        return Step::need(instance, operandSlots[frame.ready]);
    for (unsigned operand : operandSlots)
      operands.push_back(instance->slots[operand]);
  }
  FailureOr<ValueNode *> value = apply(instance, entry, index, operands);
  if (failed(value))
    return failure();
  if (!*value)
    return waitingFor;
  instance->slots[slot] = *value;
  return Step::ready();
}

//===----------------------------------------------------------------------===//
// Objects
//===----------------------------------------------------------------------===//

FailureOr<ValueNode *> Evaluation::instantiate(ObjectOp op) {
  Instance *instance = active;
  unsigned depth = instance->place->depth + 1;
  if (depth > options.maxDepth)
    return fail(op) << "instantiation depth exceeds the limit of "
                    << options.maxDepth << " nested objects";
  auto classOp = dyn_cast_or_null<ClassOp>(
      lookupClass(op.getClassNameAttr()).getOperation());
  if (!classOp)
    return fail(op) << "cannot instantiate external class '"
                    << op.getClassName() << "'";
  ClassPlan *plan = getPlan(classOp, op.getType());
  // The instance and its slots, which are freed when it is finalized, and
  // the object, which stays.
  if (failed(charge(op, kInstanceCost + 24 * plan->numSlots +
                            ValueCost::object(plan->desc->fields.size()) +
                            originCost(op.getActualParams().size()))))
    return failure();
  return createInstance(plan, instance, op, activeEntry)->object;
}

FailureOr<ValueNode *> Evaluation::elaborate(ElaboratedObjectOp op) {
  const ClassDescription *desc =
      getDescription(lookupClass(op.getClassNameAttr()), op.getType());
  if (failed(
          charge(op, ValueCost::object(desc->fields.size()) + originCost(0))))
    return failure();
  ObjectValue *object = owner->createObject(desc);
  ObjectSource &source = sources[object];
  source.instance = active;
  source.elaborated = op;
  source.entry = activeEntry;
  return object;
}

FailureOr<ValueNode *> Evaluation::readField(ObjectFieldOp op,
                                             ObjectValue &object) {
  auto it = sources.find(&object);
  if (it == sources.end())
    return readFinishedField(op, object);
  ObjectSource &source = it->second;
  Instance *target = source.instance;
  unsigned slot;
  if (source.elaborated) {
    // The field values are the operands of the elaborated object.
    ClassLike cls = lookupClass(source.elaborated.getClassNameAttr());
    unsigned index = 0;
    for (auto [i, name] : llvm::enumerate(cls.getFieldNames()))
      if (cast<StringAttr>(name).getValue() == op.getField())
        index = i;
    ClassPlan &plan = *target->plan;
    slot = plan.getOperandSlots(plan.ops[source.entry])[index];
  } else {
    const std::vector<NamedType> &fields = target->plan->desc->fields;
    auto field = llvm::find_if(fields, [&](const NamedType &field) {
      return field.name == op.getField();
    });
    slot = target->plan->fieldSlots[field - fields.begin()];
  }
  if (ValueNode *value = target->slots[slot])
    return value;
  waitingFor = Step::need(target, slot);
  return nullptr;
}

/// Reads a field of an object that is no longer under evaluation, or was
/// given from outside: its field may not be what this module's class
/// declares.
FailureOr<ValueNode *>
Evaluation::readFinishedField(ObjectFieldOp op, const ObjectValue &object) {
  ValueNode *value = object.getField(op.getField());
  Type type = op.getType();
  if (!value)
    return fail(op) << "object of class '" << object.getClassName()
                    << "' has no value for field '" << op.getField() << "'";
  if (!isa<AnyType>(type) && !fitsType(value, getValueType(type)))
    return fail(op) << "field '" << op.getField() << "' of the object has type "
                    << value->getType()->getName() << ", expected " << type;
  return value;
}

void Evaluation::finalize(Instance *instance) {
  ClassPlan &plan = *instance->plan;
  ValueNode **slots = instance->slots;
  for (const OpPlan &entry : plan.ops) {
    // Only the objects' rules do without their operands.
    if (entry.needsOperands)
      continue;
    if (isa<ObjectOp>(entry.op)) {
      auto *value = cast<ObjectValue>(slots[entry.result]);
      if (options.recordOrigins) {
        SmallVector<const ValueNode *> actuals;
        for (unsigned actual : plan.getOperandSlots(entry))
          actuals.push_back(slots[actual]);
        recordOrigin(value, entry.op, actuals);
      }
      auto it = sources.find(value);
      if (it == sources.end() || !it->second.instance)
        continue;
      Instance *child = it->second.instance;
      for (auto [i, actual] : llvm::enumerate(plan.getOperandSlots(entry)))
        if (!child->finalized && !child->slots[i])
          child->slots[i] = slots[actual];
    } else if (isa<ElaboratedObjectOp>(entry.op)) {
      auto *value = cast<ObjectValue>(slots[entry.result]);
      if (options.recordOrigins)
        recordOrigin(value, entry.op, {});
      for (auto [i, field] : llvm::enumerate(plan.getOperandSlots(entry)))
        value->setField(i, slots[field]);
      sources.erase(value);
    }
  }
  for (auto [i, field] : llvm::enumerate(plan.fieldSlots))
    instance->object->setField(i, slots[field]);
  sources.erase(instance->object);
  instance->finalized = true;
}

/// The file location that diagnostics show for `loc`, as they print it
/// (`soc.mlir:41:11`); empty when it has none.
static std::string fileLocationText(Location loc) {
  while (true) {
    if (auto file = dyn_cast<FileLineColLoc>(loc))
      return (file.getFilename().getValue() + ":" + Twine(file.getLine()) +
              ":" + Twine(file.getColumn()))
          .str();
    if (auto name = dyn_cast<NameLoc>(loc))
      loc = name.getChildLoc();
    else if (auto call = dyn_cast<CallSiteLoc>(loc))
      loc = call.getCallee();
    else if (auto fused = dyn_cast<FusedLoc>(loc);
             fused && !fused.getLocations().empty())
      loc = fused.getLocations().front();
    else
      return "";
  }
}

void Evaluation::recordOrigin(ObjectValue *object, Operation *creator,
                              ArrayRef<const ValueNode *> actuals) {
  StringRef location;
  if (creator) {
    auto [it, inserted] = originLocations.try_emplace(creator);
    if (inserted)
      it->second = owner->save(fileLocationText(creator->getLoc()));
    location = it->second;
  }
  object->setOrigin(owner->createOrigin(location, actuals));
}

//===----------------------------------------------------------------------===//
// Errors
//===----------------------------------------------------------------------===//

/// An error at `loc` in the current object: its path starts the message, and
/// notes name the objects that enclose it.
InFlightDiagnostic Evaluation::fail(Location loc, bool backtrace) {
  if (!current)
    return emitError(loc);
  InFlightDiagnostic diag = emitError(withObjectPath(loc, current));
  diag << pathOf(current) << ": ";
  if (backtrace)
    attachBacktrace(diag, current);
  return diag;
}

/// Reports the failed `assertions` of one object as one error, at the first,
/// with the compared values of an `om.prop.eq` condition and a note for each
/// further one.
void Evaluation::reportAssertions(Instance *instance,
                                  ArrayRef<const OpPlan *> assertions) {
  if (assertions.empty())
    return;
  assertionFailed = true;
  current = instance->place;
  auto first = cast<PropertyAssertOp>(assertions.front()->op);
  InFlightDiagnostic diag = fail(first.getLoc(), /*backtrace=*/false);
  diag << "assertion failed: " << first.getMessage();
  ClassPlan &plan = *instance->plan;
  unsigned condition = plan.getOperandSlots(*assertions.front())[0];
  const OpPlan *eq =
      condition < plan.numArgs ? nullptr : &plan.ops[plan.slotOwner[condition]];
  if (eq && isa<PropEqOp>(eq->op)) {
    ArrayRef<unsigned> compared = plan.getOperandSlots(*eq);
    ValueNode *lhs = instance->slots[compared[0]];
    ValueNode *rhs = instance->slots[compared[1]];
    if (lhs && rhs)
      diag.attachNote(eq->op->getLoc())
          << "compared values: " << describeValue(lhs) << " and "
          << describeValue(rhs);
  }
  for (const OpPlan *other : assertions.drop_front())
    diag.attachNote(other->op->getLoc())
        << "assertion also failed: "
        << cast<PropertyAssertOp>(other->op).getMessage();
  attachBacktrace(diag, instance->place);
}

//===----------------------------------------------------------------------===//
// Entry point
//===----------------------------------------------------------------------===//

/// Checks that `actuals` fit the formal parameters of `cls`.
LogicalResult
Evaluation::checkActuals(ClassOp cls,
                         ArrayRef<std::shared_ptr<ValueNode>> actuals) {
  const ClassDescription &desc = *getDescription(cls);
  StringRef className = desc.name;
  if (actuals.size() != desc.params.size())
    return cls.emitError("class '")
           << className << "' takes " << desc.params.size()
           << " actual parameters, but " << actuals.size() << " were given";
  for (auto [i, actual] : llvm::enumerate(actuals)) {
    const NamedType &formal = desc.params[i];
    if (!actual)
      return cls.emitError("actual parameter '") << formal.name << "' is null";
    if (formal.type->getKind() == ValueType::Kind::Any ||
        fitsType(actual.get(), formal.type))
      continue;
    if (actual->getType() != formal.type)
      return cls.emitError("actual parameter '")
             << formal.name << "' of class '" << className << "' has type "
             << actual->getType()->getName() << ", expected "
             << formal.type->getName();
    return cls.emitError("actual parameter '")
           << formal.name << "' of class '" << className
           << "' is not a value of its type " << formal.type->getName();
  }
  return success();
}

FailureOr<std::shared_ptr<ObjectValue>>
Evaluation::run(ClassLike cls, ArrayRef<std::shared_ptr<ValueNode>> actuals,
                uint64_t actualBytes) {
  auto classOp = dyn_cast<ClassOp>(cls.getOperation());
  if (!classOp)
    return cls.emitError("cannot instantiate external class '")
           << cls.getSymName() << "'";
  std::optional<RegisteredOperationName> constant =
      RegisteredOperationName::lookup(ConstantOp::getOperationName(),
                                      cls->getContext());
  if (!constant || !constant->hasInterface<EvaluationOpInterface>())
    return emitError(module.getLoc())
           << "the evaluation rules are not registered in this context "
              "(registerEvaluationRules)";
  if (failed(checkActuals(classOp, actuals)) ||
      failed(charge(cls.getOperation(), actualBytes)))
    return failure();

  Instance *top = createInstance(getPlan(classOp), nullptr, ObjectOp(), 0);
  for (auto [i, actual] : llvm::enumerate(actuals)) {
    top->slots[i] = actual.get();
    owner->retain(actual);
  }
  ObjectValue *root = top->object;
  if (options.recordOrigins) {
    SmallVector<const ValueNode *> given;
    for (const std::shared_ptr<ValueNode> &actual : actuals)
      given.push_back(actual.get());
    recordOrigin(root, nullptr, given);
  }
  while (!pending.empty()) {
    InstancePtr instance = std::move(pending.back());
    pending.pop_back();
    size_t before = pending.size();
    if (failed(evaluateInstance(instance.get())))
      return failure();
    // The objects it created are evaluated in the order of creation, so that
    // their errors come in that order.
    std::reverse(pending.begin() + before, pending.end());
  }
  if (assertionFailed)
    return failure();
  return owner->share(root);
}

FailureOr<std::shared_ptr<ObjectValue>>
Evaluator::instantiate(ClassLike cls,
                       ArrayRef<std::shared_ptr<ValueNode>> actualParams,
                       uint64_t actualBytes) {
  Evaluation evaluation(module, *symbolTables, options);
  return evaluation.run(cls, actualParams, actualBytes);
}

FailureOr<std::shared_ptr<ObjectValue>>
Evaluator::instantiate(StringRef className,
                       ArrayRef<std::shared_ptr<ValueNode>> actualParams,
                       uint64_t actualBytes) {
  ModuleOp moduleOp = module;
  ClassLike cls = lookupClass(className, moduleOp.getLoc());
  if (!cls)
    return failure();
  return instantiate(cls, actualParams, actualBytes);
}

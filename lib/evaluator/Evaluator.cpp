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
#include "om/Evaluator/Engine.h"
#include "om/OMOps.h"
#include "llvm/ADT/BitVector.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/ADT/TypeSwitch.h"
#include "llvm/Support/raw_ostream.h"
#include <deque>

using namespace mlir;
using namespace tessark::om;
using namespace tessark::om::evaluator;
using llvm::APSInt;

//===----------------------------------------------------------------------===//
// Class headers
//===----------------------------------------------------------------------===//

/// The type strings of one walk over classes, printed once per type: the
/// printer builds an AsmState per call.
class TypeNames {
public:
  llvm::StringRef get(Type type) {
    auto [it, inserted] = names.try_emplace(type);
    if (inserted)
      it->second = print(type);
    return it->second;
  }

private:
  /// Class types, one per class, are spelled directly.
  static std::string print(Type type) {
    if (auto cls = dyn_cast<ClassType>(type)) {
      StringRef name = cls.getClassName().getValue();
      auto isPlain = [](char c) {
        return llvm::isAlnum(c) || c == '_' || c == '$' || c == '.';
      };
      if (!name.empty() && !llvm::isDigit(name.front()) &&
          llvm::all_of(name, isPlain))
        return ("!om.class.type<@" + name + ">").str();
    }
    return typeToString(type);
  }

  llvm::DenseMap<Type, std::string> names;
};

static ClassDescription describe(ClassLike cls, TypeNames &types) {
  ClassDescription desc;
  desc.name = cls.getSymName().str();
  desc.isExtern = isa<ClassExternOp>(cls.getOperation());
  ArrayAttr names = cls.getFormalParamNames();
  Block *body = cls.getBody().empty() ? nullptr : &cls.getBody().front();
  ArrayAttr fieldNames = cls.getFieldNames();
  desc.fields.reserve(fieldNames.size());
  if (body && names)
    desc.params.reserve(names.size());
  if (body && names)
    for (auto [arg, name] : llvm::zip(body->getArguments(), names))
      desc.params.push_back({cast<StringAttr>(name).getValue().str(),
                             types.get(arg.getType()).str()});
  DictionaryAttr fieldTypes = cls.getFieldTypes();
  for (Attribute name : fieldNames) {
    auto fieldName = cast<StringAttr>(name);
    auto type = fieldTypes ? fieldTypes.getAs<TypeAttr>(fieldName) : nullptr;
    desc.fields.push_back({fieldName.getValue().str(),
                           type ? types.get(type.getValue()).str() : ""});
  }
  return desc;
}

Evaluator::Evaluator(ModuleOp module, EvaluatorOptions options)
    : module(module), options(options),
      symbolTables(std::make_unique<SymbolTableCollection>()) {}

Evaluator::~Evaluator() = default;

std::vector<ClassDescription> Evaluator::getClasses() const {
  std::vector<ClassDescription> classes;
  TypeNames types;
  ModuleOp moduleOp = module;
  for (Operation &op : *moduleOp.getBody())
    if (auto cls = dyn_cast<ClassLike>(op))
      classes.push_back(describe(cls, types));
  return classes;
}

std::vector<StringRef> Evaluator::getClassNames() const {
  std::vector<StringRef> names;
  ModuleOp moduleOp = module;
  for (Operation &op : *moduleOp.getBody())
    if (auto cls = dyn_cast<ClassLike>(op))
      names.push_back(cls.getSymName());
  return names;
}

ClassLike Evaluator::lookupClass(StringRef name) const {
  ModuleOp moduleOp = module;
  return symbolTables->lookupSymbolIn<ClassLike>(
      moduleOp, StringAttr::get(moduleOp.getContext(), name));
}

//===----------------------------------------------------------------------===//
// Evaluation
//===----------------------------------------------------------------------===//

namespace {

/// The numbering of the values of one class body, shared by its instances:
/// block arguments first, then the results of each operation in order.
struct ClassPlan {
  ClassOp op;
  const ClassDescription *desc = nullptr;
  /// The slot of the first result of each operation that has results.
  llvm::DenseMap<Operation *, unsigned> firstResult;
  std::vector<Value> values;
  unsigned numArgs = 0;
  ClassFieldsOp fieldsOp;
  llvm::StringMap<unsigned> fieldIndex;
  /// The step from an object of this class to the object each `om.object`
  /// creates, as a path names it: `.field`, `.list[2]`; only errors name
  /// objects, so the steps are found on first use.
  /// Sorted by operation; most classes create few objects, so a map's
  /// buckets would cost more than the steps.
  std::vector<std::pair<Operation *, std::string>> childSteps;
  bool childrenNamed = false;

  StringRef getChildStep(ObjectOp op);

  /// The slot of `value`, a value of the class body.
  unsigned slotOf(Value value) const {
    if (auto arg = dyn_cast<BlockArgument>(value))
      return arg.getArgNumber();
    auto result = cast<OpResult>(value);
    return firstResult.lookup(result.getOwner()) + result.getResultNumber();
  }
};

/// Where an object is in the graph: its parent and the `om.object` in the
/// parent that created it (none for the root), and the step from the
/// parent. Places outlive their instances, so errors can name any object.
struct ObjectPlace {
  const ObjectPlace *parent;
  ObjectOp creator;
  const ClassDescription *cls;
  /// The plan of the parent's class, which names the step from the parent;
  /// null for the root.
  ClassPlan *parentPlan;
  /// The number of `om.object`s from the root.
  unsigned depth;

  /// The root's class name, or a step such as `.cores[1]`.
  StringRef getStep() const {
    return parentPlan ? parentPlan->getChildStep(creator)
                      : StringRef(cls->name);
  }
};

struct Instance {
  ClassPlan *plan;
  ObjectValue *object;
  /// The instance holding the `om.object` that created this one, and that
  /// operation; null for the instance being instantiated.
  Instance *parent;
  ObjectOp creator;
  unsigned depth;
  const ObjectPlace *place;
  std::vector<ValueNode *> slots;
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

/// The instance steps of a path operation's target, saved in the owner for
/// the paths to share, and the target's module and name.
struct ResolvedPath {
  SavedSteps steps;
  std::string module, ref;
  /// The bytes of the text of the elements that give them.
  uint64_t bytes = 0;
};

class Evaluation {
public:
  Evaluation(ModuleOp module, SymbolTableCollection &symbolTables,
             const EvaluatorOptions &options)
      : module(module), symbolTables(symbolTables), options(options),
        owner(ValueOwner::create()) {}

  FailureOr<std::shared_ptr<ObjectValue>>
  run(ClassLike cls, ArrayRef<std::shared_ptr<ValueNode>> actuals,
      uint64_t actualBytes);

private:
  // Setup.
  ClassLike lookupClass(FlatSymbolRefAttr name);
  ClassPlan *getPlan(ClassOp op);
  const ClassDescription *getDescription(ClassLike cls);
  LogicalResult checkActuals(ClassOp cls,
                             ArrayRef<std::shared_ptr<ValueNode>> actuals);
  Instance *createInstance(ClassPlan *plan, Instance *parent, ObjectOp creator,
                           unsigned depth);

  // The work loop.
  FailureOr<ValueNode *> require(Instance *instance, Value value);
  LogicalResult push(Instance *instance, unsigned slot);
  FailureOr<Step> step(Frame &frame);
  FailureOr<Step> stepOp(Instance *instance, Operation *op, unsigned &ready,
                         ValueNode *&result);
  std::optional<Step> gatherOperands(Instance *instance, Operation *op,
                                     unsigned &ready,
                                     SmallVectorImpl<ValueNode *> &operands);
  FailureOr<Step> stepFieldRead(Instance *instance, ObjectFieldOp op,
                                ObjectValue *object, ValueNode *&result);
  FailureOr<ValueNode *> readFinishedField(ObjectFieldOp op,
                                           const ObjectValue &object);
  LogicalResult evaluateInstance(Instance *instance);
  bool holds(Instance *instance, PropertyAssertOp assertion);
  void reportAssertions(Instance *instance,
                        ArrayRef<PropertyAssertOp> assertions);
  void finalize(Instance *instance);

  // Errors that name the object.
  InFlightDiagnostic fail(Location loc, bool backtrace = true);
  InFlightDiagnostic fail(Operation *op) { return fail(op->getLoc()); }
  void attachBacktrace(InFlightDiagnostic &diag, const ObjectPlace *place);
  void attachComparison(InFlightDiagnostic &diag, Instance *instance,
                        PropEqOp eq);
  FailureOr<APSInt> applyIntegerRule(IntegerBinaryOp op, const APSInt &lhs,
                                     const APSInt &rhs);

  // Operation rules.
  FailureOr<ValueNode *> evaluateRule(Operation *op,
                                      ArrayRef<ValueNode *> operands);
  FailureOr<ValueNode *> evaluateConstant(ConstantOp op);
  FailureOr<ValueNode *> evaluateAttr(Operation *op, Attribute attr,
                                      unsigned depth);
  FailureOr<ValueNode *> evaluateListAttr(Operation *op, ListAttr list,
                                          unsigned depth);
  FailureOr<ValueNode *> evaluateInteger(IntegerBinaryOp op,
                                         const IntegerValue &lhs,
                                         const IntegerValue &rhs);
  FailureOr<ValueNode *> evaluateEquality(PropEqOp op, ValueNode *lhs,
                                          ValueNode *rhs);
  FailureOr<ValueNode *> evaluateConcat(StringConcatOp op,
                                        ArrayRef<ValueNode *> operands);
  FailureOr<ValueNode *> evaluateListConcat(ListConcatOp op,
                                            ArrayRef<ValueNode *> operands);
  FailureOr<ValueNode *> evaluateList(ListCreateOp op,
                                      ArrayRef<ValueNode *> operands);
  FailureOr<const ResolvedPath *>
  resolveHierPath(Operation *op, FlatSymbolRefAttr target,
                  std::optional<TargetKind> kind);
  FailureOr<ValueNode *> evaluateSymbolicPath(Operation *op, FlatSymbolRefAttr,
                                              std::optional<TargetKind> kind,
                                              const BasePathValue &base);
  SavedSteps getFrozenSteps(const BasePathValue &base, PathAttr path,
                            uint64_t &bytes);
  FailureOr<ValueNode *> evaluateFrozenBasePath(FrozenBasePathCreateOp op,
                                                const ValueNode *base);
  FailureOr<ValueNode *> evaluateFrozenPath(FrozenPathCreateOp op,
                                            const ValueNode *base);
  FailureOr<ValueNode *> evaluateObject(Instance *instance, ObjectOp op);
  FailureOr<ValueNode *> evaluateElaborated(ElaboratedObjectOp op,
                                            Instance *instance);

  // Sizes and cancellation.
  LogicalResult charge(Operation *op, uint64_t bytes);
  LogicalResult checkCancelled();
  LogicalResult checkIntegerWidth(Operation *op, uint64_t width);
  LogicalResult checkStringSize(Operation *op, uint64_t bytes);
  LogicalResult checkListSize(Operation *op, uint64_t size);

  StringRef getTypeName(Type type);
  ValueNode *getUnknown(Type type);
  Location getLoc(Value value);

  ModuleOp module;
  SymbolTableCollection &symbolTables;
  const EvaluatorOptions &options;
  std::shared_ptr<ValueOwner> owner;
  llvm::DenseMap<Operation *, std::unique_ptr<ClassPlan>> plans;
  llvm::DenseMap<Operation *, const ClassDescription *> descriptions;
  /// The instances still to evaluate; an instance is freed once finalized.
  std::vector<std::unique_ptr<Instance>> pending;
  std::deque<ObjectPlace> places;
  /// The object whose operations are being evaluated, for errors.
  const ObjectPlace *current = nullptr;
  std::vector<Frame> stack;
  llvm::DenseMap<const ObjectValue *, ObjectSource> sources;
  llvm::DenseMap<Operation *, ValueNode *> constants;
  /// The target of each symbolic path operation by target and kind of path
  /// (base path, path to an instance or module, path to a name), and the
  /// steps of each frozen path.
  llvm::DenseMap<std::pair<Attribute, unsigned>, ResolvedPath> hierPaths;
  llvm::DenseMap<Attribute, ResolvedPath> frozenSteps;
  llvm::DenseMap<Type, StringRef> typeNames;
  TypeNames describedTypes;
  llvm::DenseMap<Type, ValueNode *> unknowns;
  uint64_t used = 0;
  /// Steps, and bytes charged by 64, since `cancelRequested` was last asked.
  uint64_t workSinceCheck = kCancelCheckWork;
  bool assertionFailed = false;

  static constexpr uint64_t kCancelCheckWork = 4096;
};

} // namespace

Location Evaluation::getLoc(Value value) {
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

ValueNode *Evaluation::getUnknown(Type type) {
  ValueNode *&unknown = unknowns[type];
  if (!unknown)
    unknown = owner->createUnknown(getTypeName(type));
  return unknown;
}

LogicalResult Evaluation::checkCancelled() {
  if (!options.cancelRequested || ++workSinceCheck < kCancelCheckWork)
    return success();
  workSinceCheck = 0;
  if (!options.cancelRequested())
    return success();
  return emitError(module.getLoc()) << "evaluation cancelled";
}

LogicalResult Evaluation::charge(Operation *op, uint64_t bytes) {
  workSinceCheck += bytes / 64;
  if (bytes <= options.maxTotalBytes && used <= options.maxTotalBytes - bytes) {
    used += bytes;
    return success();
  }
  return fail(op) << "evaluation exceeds the size limit of "
                  << options.maxTotalBytes << " bytes";
}

LogicalResult Evaluation::checkIntegerWidth(Operation *op, uint64_t width) {
  if (width <= options.maxIntegerBits)
    return success();
  return fail(op) << "integer of " << width << " bits exceeds the limit of "
                  << options.maxIntegerBits << " bits";
}

LogicalResult Evaluation::checkStringSize(Operation *op, uint64_t bytes) {
  if (bytes <= options.maxStringBytes)
    return success();
  return fail(op) << "string of " << bytes << " bytes exceeds the limit of "
                  << options.maxStringBytes << " bytes";
}

LogicalResult Evaluation::checkListSize(Operation *op, uint64_t size) {
  if (size <= options.maxListElements)
    return success();
  return op->emitError("list of ") << size << " elements exceeds the limit of "
                                   << options.maxListElements << " elements";
}

ClassLike Evaluation::lookupClass(FlatSymbolRefAttr name) {
  return symbolTables.lookupSymbolIn<ClassLike>(module, name.getAttr());
}

const ClassDescription *Evaluation::getDescription(ClassLike cls) {
  const ClassDescription *&desc = descriptions[cls.getOperation()];
  if (!desc)
    desc = owner->saveClass(describe(cls, describedTypes));
  return desc;
}

/// Fills `plan.childSteps`: each object created in the class is named by the
/// first place, in depth-first field order, where the class stores it; one
/// stored nowhere by `.<Class>`. The walk keeps each step as its last part
/// and a link to the step it extends, so it costs what the class body does.
static void nameChildren(ClassPlan &plan) {
  // Longer steps are not followed; their objects get the fallback name.
  constexpr size_t kMaxStep = 128;
  struct Part {
    int parent;
    std::string text;
    size_t size;
  };
  std::vector<Part> parts;
  auto join = [&](int part) {
    std::string step;
    for (; part >= 0; part = parts[part].parent)
      step.insert(0, parts[part].text);
    return step;
  };
  llvm::SmallDenseSet<Value, 16> seen;
  llvm::SmallPtrSet<Operation *, 8> named;
  std::vector<std::pair<Value, int>> work;
  for (auto [value, field] :
       llvm::reverse(llvm::zip(plan.fieldsOp.getFields(), plan.desc->fields))) {
    parts.push_back({-1, "." + field.name, field.name.size() + 1});
    work.emplace_back(value, parts.size() - 1);
  }
  while (!work.empty()) {
    auto [value, part] = work.back();
    work.pop_back();
    if (!seen.insert(value).second)
      continue;
    Operation *def = value.getDefiningOp();
    if (isa_and_nonnull<ObjectOp>(def) && parts[part].size <= kMaxStep &&
        named.insert(def).second)
      plan.childSteps.emplace_back(def, join(part));
    else if (isa_and_nonnull<AnyCastOp>(def))
      work.emplace_back(def->getOperand(0), part);
    else if (isa_and_nonnull<ListCreateOp>(def) && parts[part].size <= kMaxStep)
      for (unsigned i = def->getNumOperands(); i-- > 0;) {
        std::string index = "[" + std::to_string(i) + "]";
        size_t size = parts[part].size + index.size();
        parts.push_back({part, std::move(index), size});
        work.emplace_back(def->getOperand(i), parts.size() - 1);
      }
  }
  for (auto object : plan.op.getBodyBlock()->getOps<ObjectOp>())
    if (named.insert(object).second)
      plan.childSteps.emplace_back(object,
                                   ".<" + object.getClassName().str() + ">");
  llvm::sort(plan.childSteps,
             [](const auto &a, const auto &b) { return a.first < b.first; });
}

StringRef ClassPlan::getChildStep(ObjectOp op) {
  if (!childrenNamed) {
    nameChildren(*this);
    childrenNamed = true;
  }
  auto it = llvm::lower_bound(
      childSteps, op.getOperation(),
      [](const auto &entry, Operation *key) { return entry.first < key; });
  return it->second;
}

ClassPlan *Evaluation::getPlan(ClassOp op) {
  std::unique_ptr<ClassPlan> &plan = plans[op];
  if (plan)
    return plan.get();
  plan = std::make_unique<ClassPlan>();
  plan->op = op;
  plan->desc = getDescription(op);
  Block *body = op.getBodyBlock();
  size_t numValues = body->getNumArguments(), numDefining = 0;
  for (Operation &inner : *body) {
    numValues += inner.getNumResults();
    numDefining += inner.getNumResults() != 0;
  }
  plan->firstResult.reserve(numDefining);
  plan->values.reserve(numValues);
  llvm::append_range(plan->values, body->getArguments());
  plan->numArgs = body->getNumArguments();
  for (Operation &inner : *body) {
    if (inner.getNumResults() == 0)
      continue;
    plan->firstResult[&inner] = plan->values.size();
    llvm::append_range(plan->values, inner.getResults());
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
  const ObjectPlace *parentPlace = parent ? parent->place : nullptr;
  places.push_back({parentPlace, creator, plan->desc,
                    parent ? parent->plan : nullptr,
                    parentPlace ? parentPlace->depth + 1 : 0});
  instance.place = &places.back();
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
    Value value = instance->plan->values[slot];
    current = instance->place;
    return fail(getLoc(value))
           << "evaluation cycle: the value depends on itself";
  }
  instance->busy.set(slot);
  stack.push_back({instance, slot});
  return success();
}

FailureOr<ValueNode *> Evaluation::require(Instance *instance, Value value) {
  unsigned slot = instance->plan->slotOf(value);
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
  if (failed(checkCancelled()))
    return failure();
  current = instance->place;
  ClassPlan *plan = instance->plan;
  Value value = plan->values[slot];
  if (slot < plan->numArgs) {
    // A formal parameter is the actual of the creating `om.object`; the
    // parameters of the instantiated class are set before evaluation.
    Instance *parent = instance->parent;
    Value actual = instance->creator->getOperand(slot);
    unsigned actualSlot = parent->plan->slotOf(actual);
    if (ValueNode *done = parent->slots[actualSlot]) {
      instance->slots[slot] = done;
      return Step::ready();
    }
    return Step::need(parent, actualSlot);
  }
  ValueNode *result = nullptr;
  FailureOr<Step> next =
      stepOp(instance, value.getDefiningOp(), frame.ready, result);
  if (failed(next) || next->instance)
    return next;
  instance->slots[slot] = result;
  return Step::ready();
}

/// Whether `value` can stand for a value of `type`, which `typeName` spells:
/// the same type, and the value kind that rules of that type expect.
static bool fitsType(const ValueNode *value, Type type, StringRef typeName) {
  if (value->getType() != typeName)
    return false;
  if (value->isUnknown())
    return true;
  auto *integer = dyn_cast<IntegerValue>(value);
  if (isa<OMIntegerType>(type))
    return integer && integer->isOMInteger();
  if (auto builtin = dyn_cast<IntegerType>(type))
    return integer && !integer->isOMInteger() &&
           integer->getValue().getBitWidth() == builtin.getWidth();
  if (isa<StringType>(type))
    return isa<StringValue>(value);
  if (isa<ListType>(type))
    return isa<ListValue>(value);
  if (isa<ClassType>(type))
    return isa<ObjectValue>(value);
  if (isa<BasePathType, FrozenBasePathType>(type))
    return isa<BasePathValue>(value) &&
           cast<BasePathValue>(value)->isFrozen() ==
               isa<FrozenBasePathType>(type);
  if (isa<PathType, FrozenPathType>(type))
    return isa<PathValue>(value) &&
           cast<PathValue>(value)->isFrozen() == isa<FrozenPathType>(type);
  if (isa<ReferenceType>(type))
    return isa<ReferenceValue>(value);
  if (isa<SymbolRefType>(type))
    return isa<SymbolRefValue>(value);
  return true;
}

/// Whether an unknown operand makes the result unknown.
static bool propagatesUnknown(Operation *op) {
  return !isa<ObjectOp, ElaboratedObjectOp, ListCreateOp, AnyCastOp>(op);
}

/// Collects the operands of `op` in `instance`; names the first one still to
/// compute, if any. The scan resumes at `ready`, where it last waited, so
/// that an operation costs time linear in its operands whatever order they
/// finish in.
std::optional<Step>
Evaluation::gatherOperands(Instance *instance, Operation *op, unsigned &ready,
                           SmallVectorImpl<ValueNode *> &operands) {
  ClassPlan *plan = instance->plan;
  // Usually every operand is known at the first scan, which collects them.
  bool collect = ready == 0;
  for (unsigned e = op->getNumOperands(); ready < e; ++ready) {
    unsigned slot = plan->slotOf(op->getOperand(ready));
    ValueNode *value = instance->slots[slot];
    if (!value)
      return Step::need(instance, slot);
    if (collect)
      operands.push_back(value);
  }
  if (!collect)
    for (Value operand : op->getOperands())
      operands.push_back(instance->slots[plan->slotOf(operand)]);
  return std::nullopt;
}

FailureOr<Step> Evaluation::stepOp(Instance *instance, Operation *op,
                                   unsigned &ready, ValueNode *&result) {
  // Objects are allocated before their operands are known.
  FailureOr<ValueNode *> value = failure();
  if (auto object = dyn_cast<ObjectOp>(op))
    value = evaluateObject(instance, object);
  else if (auto elaborated = dyn_cast<ElaboratedObjectOp>(op))
    value = evaluateElaborated(elaborated, instance);
  if (isa<ObjectOp, ElaboratedObjectOp>(op)) {
    if (failed(value))
      return failure();
    result = *value;
    return Step::ready();
  }

  SmallVector<ValueNode *, 4> operands;
  if (std::optional<Step> missing =
          gatherOperands(instance, op, ready, operands))
    return *missing;
  if (propagatesUnknown(op) &&
      llvm::any_of(operands, [](ValueNode *v) { return v->isUnknown(); })) {
    result = getUnknown(op->getResult(0).getType());
    return Step::ready();
  }
  if (auto field = dyn_cast<ObjectFieldOp>(op))
    return stepFieldRead(instance, field, cast<ObjectValue>(operands[0]),
                         result);
  value = evaluateRule(op, operands);
  if (failed(value))
    return failure();
  result = *value;
  return Step::ready();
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
  if (!isa<AnyType>(type) && !fitsType(value, type, getTypeName(type)))
    return fail(op) << "field '" << op.getField() << "' of the object has type "
                    << value->getType() << ", expected " << type;
  return value;
}

/// Reads field `op` of `object`: at once from a finished object, or from the
/// slot that computes it.
FailureOr<Step> Evaluation::stepFieldRead(Instance *instance, ObjectFieldOp op,
                                          ObjectValue *object,
                                          ValueNode *&result) {
  auto it = sources.find(object);
  if (it == sources.end()) {
    FailureOr<ValueNode *> value = readFinishedField(op, *object);
    if (failed(value))
      return failure();
    result = *value;
    return Step::ready();
  }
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
    slot = target->plan->slotOf(source.elaborated.getOperand(index));
  } else {
    unsigned index = target->plan->fieldIndex.lookup(op.getField());
    slot = target->plan->slotOf(target->plan->fieldsOp.getOperand(index));
  }
  if (ValueNode *value = target->slots[slot]) {
    result = value;
    return Step::ready();
  }
  return Step::need(target, slot);
}

/// Evaluates every operation of `instance`, checks its assertions and
/// finalizes it. The failed assertions of an object are reported together,
/// also when another error ends the evaluation.
LogicalResult Evaluation::evaluateInstance(Instance *instance) {
  SmallVector<PropertyAssertOp> failedAssertions;
  auto evaluateOp = [&](Operation &op) -> LogicalResult {
    for (Value operand : op.getOperands())
      if (failed(require(instance, operand)))
        return failure();
    for (Value result : op.getResults())
      if (failed(require(instance, result)))
        return failure();
    auto assertion = dyn_cast<PropertyAssertOp>(op);
    if (assertion && !holds(instance, assertion))
      failedAssertions.push_back(assertion);
    return success();
  };
  for (Operation &op : *instance->plan->op.getBodyBlock()) {
    if (failed(evaluateOp(op))) {
      reportAssertions(instance, failedAssertions);
      return failure();
    }
  }
  reportAssertions(instance, failedAssertions);
  finalize(instance);
  return success();
}

/// Whether `assertion` holds in `instance`; an unknown condition does.
bool Evaluation::holds(Instance *instance, PropertyAssertOp assertion) {
  ValueNode *condition =
      instance->slots[instance->plan->slotOf(assertion.getCondition())];
  auto *integer = dyn_cast<IntegerValue>(condition);
  return !integer || integer->getValue().getBoolValue();
}

/// Reports the failed `assertions` of one object as one error, at the first,
/// with the compared values of an `om.prop.eq` condition and a note for each
/// further one.
void Evaluation::reportAssertions(Instance *instance,
                                  ArrayRef<PropertyAssertOp> assertions) {
  if (assertions.empty())
    return;
  assertionFailed = true;
  current = instance->place;
  PropertyAssertOp first = assertions.front();
  InFlightDiagnostic diag = fail(first.getLoc(), /*backtrace=*/false);
  diag << "assertion failed: " << first.getMessage();
  if (auto eq = first.getCondition().getDefiningOp<PropEqOp>())
    attachComparison(diag, instance, eq);
  for (PropertyAssertOp other : assertions.drop_front())
    diag.attachNote(other.getLoc())
        << "assertion also failed: " << other.getMessage();
  attachBacktrace(diag, instance->place);
}

void Evaluation::finalize(Instance *instance) {
  ClassPlan *plan = instance->plan;
  auto slotOf = [&](Value value) {
    return instance->slots[plan->slotOf(value)];
  };
  for (Operation &op : *plan->op.getBodyBlock()) {
    if (auto object = dyn_cast<ObjectOp>(op)) {
      auto *value = cast<ObjectValue>(slotOf(object.getResult()));
      auto it = sources.find(value);
      if (it == sources.end() || !it->second.instance)
        continue;
      Instance *child = it->second.instance;
      for (auto [i, actual] : llvm::enumerate(object.getActualParams()))
        if (!child->slots.empty() && !child->slots[i])
          child->slots[i] = slotOf(actual);
    } else if (auto elaborated = dyn_cast<ElaboratedObjectOp>(op)) {
      auto *value = cast<ObjectValue>(slotOf(elaborated.getResult()));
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
// Errors that name the object
//===----------------------------------------------------------------------===//

/// The path of `place` from the root, as a user writes it in Python:
/// `Chip.cores[1].l1`. A path of many steps keeps its ends.
static std::string pathOf(const ObjectPlace *place) {
  constexpr size_t kKeptSteps = 8;
  SmallVector<StringRef> steps;
  for (; place; place = place->parent)
    steps.push_back(place->getStep());
  std::reverse(steps.begin(), steps.end());
  std::string path;
  size_t n = steps.size();
  for (size_t i = 0; i != n; ++i) {
    if (n > 2 * kKeptSteps + 2 && i == kKeptSteps + 1) {
      path += "...(" + std::to_string(n - 2 * kKeptSteps - 2) + " more)";
      i = n - kKeptSteps - 1;
    }
    path += steps[i];
  }
  return path;
}

/// The attribute name under which a location carries an object path.
static constexpr llvm::StringLiteral kObjectPathKey = "om.object_path";

/// `loc` carrying the path of `place`.
static Location withObjectPath(Location loc, const ObjectPlace *place) {
  MLIRContext *context = loc.getContext();
  NamedAttribute entry(StringAttr::get(context, kObjectPathKey),
                       StringAttr::get(context, pathOf(place)));
  return FusedLoc::get({loc}, DictionaryAttr::get(context, {entry}), context);
}

std::optional<std::string> tessark::om::evaluator::getObjectPath(Location loc) {
  auto fused = dyn_cast<FusedLoc>(loc);
  auto metadata =
      fused ? dyn_cast_or_null<DictionaryAttr>(fused.getMetadata()) : nullptr;
  auto path = metadata ? metadata.getAs<StringAttr>(kObjectPathKey) : nullptr;
  if (!path)
    return std::nullopt;
  return path.str();
}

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

/// One note per object from `place` up, at the `om.object` that created it,
/// innermost first: at most `kMaxNotes`, then how many more there are.
void Evaluation::attachBacktrace(InFlightDiagnostic &diag,
                                 const ObjectPlace *place) {
  constexpr unsigned kMaxNotes = 8;
  unsigned notes = 0;
  for (; place && place->creator; place = place->parent) {
    if (notes++ == kMaxNotes) {
      diag.attachNote(place->creator->getLoc())
          << "... and " << place->depth << " more";
      return;
    }
    diag.attachNote(withObjectPath(place->creator->getLoc(), place))
        << "in object " << pathOf(place) << " of class " << place->cls->name;
  }
}

/// A value as a note shows it: integers in decimal, strings quoted; a long
/// one is cut, with its size.
static std::string describeValue(const ValueNode *value) {
  constexpr size_t kMaxText = 64;
  std::string text, size;
  if (auto *integer = dyn_cast<IntegerValue>(value)) {
    text = integer->isBool() ? (integer->getBool() ? "true" : "false")
                             : integer->toString();
    size = std::to_string(integer->getValue().getBitWidth()) + " bits";
  } else if (auto *string = dyn_cast<StringValue>(value)) {
    llvm::raw_string_ostream os(text);
    os << '"';
    for (char c : string->getValue()) {
      if (c == '"' || c == '\\')
        os << '\\' << c;
      else if (c == '\n')
        os << "\\n";
      else if (static_cast<unsigned char>(c) < 0x20)
        os << "\\x" << llvm::hexdigit((c >> 4) & 0xF)
           << llvm::hexdigit(c & 0xF);
      else
        os << c;
    }
    os << '"';
    size = std::to_string(string->getValue().size()) + " bytes";
  } else {
    return "unknown";
  }
  if (text.size() <= kMaxText)
    return text;
  return text.substr(0, kMaxText) + "... (" + size + ")";
}

void Evaluation::attachComparison(InFlightDiagnostic &diag, Instance *instance,
                                  PropEqOp eq) {
  ClassPlan *plan = instance->plan;
  ValueNode *lhs = instance->slots[plan->slotOf(eq.getLhs())];
  ValueNode *rhs = instance->slots[plan->slotOf(eq.getRhs())];
  if (!lhs || !rhs)
    return;
  diag.attachNote(eq.getLoc()) << "compared values: " << describeValue(lhs)
                               << " and " << describeValue(rhs);
}

/// The dialect's rule of `op`; its error is reported as the evaluation's
/// own, naming the object.
FailureOr<APSInt> Evaluation::applyIntegerRule(IntegerBinaryOp op,
                                               const APSInt &lhs,
                                               const APSInt &rhs) {
  // Only the shifts report why they fail, and only for an amount that is
  // negative or wider than 32 bits, or a result wider than an integer type
  // can be; the handler costs more than the rule.
  bool reports =
      isa<IntegerShlOp, IntegerShrOp>(op.getOperation()) &&
      rhs.getBitWidth() != 0 &&
      ((rhs.isSigned() && rhs.isNegative()) || rhs.getActiveBits() > 32 ||
       (isa<IntegerShlOp>(op.getOperation()) &&
        lhs.getBitWidth() + rhs.getZExtValue() > IntegerType::kMaxWidth));
  if (!reports) {
    FailureOr<APSInt> result = op.evaluateIntegerOperation(lhs, rhs);
    if (succeeded(result))
      return result;
    return fail(op.getOperation()) << "cannot evaluate the operation";
  }
  std::string message;
  FailureOr<APSInt> result = failure();
  {
    ScopedDiagnosticHandler capture(op->getContext(), [&](Diagnostic &diag) {
      if (message.empty())
        message = diag.str();
      return success();
    });
    result = op.evaluateIntegerOperation(lhs, rhs);
  }
  if (succeeded(result))
    return result;
  if (message.empty())
    message = "cannot evaluate the operation";
  return fail(op.getOperation()) << message;
}

//===----------------------------------------------------------------------===//
// Operation rules
//===----------------------------------------------------------------------===//

/// The rules of the operations whose operands are all known.
FailureOr<ValueNode *>
Evaluation::evaluateRule(Operation *op, ArrayRef<ValueNode *> operands) {
  using Result = FailureOr<ValueNode *>;
  return llvm::TypeSwitch<Operation *, Result>(op)
      .Case([&](ConstantOp constant) { return evaluateConstant(constant); })
      .Case([&](UnknownValueOp unknown) -> Result {
        return getUnknown(unknown.getType());
      })
      .Case([&](AnyCastOp) -> Result { return operands[0]; })
      .Case([&](ListCreateOp list) { return evaluateList(list, operands); })
      .Case([&](ListConcatOp concat) {
        return evaluateListConcat(concat, operands);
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
                                    *cast<BasePathValue>(operands[0]));
      })
      .Case([&](PathCreateOp create) {
        return evaluateSymbolicPath(create, create.getTargetAttr(),
                                    create.getTargetKind(),
                                    *cast<BasePathValue>(operands[0]));
      })
      .Case([&](EmptyPathOp) -> Result {
        return owner->createEmptyPath(/*frozen=*/false);
      })
      .Case([&](FrozenEmptyPathOp) -> Result {
        return owner->createEmptyPath(/*frozen=*/true);
      })
      .Case([&](FrozenBasePathCreateOp create) {
        return evaluateFrozenBasePath(create, operands[0]);
      })
      .Case([&](FrozenPathCreateOp create) {
        return evaluateFrozenPath(create, operands[0]);
      })
      // An interface, found by a lookup that the cases above do not need.
      .Case([&](IntegerBinaryOp integer) {
        return evaluateInteger(integer, *cast<IntegerValue>(operands[0]),
                               *cast<IntegerValue>(operands[1]));
      })
      .Default([&](Operation *other) -> Result {
        return fail(other) << "cannot evaluate operation '" << other->getName()
                           << "'";
      });
}

FailureOr<ValueNode *> Evaluation::evaluateObject(Instance *instance,
                                                  ObjectOp op) {
  unsigned depth = instance->depth + 1;
  if (depth > options.maxDepth)
    return fail(op) << "instantiation depth exceeds the limit of "
                    << options.maxDepth << " nested objects";
  auto classOp = dyn_cast_or_null<ClassOp>(
      lookupClass(op.getClassNameAttr()).getOperation());
  if (!classOp)
    return fail(op) << "cannot instantiate external class '"
                    << op.getClassName() << "'";
  ClassPlan *plan = getPlan(classOp);
  // The instance and its slots, which are freed when it is finalized, and
  // the object, which stays.
  if (failed(charge(op, sizeof(Instance) + sizeof(ObjectPlace) +
                            24 * plan->values.size() +
                            ValueCost::object(plan->desc->fields.size()))))
    return failure();
  return createInstance(plan, instance, op, depth)->object;
}

FailureOr<ValueNode *> Evaluation::evaluateElaborated(ElaboratedObjectOp op,
                                                      Instance *instance) {
  const ClassDescription *desc =
      getDescription(lookupClass(op.getClassNameAttr()));
  if (failed(charge(op, ValueCost::object(desc->fields.size()))))
    return failure();
  ObjectValue *object = owner->createObject(desc);
  ObjectSource &source = sources[object];
  source.instance = instance;
  source.elaborated = op;
  return object;
}

/// What a constant costs: its value and, for a list, the values within,
/// which no other value shares yet.
static uint64_t constantCost(const ValueNode &value) {
  uint64_t cost = ValueCost::of(value);
  if (auto *list = dyn_cast<ListValue>(&value))
    for (const ValueNode *element : list->getElements())
      cost += constantCost(*element);
  return cost;
}

FailureOr<ValueNode *> Evaluation::evaluateConstant(ConstantOp op) {
  ValueNode *&cached = constants[op];
  if (cached)
    return cached;
  FailureOr<ValueNode *> value = evaluateAttr(op, op.getValue(), 0);
  if (failed(value) || failed(charge(op, constantCost(**value))))
    return failure();
  cached = *value;
  return cached;
}

FailureOr<ValueNode *> Evaluation::evaluateAttr(Operation *op, Attribute attr,
                                                unsigned depth) {
  constexpr unsigned kMaxConstantDepth = 512;
  if (depth > kMaxConstantDepth)
    return fail(op) << "constant nested more than " << kMaxConstantDepth
                    << " levels deep";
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
    if (failed(checkStringSize(op, string.size())))
      return failure();
    return owner->createString(string.getValue());
  }
  if (auto list = dyn_cast<ListAttr>(attr))
    return evaluateListAttr(op, list, depth);
  if (auto ref = dyn_cast<ReferenceAttr>(attr))
    return owner->createReference(ref.getInnerRef().getModuleRef().getValue(),
                                  ref.getInnerRef().getName().getValue());
  if (auto ref = dyn_cast<tessark::om::SymbolRefAttr>(attr))
    return owner->createSymbolRef(ref.getRef().getValue());
  auto typed = dyn_cast<TypedAttr>(attr);
  return fail(op) << "cannot evaluate a constant of type "
                  << (typed ? typed.getType() : Type());
}

FailureOr<ValueNode *>
Evaluation::evaluateListAttr(Operation *op, ListAttr list, unsigned depth) {
  std::vector<ValueNode *> elements;
  for (Attribute element : list.getElements()) {
    FailureOr<ValueNode *> value = evaluateAttr(op, element, depth + 1);
    if (failed(value))
      return failure();
    elements.push_back(*value);
  }
  return owner->createList(getTypeName(list.getElementType()),
                           std::move(elements));
}

/// `value` extended to `width` bits; most operands have that width already.
static APSInt widen(const APSInt &value, unsigned width) {
  return value.getBitWidth() == width ? value : value.extend(width);
}

FailureOr<ValueNode *> Evaluation::evaluateInteger(IntegerBinaryOp op,
                                                   const IntegerValue &lhs,
                                                   const IntegerValue &rhs) {
  Operation *operation = op.getOperation();
  Type resultType = operation->getResult(0).getType();
  if (!lhs.isOMInteger()) {
    // Bitwise operations of builtin integers of one type.
    if (failed(charge(operation,
                      ValueCost::integer(lhs.getValue().getBitWidth()))))
      return failure();
    FailureOr<APSInt> result =
        applyIntegerRule(op, lhs.getValue(), rhs.getValue());
    if (failed(result))
      return failure();
    APSInt value(result->extOrTrunc(lhs.getValue().getBitWidth()),
                 resultType.isUnsignedInteger());
    return owner->createBuiltinInteger(getTypeName(resultType),
                                       std::move(value));
  }
  unsigned width =
      std::max(lhs.getValue().getBitWidth(), rhs.getValue().getBitWidth());
  APSInt left = widen(lhs.getValue(), width);
  APSInt right = widen(rhs.getValue(), width);
  uint64_t resultWidth = width;
  // A 0-bit amount has no sign bit to test.
  if (isa<IntegerShlOp>(operation) && right.getBitWidth() != 0 &&
      !(right.isSigned() && right.isNegative()) && right.getActiveBits() <= 64)
    resultWidth += right.getZExtValue();
  if (failed(checkIntegerWidth(operation, resultWidth)) ||
      failed(charge(operation, ValueCost::integer(resultWidth))))
    return failure();
  FailureOr<APSInt> result = applyIntegerRule(op, left, right);
  if (failed(result))
    return failure();
  return owner->createOMInteger(std::move(*result));
}

/// Whether `lhs` equals `rhs` by the equality rule of the dialect: strings by
/// their bytes, `!om.integer`s by their bits after extending the narrower to
/// the wider width, booleans by their value. None for values it does not
/// compare. Compares the values themselves: building attributes of them
/// would keep every operand in the context.
static std::optional<bool> valuesEqual(const ValueNode *lhs,
                                       const ValueNode *rhs) {
  if (auto *lhsString = dyn_cast<StringValue>(lhs)) {
    auto *rhsString = dyn_cast<StringValue>(rhs);
    if (!rhsString)
      return std::nullopt;
    return lhsString->getSize() == rhsString->getSize() &&
           lhsString->getValue() == rhsString->getValue();
  }
  auto *lhsInteger = dyn_cast<IntegerValue>(lhs);
  auto *rhsInteger = dyn_cast<IntegerValue>(rhs);
  if (!lhsInteger || !rhsInteger ||
      lhsInteger->isOMInteger() != rhsInteger->isOMInteger())
    return std::nullopt;
  const APSInt &left = lhsInteger->getValue();
  const APSInt &right = rhsInteger->getValue();
  if (!lhsInteger->isOMInteger())
    return APInt::isSameValue(left, right);
  unsigned width = std::max(left.getBitWidth(), right.getBitWidth());
  // A 0-bit value is 0 and has no sign bit to extend.
  auto extend = [&](const APSInt &value) -> APInt {
    return value.getBitWidth() ? value.extend(width) : APInt(width, 0);
  };
  return extend(left) == extend(right);
}

FailureOr<ValueNode *> Evaluation::evaluateEquality(PropEqOp op, ValueNode *lhs,
                                                    ValueNode *rhs) {
  if (failed(charge(op, ValueCost::integer(1))))
    return failure();
  std::optional<bool> equal = valuesEqual(lhs, rhs);
  if (!equal)
    return fail(op) << "cannot compare values of type "
                    << op.getLhs().getType();
  return owner->createBool(*equal);
}

/// Concatenations up to this many bytes or elements are copied; longer ones
/// share their operands.
static constexpr uint64_t kMaxCopiedBytes = 64;
static constexpr uint64_t kMaxCopiedElements = 8;

FailureOr<ValueNode *>
Evaluation::evaluateConcat(StringConcatOp op, ArrayRef<ValueNode *> operands) {
  uint64_t size = 0;
  SmallVector<const StringValue *, 8> parts;
  for (ValueNode *operand : operands) {
    auto *string = cast<StringValue>(operand);
    size += string->getSize();
    if (string->getSize())
      parts.push_back(string);
  }
  if (failed(checkStringSize(op, size)))
    return failure();
  if (parts.size() == 1)
    return const_cast<StringValue *>(parts[0]);
  if (size > kMaxCopiedBytes) {
    if (failed(charge(op, ValueCost::concatenation(parts.size()))))
      return failure();
    return owner->createStringConcat({parts.begin(), parts.end()}, size);
  }
  if (failed(charge(op, ValueCost::string(size))))
    return failure();
  std::string text;
  text.reserve(size);
  for (const StringValue *part : parts)
    text += part->getValue();
  return owner->createString(text);
}

FailureOr<ValueNode *>
Evaluation::evaluateList(ListCreateOp op, ArrayRef<ValueNode *> operands) {
  if (failed(checkListSize(op, operands.size())) ||
      failed(charge(op, ValueCost::list(operands.size()))))
    return failure();
  auto type = cast<ListType>(op.getType());
  return owner->createList(
      getTypeName(type.getElementType()),
      std::vector<ValueNode *>(operands.begin(), operands.end()));
}

FailureOr<ValueNode *>
Evaluation::evaluateListConcat(ListConcatOp op,
                               ArrayRef<ValueNode *> operands) {
  uint64_t size = 0;
  SmallVector<const ListValue *, 8> parts;
  for (ValueNode *operand : operands) {
    auto *list = cast<ListValue>(operand);
    size += list->getSize();
    if (list->getSize())
      parts.push_back(list);
    // Checked at each step, so that the sum cannot overflow.
    if (failed(checkListSize(op, size)))
      return failure();
  }
  if (parts.size() == 1)
    return const_cast<ListValue *>(parts[0]);
  auto type = cast<ListType>(op.getType());
  if (size > kMaxCopiedElements) {
    if (failed(charge(op, ValueCost::concatenation(parts.size()))))
      return failure();
    return owner->createConcatenation(getTypeName(type.getElementType()),
                                      {parts.begin(), parts.end()});
  }
  if (failed(charge(op, ValueCost::list(size))))
    return failure();
  std::vector<ValueNode *> elements;
  elements.reserve(size);
  for (const ListValue *part : parts)
    llvm::append_range(elements, part->getElements());
  return owner->createList(getTypeName(type.getElementType()),
                           std::move(elements));
}

/// Resolves the `hw.hierpath` `target` of `op`, once per target and kind of
/// path. Each element `@M::@s` is the step (M, s); for a target kind that
/// refers to a name in a module the last element gives the module and the
/// name, and a flat last element `@M` gives the target module.
FailureOr<const ResolvedPath *>
Evaluation::resolveHierPath(Operation *op, FlatSymbolRefAttr target,
                            std::optional<TargetKind> kind) {
  bool named = kind && (*kind == TargetKind::reference ||
                        *kind == TargetKind::member_reference ||
                        *kind == TargetKind::dont_touch);
  std::pair<Attribute, unsigned> key(target, kind ? 1 + named : 0);
  auto it = hierPaths.find(key);
  if (it != hierPaths.end())
    return &it->second;
  auto hierPath =
      symbolTables.lookupNearestSymbolFrom<tessark::hw::HierPathOp>(op, target);
  if (!hierPath)
    return fail(op) << "invalid symbol reference";
  ArrayAttr namepath = hierPath.getNamepath();
  ResolvedPath resolved;
  std::vector<PathStep> steps;
  steps.reserve(namepath.size());
  for (auto [i, element] : llvm::enumerate(namepath)) {
    auto symbol = dyn_cast<mlir::SymbolRefAttr>(element);
    bool last = i + 1 == namepath.size();
    if (symbol && symbol.getNestedReferences().empty() && last && kind) {
      resolved.module = symbol.getRootReference().getValue().str();
      continue;
    }
    if (!symbol || symbol.getNestedReferences().size() != 1)
      return fail(op) << "hierarchical path element " << element
                      << " is not of the form @Module::@name";
    StringRef moduleName = symbol.getRootReference().getValue();
    StringRef name = symbol.getLeafReference().getValue();
    resolved.bytes += moduleName.size() + name.size() + 2;
    if (last && named) {
      resolved.module = moduleName.str();
      resolved.ref = name.str();
      continue;
    }
    steps.push_back({moduleName.str(), name.str()});
  }
  resolved.steps = owner->saveSteps(std::move(steps));
  return &hierPaths.try_emplace(key, std::move(resolved)).first->second;
}

/// Appends the steps of the `hw.hierpath` `target` to `base`, sharing both.
FailureOr<ValueNode *>
Evaluation::evaluateSymbolicPath(Operation *op, FlatSymbolRefAttr target,
                                 std::optional<TargetKind> kind,
                                 const BasePathValue &base) {
  FailureOr<const ResolvedPath *> resolved = resolveHierPath(op, target, kind);
  if (failed(resolved))
    return failure();
  const ResolvedPath &path = **resolved;
  uint64_t bytes = base.getTextSize() + path.bytes;
  if (failed(charge(op, ValueCost::pathCreation(bytes + path.module.size() +
                                                path.ref.size()))))
    return failure();
  if (!kind)
    return owner->createBasePath(/*frozen=*/false, base, path.steps);
  return owner->createPath(/*frozen=*/false, kind, base, path.steps,
                           path.module, path.ref, "");
}

/// The steps of `path`, saved once per path; adds the size of their text and
/// of the base path `base` they follow to `bytes`.
SavedSteps Evaluation::getFrozenSteps(const BasePathValue &base, PathAttr path,
                                      uint64_t &bytes) {
  auto [it, inserted] = frozenSteps.try_emplace(path);
  ResolvedPath &resolved = it->second;
  if (inserted) {
    std::vector<PathStep> steps;
    steps.reserve(path.getPath().size());
    for (const PathElement &element : path.getPath()) {
      steps.push_back(
          {element.module.getValue().str(), element.instance.getValue().str()});
      resolved.bytes += element.module.size() + element.instance.size() + 2;
    }
    resolved.steps = owner->saveSteps(std::move(steps));
  }
  bytes += base.getTextSize() + resolved.bytes;
  return resolved.steps;
}

FailureOr<ValueNode *>
Evaluation::evaluateFrozenBasePath(FrozenBasePathCreateOp op,
                                   const ValueNode *base) {
  auto &prefix = *cast<BasePathValue>(base);
  uint64_t bytes = 0;
  SavedSteps steps = getFrozenSteps(prefix, op.getPath(), bytes);
  if (failed(charge(op, ValueCost::pathCreation(bytes))))
    return failure();
  return owner->createBasePath(/*frozen=*/true, prefix, steps);
}

FailureOr<ValueNode *> Evaluation::evaluateFrozenPath(FrozenPathCreateOp op,
                                                      const ValueNode *base) {
  auto &prefix = *cast<BasePathValue>(base);
  uint64_t bytes =
      op.getModule().size() + op.getRef().size() + op.getField().size();
  SavedSteps steps = getFrozenSteps(prefix, op.getPath(), bytes);
  if (failed(charge(op, ValueCost::pathCreation(bytes))))
    return failure();
  return owner->createPath(/*frozen=*/true, op.getTargetKind(), prefix, steps,
                           op.getModule().str(), op.getRef().str(),
                           op.getField().str());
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
    Type type = cls.getBodyBlock()->getArgument(i).getType();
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
  return success();
}

FailureOr<std::shared_ptr<ObjectValue>>
Evaluation::run(ClassLike cls, ArrayRef<std::shared_ptr<ValueNode>> actuals,
                uint64_t actualBytes) {
  auto classOp = dyn_cast<ClassOp>(cls.getOperation());
  if (!classOp)
    return cls.emitError("cannot instantiate external class '")
           << cls.getSymName() << "'";
  if (failed(checkActuals(classOp, actuals)) ||
      failed(charge(cls.getOperation(), actualBytes)))
    return failure();

  Instance *top = createInstance(getPlan(classOp), nullptr, ObjectOp(), 0);
  for (auto [i, actual] : llvm::enumerate(actuals)) {
    top->slots[i] = actual.get();
    owner->retain(actual);
  }
  ObjectValue *root = top->object;
  while (!pending.empty()) {
    std::unique_ptr<Instance> instance = std::move(pending.back());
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

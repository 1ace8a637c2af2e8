//===- ClassPlan.cpp - How the engine sees a class ------------------------===//

#include "ClassPlan.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/StringExtras.h"

using namespace mlir;
using namespace tessark::om;
using namespace tessark::om::evaluator;

//===----------------------------------------------------------------------===//
// Class headers
//===----------------------------------------------------------------------===//

ClassDescription tessark::om::evaluator::describeClass(ClassLike cls,
                                                       ValueTypeCache &types) {
  ClassDescription desc;
  desc.name = cls.getSymName().str();
  desc.isExtern = isa<ClassExternOp>(cls.getOperation());
  ArrayAttr names = cls.getFormalParamNames();
  // A class whose region has no block gets an empty params list, even if it has formal names.
  Block *body = cls.getBody().empty() ? nullptr : &cls.getBody().front();
  ArrayAttr fieldNames = cls.getFieldNames();
  desc.fields.reserve(fieldNames.size());
  if (body && names) {
    desc.params.reserve(names.size());
    for (auto [arg, name] : llvm::zip(body->getArguments(), names))
      desc.params.push_back(
          {cast<StringAttr>(name).getValue().str(), types.get(arg.getType())});
  }
  DictionaryAttr fieldTypes = cls.getFieldTypes();
  ArrayRef<NamedAttribute> typeEntries =
      fieldTypes ? fieldTypes.getValue() : ArrayRef<NamedAttribute>();
  for (Attribute name : fieldNames) {
    auto fieldName = cast<StringAttr>(name);
    // Names are uniqued: comparing them costs less than the dictionary's
    // search by their text.
    TypeAttr type;
    for (const NamedAttribute &entry : typeEntries)
      if (entry.getName() == fieldName) {
        type = dyn_cast<TypeAttr>(entry.getValue());
        break;
      }
    // A field with no entry, or whose entry is not a TypeAttr, is kept with a null type, so
    // desc.fields lines up index by index with the field names; nameChildren pairs the two by
    // position.
    desc.fields.push_back({fieldName.getValue().str(),
                           type ? types.get(type.getValue()) : nullptr});
  }
  return desc;
}

bool tessark::om::evaluator::fitsType(const ValueNode *value,
                                      const ValueType *type) {
  // Types are compared by address, so two equal types held as separate objects do not fit.
  if (value->getType() != type)
    return false;
  // An unknown value passes on its type alone, before the checks of the value kind.
  if (value->isUnknown())
    return true;
  using Kind = ValueType::Kind;
  switch (type->getKind()) {
  case Kind::OMInteger:
  case Kind::Integer:
  case Kind::Bool:
    // OMInteger takes an IntegerValue of any width; Integer and Bool also need the width of the
    // type.
    return isa<IntegerValue>(value) &&
           (type->getKind() == Kind::OMInteger ||
            cast<IntegerValue>(value)->getBitWidth() == type->getWidth());
  case Kind::String:
    return isa<StringValue>(value);
  case Kind::List:
    return isa<ListValue>(value);
  case Kind::Object:
    return isa<ObjectValue>(value);
  case Kind::BasePath:
    return isa<BasePathValue>(value);
  case Kind::Path:
    return isa<PathValue>(value);
  case Kind::Reference:
    return isa<ReferenceValue>(value);
  case Kind::SymbolRef:
    return isa<SymbolRefValue>(value);
  case Kind::Any:
  case Kind::Other:
    return true;
  }
  return true;
}

//===----------------------------------------------------------------------===//
// Plans
//===----------------------------------------------------------------------===//

const RuleTable::Rule &RuleTable::lookupSlow(Operation &op,
                                             CacheEntry &cached) {
  void *name = op.getName().getAsOpaquePointer();
  // The table owns each Rule through a pointer, so the addresses kept in the cache survive when
  // the map grows.
  std::unique_ptr<Rule> &rule = rules[name];
  if (!rule) {
    // These defaults stand for an operation without the interface: no concept, operands needed,
    // unknown propagated, result not shared.
    rule = std::make_unique<Rule>(
        Rule{nullptr, true, true, false, isa<PropertyAssertOp>(op)});
    if (std::optional<RegisteredOperationName> registered =
            op.getName().getRegisteredInfo())
    rule->concept = registered->getInterface<EvaluationOpInterface>();
    if (rule->concept) {
      // The answers come from the first operation seen with this name and then apply to all
      // operations of that name.
      EvaluationOpInterface interface(&op, rule->concept);
      rule->needsOperands = interface.needsOperands();
      rule->propagatesUnknown = interface.propagatesUnknown();
      rule->isShared = interface.isSharedByObjects();
    }
  }
  cached = {name, rule.get()};
  return *rule;
}

void ValueSlots::start(unsigned n) {
  // The result is strictly above 2n, so n = 4 gives 16 entries. Less than half of them fill up in
  // a round, which lets the probing in insert find a free one.
  unsigned size = llvm::NextPowerOf2(2 * uint64_t(n));
  // A larger table, or the round counter wrapping, starts afresh; the
  // entries of a smaller table stay and are ignored.
  if (table.size() < size || ++round == 0) {
    table.assign(std::max<size_t>(size, table.size()), Entry{nullptr, 0, 0});
    round = 1;
  }
  // The mask follows this round's size, not the table's, so a small class probes only the front of
  // a large table.
  mask = size - 1;
}

// The first pass counts, so that each array is allocated once at its final size; the second
// numbers the results, and the third resolves operands to slots.
ClassPlan::ClassPlan(ClassOp op, const ClassDescription *desc, RuleTable &rules,
                     ValueSlots &valueSlots, llvm::BumpPtrAllocator &arena)
    : op(op), desc(desc) {
  Block *body = op.getBodyBlock();
  numArgs = body->getNumArguments();
  unsigned numOps = 0, numOperands = 0;
  numSlots = numArgs;
  for (Operation &inner : *body) {
    ++numOps;
    numSlots += inner.getNumResults();
    numOperands += inner.getNumOperands();
  }
  valueSlots.start(numSlots);
  for (BlockArgument arg : body->getArguments())
    valueSlots.insert(arg, arg.getArgNumber());
  // The arena hands out raw memory, so the passes below must set every field of each entry.
  OpPlan *opArray = arena.Allocate<OpPlan>(numOps);
  unsigned *operandArray = arena.Allocate<unsigned>(numOperands);
  unsigned *ownerArray = arena.Allocate<unsigned>(numSlots);
  ValueNode **slotArray = arena.Allocate<ValueNode *>(numSlots);
  // Arguments have no owning entry; the 0 is filler, and getLoc tests for arguments before it
  // reads this array.
  std::fill_n(ownerArray, numArgs, 0);
  std::fill_n(slotArray, numSlots, nullptr);
  unsigned slot = numArgs, index = 0;
  for (Operation &inner : *body) {
    const RuleTable::Rule &rule = rules.lookup(inner);
    OpPlan &entry = opArray[index];
    entry.op = &inner;
    entry.rule = nullptr;
    entry.numOperands = inner.getNumOperands();
    // Results are numbered on from the arguments: with 2 arguments, a first operation with one
    // result takes slot 2 and a next one with two results takes 3 and 4. An operation without
    // results records the next free slot but uses none.
    entry.result = slot;
    entry.kind = OpPlan::Kind::Rule;
    entry.needsOperands = rule.needsOperands;
    entry.propagatesUnknown = rule.propagatesUnknown;
    entry.isShared = rule.isShared;
    unsigned numResults = inner.getNumResults();
    if (numResults == 0) {
      entry.kind =
          rule.isAssertion ? OpPlan::Kind::Assertion : OpPlan::Kind::Other;
    } else {
      for (unsigned i = 0; i != numResults; ++i) {
        valueSlots.insert(inner.getResult(i), slot + i);
        ownerArray[slot + i] = index;
      }
      slot += numResults;
      // A rule computes one result.
      if (numResults == 1)
      entry.rule = rule.concept;
    }
    ++index;
  }
  // Operands wait until all results have slots, since lookup probes until it meets its key and an
  // operand may be defined further down the body. Operations with 2, 0 and 3 operands start at 0,
  // 2 and 2.
  unsigned next = 0;
  for (OpPlan &entry : llvm::MutableArrayRef(opArray, numOps)) {
    entry.firstOperand = next;
    for (Value operand : entry.op->getOperands())
      operandArray[next++] = valueSlots.lookup(operand);
  }
  ops = llvm::MutableArrayRef(opArray, numOps);
  operandSlots = llvm::ArrayRef(operandArray, numOperands);
  slotOwner = llvm::ArrayRef(ownerArray, numSlots);
  initialSlots = llvm::MutableArrayRef(slotArray, numSlots);
  // The fields terminator is the last operation, so the body must not be empty; operandSlots must
  // be set first, as getOperandSlots reads it.
  fieldSlots = getOperandSlots(ops.back());
}

Location ClassPlan::getLoc(unsigned slot) const {
  if (slot < numArgs)
    return op->getLoc();
  return ops[slotOwner[slot]].op->getLoc();
}

/// Each object created in the class is named by the first place, in
/// depth-first field order, where the class stores it; one stored nowhere by
/// `.<Class>`. The walk keeps each step as its last part and a link to the
/// step it extends, so it costs what the class body does.
void ClassPlan::nameChildren() {
  // Longer steps are not followed; their objects get the fallback name.
  constexpr size_t kMaxStep = 128;
  // The parent is an index, with -1 for a field, because parts may move as it grows. The size is
  // that of the whole step: `.cores` has 6 and `[1]` below it 9, so the length is known without
  // joining.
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
  ClassFieldsOp fieldsOp = cast<ClassFieldsOp>(ops.back().op);
  llvm::SmallDenseSet<Value, 16> seen;
  llvm::SmallPtrSet<Operation *, 8> named;
  std::vector<std::pair<Value, int>> work;
  // The work list is a stack, so fields go on in reverse and the first field is walked first.
  for (auto [value, field] :
       llvm::reverse(llvm::zip(fieldsOp.getFields(), desc->fields))) {
    parts.push_back({-1, "." + field.name, field.name.size() + 1});
    work.emplace_back(value, parts.size() - 1);
  }
  while (!work.empty()) {
    auto [value, part] = work.back();
    work.pop_back();
    // A value reached again is skipped, so the first place wins and a cycle of values ends.
    if (!seen.insert(value).second)
      continue;
    Operation *def = value.getDefiningOp();
    if (isa_and_nonnull<ObjectOp>(def) && parts[part].size <= kMaxStep &&
        named.insert(def).second)
      childSteps.emplace_back(def, join(part));
    else if (isa_and_nonnull<AnyCastOp>(def))
      work.emplace_back(def->getOperand(0), part);
    else if (isa_and_nonnull<ListCreateOp>(def) && parts[part].size <= kMaxStep)
      for (unsigned i = def->getNumOperands(); i-- > 0;) {
        std::string index = "[" + std::to_string(i) + "]";
        // The size must be taken before the text is moved into the new part.
        size_t size = parts[part].size + index.size();
        parts.push_back({part, std::move(index), size});
        work.emplace_back(def->getOperand(i), parts.size() - 1);
      }
  }
  // This gives every object in the body exactly one step, which getChildStep relies on.
  for (auto object : op.getBodyBlock()->getOps<ObjectOp>())
    if (named.insert(object).second)
      childSteps.emplace_back(object, ".<" + object.getClassName().str() + ">");
  // The order by address only serves the binary search in getChildStep.
  llvm::sort(childSteps,
             [](const auto &a, const auto &b) { return a.first < b.first; });
}

StringRef ClassPlan::getChildStep(ObjectOp object) {
  if (!childrenNamed) {
    nameChildren();
    childrenNamed = true;
  }
  auto it = llvm::lower_bound(
      childSteps, object.getOperation(),
      [](const auto &entry, Operation *key) { return entry.first < key; });
  // The object must belong to this class's body, as the entry found is not compared with it. The
  // text stays valid as long as the plan, since childSteps does not change once named.
  return it->second;
}

//===- ClassPlan.h - How the engine sees a class ----------------*- C++ -*-===//
//
// Private to the engine. A class body is planned once per evaluation: every
// value gets a slot (block arguments first, then the results of each
// operation in order) and every operation an entry with its rule and the
// slots of its operands, so that evaluating an instance walks flat arrays.
// Objects get places, which name them in errors (`Top.cores[1].l1`).
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_OM_EVALUATOR_CLASSPLAN_H
#define TESSARK_OM_EVALUATOR_CLASSPLAN_H

#include "RuleContext.h"
#include "om/Evaluator/Values.h"
#include "om/OMOps.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/Support/Allocator.h"
#include <string>
#include <vector>

namespace tessark::om::evaluator {

/// The header of `cls`: its name, formal parameters and fields, with the
/// types of `types`.
ClassDescription describeClass(ClassLike cls, ValueTypeCache &types);

/// Whether `value` can stand for a value of `type`: the same type, and the
/// value kind that rules of that type expect.
bool fitsType(const ValueNode *value, const ValueType *type);

/// One operation of a class body.
struct OpPlan {
  enum class Kind : uint8_t {
    /// Computed by its rule; `rule` is null for an operation without one.
    Rule,
    /// An `om.property_assert`, checked when its condition is known.
    Assertion,
    /// An operation without results, such as the fields terminator.
    Other,
  };
  mlir::Operation *op;
  /// The rule; null for an operation without one.
  EvaluationOpInterface::Concept *rule;
  /// The operands' slots are `ClassPlan::operandSlots[firstOperand, +n)`.
  unsigned firstOperand, numOperands;
  /// The slot of the (first) result.
  unsigned result;
  Kind kind;
  bool needsOperands, propagatesUnknown, isShared;
};

/// The rule of each kind of operation, looked up once per evaluation.
class RuleTable {
public:
  struct Rule {
    EvaluationOpInterface::Concept *concept;
    bool needsOperands, propagatesUnknown, isShared, isAssertion;
  };
  /// The rule of `op`'s kind; valid until the next lookup of a new kind.
  const Rule &lookup(mlir::Operation &op) {
    void *name = op.getName().getAsOpaquePointer();
    CacheEntry &cached = cache[hash(name)];
    if (cached.name == name)
      return *cached.rule;
    return lookupSlow(op, cached);
  }

private:
  struct CacheEntry {
    void *name = nullptr;
    Rule *rule = nullptr;
  };
  static constexpr unsigned kCacheSize = 256;
  static unsigned hash(void *name) {
    auto bits = reinterpret_cast<uintptr_t>(name);
    return unsigned((bits * 0x9E3779B97F4A7C15ull) >> 56) & (kCacheSize - 1);
  }
  const Rule &lookupSlow(mlir::Operation &op, CacheEntry &cached);

  llvm::DenseMap<void *, std::unique_ptr<Rule>> rules;
  /// The rules last looked up, by a hash of the operation name.
  CacheEntry cache[kCacheSize];
};

/// The slot of each value of a class body while its plan is built: open
/// addressing over a table that the plans of one evaluation reuse. An entry
/// belongs to the plan whose round it carries; a value is in one class body,
/// so an entry of an earlier round never matches.
class ValueSlots {
public:
  /// Starts a round with room for `n` values.
  void start(unsigned n);
  void insert(mlir::Value value, unsigned slot) {
    void *key = value.getAsOpaquePointer();
    unsigned i = hash(key);
    while (table[i].round == round)
      i = (i + 1) & mask;
    table[i] = {key, slot, round};
  }
  /// The slot of `value`, which must have been inserted in this round.
  unsigned lookup(mlir::Value value) const {
    void *key = value.getAsOpaquePointer();
    unsigned i = hash(key);
    while (table[i].key != key)
      i = (i + 1) & mask;
    return table[i].slot;
  }

private:
  unsigned hash(void *key) const {
    auto bits = reinterpret_cast<uintptr_t>(key);
    return unsigned((bits >> 3) ^ (bits >> 11)) & mask;
  }
  struct Entry {
    void *key;
    unsigned slot, round;
  };
  std::vector<Entry> table;
  unsigned mask = 0, round = 0;
};

/// The numbering of the values of one class body, shared by its instances.
/// Its arrays live in the evaluation's `arena`.
struct ClassPlan {
  ClassPlan(ClassOp op, const ClassDescription *desc, RuleTable &rules,
            ValueSlots &valueSlots, llvm::BumpPtrAllocator &arena);

  ClassOp op;
  const ClassDescription *desc;
  llvm::MutableArrayRef<OpPlan> ops;
  llvm::ArrayRef<unsigned> operandSlots;
  /// The entry of `ops` whose result each slot is; unused for arguments.
  llvm::ArrayRef<unsigned> slotOwner;
  unsigned numArgs = 0, numSlots = 0;
  /// The slots an instance starts with: the results all objects share, once
  /// computed, and null.
  llvm::MutableArrayRef<ValueNode *> initialSlots;
  /// The slot of each field's value, in field order: the operands of the
  /// fields terminator.
  llvm::ArrayRef<unsigned> fieldSlots;

  llvm::ArrayRef<unsigned> getOperandSlots(const OpPlan &entry) const {
    return llvm::ArrayRef(operandSlots.data() + entry.firstOperand,
                          entry.numOperands);
  }
  /// Where the value of `slot` is defined.
  mlir::Location getLoc(unsigned slot) const;
  /// The step from an object of this class to the object `op` creates, as a
  /// path names it: `.field`, `.list[2]`, or `.<Class>` when the object is
  /// stored nowhere. Only errors name objects, so the steps are found on
  /// first use.
  llvm::StringRef getChildStep(ObjectOp op);

private:
  /// Sorted by operation; most classes create few objects, so a map's
  /// buckets would cost more than the steps.
  std::vector<std::pair<mlir::Operation *, std::string>> childSteps;
  bool childrenNamed = false;
  void nameChildren();
};

/// Where an object is in the graph: its parent and the `om.object` in the
/// parent that created it (none for the root). Places outlive their
/// instances, so errors can name any object.
struct ObjectPlace {
  const ObjectPlace *parent;
  ObjectOp creator;
  /// The entry of `creator` in the parent's plan.
  unsigned creatorEntry;
  const ClassDescription *cls;
  /// The plan of the parent's class, which names the step from the parent;
  /// null for the root.
  ClassPlan *parentPlan;
  /// The number of `om.object`s from the root.
  unsigned depth;

  /// The root's class name, or a step such as `.cores[1]`.
  llvm::StringRef getStep() const {
    return parentPlan ? parentPlan->getChildStep(creator)
                      : llvm::StringRef(cls->name);
  }
};

//===----------------------------------------------------------------------===//
// Errors that name the object (ObjectErrors.cpp)
//===----------------------------------------------------------------------===//

/// The path of `place` from the root, as a user writes it in Python:
/// `Chip.cores[1].l1`. A path of many steps keeps its ends.
std::string pathOf(const ObjectPlace *place);
/// `loc` carrying the path of `place`, for `getObjectPath`.
mlir::Location withObjectPath(mlir::Location loc, const ObjectPlace *place);
/// One note per object from `place` up, at the `om.object` that created it.
void attachBacktrace(mlir::InFlightDiagnostic &diag, const ObjectPlace *place);
/// A value as a note shows it: integers in decimal, strings quoted; a long
/// one is cut, with its size.
std::string describeValue(const ValueNode *value);

} // namespace tessark::om::evaluator

#endif // TESSARK_OM_EVALUATOR_CLASSPLAN_H

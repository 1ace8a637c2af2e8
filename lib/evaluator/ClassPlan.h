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
  /// The rule of `op`'s kind; valid until the next lookup.
  const Rule &lookup(mlir::Operation &op);

private:
  llvm::DenseMap<void *, Rule> rules;
  /// The last lookup, valid until the next one adds a rule.
  void *lastName = nullptr;
  Rule *lastRule = nullptr;
};

/// The numbering of the values of one class body, shared by its instances.
struct ClassPlan {
  ClassPlan(ClassOp op, const ClassDescription *desc, RuleTable &rules);

  ClassOp op;
  const ClassDescription *desc;
  std::vector<OpPlan> ops;
  std::vector<unsigned> operandSlots;
  /// The entry of `ops` whose result each slot is; unused for arguments.
  std::vector<unsigned> slotOwner;
  unsigned numArgs = 0, numSlots = 0;
  /// The slots an instance starts with: the results all objects share, once
  /// computed, and null.
  std::vector<ValueNode *> initialSlots;
  /// The slot of each field's value, in field order.
  std::vector<unsigned> fieldSlots;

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

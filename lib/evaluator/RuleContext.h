//===- RuleContext.h - What evaluation rules see ----------------*- C++ -*-===//
//
// The narrow view of an evaluation that the rules of the operations get:
// make a value, charge the size budget, check a size limit, report an error
// at an operation (with the path of the object under evaluation), keep
// per-evaluation state, and, for the operations that shape the object graph,
// create and read objects. The scheduler, the instances and their slots stay
// private to the engine (Engine.cpp).
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_OM_EVALUATOR_RULECONTEXT_H
#define TESSARK_OM_EVALUATOR_RULECONTEXT_H

#include "ValueCost.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/SymbolTable.h"
#include "om/Evaluator/Engine.h"
#include "om/OMOps.h"
#include "llvm/ADT/DenseMap.h"
#include <memory>

namespace tessark::om::evaluator {

/// The state a family of rules keeps for one evaluation (say, the resolved
/// targets of path operations); see `RuleContext::getState`.
class RuleState {
public:
  virtual ~RuleState() = default;
};

class RuleContext {
public:
  RuleContext(const RuleContext &) = delete;
  RuleContext &operator=(const RuleContext &) = delete;

  /// Makes the values of this evaluation.
  ValueOwner &getOwner() { return *owner; }
  const EvaluatorOptions &getOptions() const { return options; }
  mlir::ModuleOp getModule() const { return module; }
  mlir::SymbolTableCollection &getSymbolTables() { return symbolTables; }

  /// Counts `bytes` against the budget of the evaluation; past it, fails
  /// with an error at `op`.
  mlir::LogicalResult charge(mlir::Operation *op, uint64_t bytes) {
    workSinceCheck += bytes / 64;
    if (bytes <= options.maxTotalBytes &&
        used <= options.maxTotalBytes - bytes) {
      used += bytes;
      return mlir::success();
    }
    return exceedsBudget(op);
  }
  /// The size limits; each fails with an error at `op`.
  mlir::LogicalResult checkIntegerWidth(mlir::Operation *op, uint64_t width) {
    return width <= options.maxIntegerBits ? mlir::success()
                                           : integerTooWide(op, width);
  }
  mlir::LogicalResult checkStringSize(mlir::Operation *op, uint64_t bytes);
  mlir::LogicalResult checkListSize(mlir::Operation *op, uint64_t size);

  /// Starts an error at `op`: its message begins with the path of the object
  /// under evaluation, and notes name the objects that enclose it.
  virtual mlir::InFlightDiagnostic fail(mlir::Operation *op) = 0;

  /// The unknown value of `type`, one per type.
  ValueNode *getUnknown(mlir::Type type);
  /// The type of values of `type`.
  const ValueType *getValueType(mlir::Type type) { return types.get(type); }

  /// The state of type `T` (a `RuleState`) of this evaluation, made on
  /// first use.
  template <typename T> T &getState() {
    std::unique_ptr<RuleState> &state = states[mlir::TypeID::get<T>()];
    if (!state)
      state = std::make_unique<T>();
    return static_cast<T &>(*state);
  }

  /// The object an `om.object` creates, with its evaluation scheduled.
  virtual mlir::FailureOr<ValueNode *> instantiate(ObjectOp op) = 0;
  /// The object an `om.elaborated_object` stands for.
  virtual mlir::FailureOr<ValueNode *> elaborate(ElaboratedObjectOp op) = 0;
  /// The field `op` reads of `object`: its value, or null when the engine
  /// has to compute it first.
  virtual mlir::FailureOr<ValueNode *> readField(ObjectFieldOp op,
                                                 ObjectValue &object) = 0;

protected:
  RuleContext(mlir::ModuleOp module, mlir::SymbolTableCollection &symbolTables,
              const EvaluatorOptions &options)
      : module(module), symbolTables(symbolTables), options(options),
        owner(ValueOwner::create()), types(*owner) {}
  virtual ~RuleContext();

  mlir::LogicalResult exceedsBudget(mlir::Operation *op);
  mlir::LogicalResult integerTooWide(mlir::Operation *op, uint64_t width);

  mlir::ModuleOp module;
  mlir::SymbolTableCollection &symbolTables;
  const EvaluatorOptions &options;
  std::shared_ptr<ValueOwner> owner;
  /// The bytes charged so far.
  uint64_t used = 0;
  /// Steps, and bytes charged by 64, since `cancelRequested` was last asked.
  uint64_t workSinceCheck;

private:
  llvm::DenseMap<mlir::TypeID, std::unique_ptr<RuleState>> states;
  llvm::DenseMap<mlir::Type, ValueNode *> unknowns;

protected:
  ValueTypeCache types;
};

} // namespace tessark::om::evaluator

#include "EvaluationOpInterface.h.inc"

#endif // TESSARK_OM_EVALUATOR_RULECONTEXT_H

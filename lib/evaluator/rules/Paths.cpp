//===- Paths.cpp - Rules of the path operations ---------------------------===//
//
// A path shares the steps of the base path it extends and the steps of its
// target, which are resolved once per evaluation and saved in the owner.
//
//===----------------------------------------------------------------------===//

#include "../ValueParts.h"
#include "Rules.h"
#include "hw/HWOps.h"

using namespace mlir;
using namespace tessark::om;
using namespace tessark::om::evaluator;
using tessark::om::evaluator::detail::SavedSteps;
using tessark::om::evaluator::detail::ValueSharing;

namespace {

/// The instance steps of a path operation's target and the target's module
/// and name, saved in the owner for the paths to share.
struct ResolvedPath {
  SavedSteps steps;
  StringRef module, ref;
  /// The bytes of the text of the elements that give them.
  uint64_t bytes = 0;
};

/// The target of each symbolic path operation by target and kind of path
/// (base path, path to an instance or module, path to a name), and the
/// steps of each frozen path.
struct ResolvedPaths : RuleState {
  llvm::DenseMap<std::pair<Attribute, unsigned>, ResolvedPath> hierPaths;
  llvm::DenseMap<Attribute, ResolvedPath> frozenSteps;
};

/// Resolves the `hw.hierpath` `target` of `op`, once per target and kind of
/// path. Each element `@M::@s` is the step (M, s); for a target kind that
/// refers to a name in a module the last element gives the module and the
/// name, and a flat last element `@M` gives the target module.
FailureOr<const ResolvedPath *>
resolveHierPath(RuleContext &context, Operation *op, FlatSymbolRefAttr target,
                std::optional<TargetKind> kind) {
  bool named = kind && (*kind == TargetKind::reference ||
                        *kind == TargetKind::member_reference ||
                        *kind == TargetKind::dont_touch);
  auto &hierPaths = context.getState<ResolvedPaths>().hierPaths;
  std::pair<Attribute, unsigned> key(target, kind ? 1 + named : 0);
  auto it = hierPaths.find(key);
  if (it != hierPaths.end())
    return &it->second;
  auto hierPath =
      context.getSymbolTables()
          .lookupNearestSymbolFrom<tessark::hw::HierPathOp>(op, target);
  if (!hierPath)
    return context.fail(op) << "invalid symbol reference";
  ArrayAttr namepath = hierPath.getNamepath();
  ResolvedPath resolved;
  std::vector<PathStep> steps;
  steps.reserve(namepath.size());
  for (auto [i, element] : llvm::enumerate(namepath)) {
    auto symbol = dyn_cast<mlir::SymbolRefAttr>(element);
    bool last = i + 1 == namepath.size();
    if (symbol && symbol.getNestedReferences().empty() && last && kind) {
      resolved.module = ValueSharing::copy(
          context.getOwner(), symbol.getRootReference().getValue());
      continue;
    }
    if (!symbol || symbol.getNestedReferences().size() != 1)
      return context.fail(op) << "hierarchical path element " << element
                              << " is not of the form @Module::@name";
    StringRef moduleName = symbol.getRootReference().getValue();
    StringRef name = symbol.getLeafReference().getValue();
    resolved.bytes += moduleName.size() + name.size() + 2;
    if (last && named) {
      resolved.module = ValueSharing::copy(context.getOwner(), moduleName);
      resolved.ref = ValueSharing::copy(context.getOwner(), name);
      continue;
    }
    steps.push_back({moduleName.str(), name.str()});
  }
  resolved.steps =
      ValueSharing::saveSteps(context.getOwner(), std::move(steps));
  return &hierPaths.try_emplace(key, std::move(resolved)).first->second;
}

/// Appends the steps of the `hw.hierpath` `target` to `base`, sharing both.
FailureOr<ValueNode *> evaluateSymbolicPath(RuleContext &context, Operation *op,
                                            FlatSymbolRefAttr target,
                                            std::optional<TargetKind> kind,
                                            const ValueNode *baseValue) {
  auto &base = *cast<BasePathValue>(baseValue);
  FailureOr<const ResolvedPath *> resolved =
      resolveHierPath(context, op, target, kind);
  if (failed(resolved))
    return failure();
  const ResolvedPath &path = **resolved;
  uint64_t bytes = base.getTextSize() + path.bytes;
  if (failed(context.charge(op,
                            ValueCost::pathCreation(bytes + path.module.size() +
                                                    path.ref.size()))))
    return failure();
  if (!kind)
    return ValueSharing::createBasePath(context.getOwner(), /*frozen=*/false,
                                        &base, path.steps);
  return ValueSharing::createPath(context.getOwner(), /*frozen=*/false, kind,
                                  &base, path.steps, path.module, path.ref, "");
}

/// The steps of `path`, saved once per path; adds the size of their text and
/// of the base path `base` they follow to `bytes`.
SavedSteps getFrozenSteps(RuleContext &context, const BasePathValue &base,
                          PathAttr path, uint64_t &bytes) {
  auto [it, inserted] =
      context.getState<ResolvedPaths>().frozenSteps.try_emplace(path);
  ResolvedPath &resolved = it->second;
  if (inserted) {
    std::vector<PathStep> steps;
    steps.reserve(path.getPath().size());
    for (const PathElement &element : path.getPath()) {
      steps.push_back(
          {element.module.getValue().str(), element.instance.getValue().str()});
      resolved.bytes += element.module.size() + element.instance.size() + 2;
    }
    resolved.steps =
        ValueSharing::saveSteps(context.getOwner(), std::move(steps));
  }
  bytes += base.getTextSize() + resolved.bytes;
  return resolved.steps;
}

struct BasePathRule
    : EvaluationOpInterface::ExternalModel<BasePathRule, BasePathCreateOp> {
  FailureOr<ValueNode *> evaluate(Operation *op, RuleContext &context,
                                  ArrayRef<ValueNode *> operands) const {
    return evaluateSymbolicPath(context, op,
                                cast<BasePathCreateOp>(op).getTargetAttr(),
                                std::nullopt, operands[0]);
  }
};

struct PathRule : EvaluationOpInterface::ExternalModel<PathRule, PathCreateOp> {
  FailureOr<ValueNode *> evaluate(Operation *op, RuleContext &context,
                                  ArrayRef<ValueNode *> operands) const {
    auto create = cast<PathCreateOp>(op);
    return evaluateSymbolicPath(context, op, create.getTargetAttr(),
                                create.getTargetKind(), operands[0]);
  }
};

template <typename OpT, bool frozen>
struct EmptyPathRule
    : EvaluationOpInterface::ExternalModel<EmptyPathRule<OpT, frozen>, OpT> {
  FailureOr<ValueNode *> evaluate(Operation *, RuleContext &context,
                                  ArrayRef<ValueNode *>) const {
    return context.getOwner().createEmptyPath(frozen);
  }
};

struct FrozenBasePathRule
    : EvaluationOpInterface::ExternalModel<FrozenBasePathRule,
                                           FrozenBasePathCreateOp> {
  FailureOr<ValueNode *> evaluate(Operation *op, RuleContext &context,
                                  ArrayRef<ValueNode *> operands) const {
    auto &prefix = *cast<BasePathValue>(operands[0]);
    uint64_t bytes = 0;
    SavedSteps steps = getFrozenSteps(
        context, prefix, cast<FrozenBasePathCreateOp>(op).getPath(), bytes);
    if (failed(context.charge(op, ValueCost::pathCreation(bytes))))
      return failure();
    return ValueSharing::createBasePath(context.getOwner(), /*frozen=*/true,
                                        &prefix, steps);
  }
};

struct FrozenPathRule
    : EvaluationOpInterface::ExternalModel<FrozenPathRule, FrozenPathCreateOp> {
  FailureOr<ValueNode *> evaluate(Operation *op, RuleContext &context,
                                  ArrayRef<ValueNode *> operands) const {
    auto create = cast<FrozenPathCreateOp>(op);
    auto &prefix = *cast<BasePathValue>(operands[0]);
    StringRef module = create.getModule(), ref = create.getRef(),
              field = create.getField();
    uint64_t bytes = module.size() + ref.size() + field.size();
    SavedSteps steps = getFrozenSteps(context, prefix, create.getPath(), bytes);
    if (failed(context.charge(op, ValueCost::pathCreation(bytes))))
      return failure();
    ValueOwner &owner = context.getOwner();
    return ValueSharing::createPath(
        owner, /*frozen=*/true, create.getTargetKind(), &prefix, steps,
        ValueSharing::copy(owner, module), ValueSharing::copy(owner, ref),
        ValueSharing::copy(owner, field));
  }
};

} // namespace

void tessark::om::evaluator::registerPathRules(DialectRegistry &registry) {
  registry.addExtension(+[](MLIRContext *context, OMDialect *) {
    BasePathCreateOp::attachInterface<BasePathRule>(*context);
    PathCreateOp::attachInterface<PathRule>(*context);
    EmptyPathOp::attachInterface<EmptyPathRule<EmptyPathOp, false>>(*context);
    FrozenEmptyPathOp::attachInterface<EmptyPathRule<FrozenEmptyPathOp, true>>(
        *context);
    FrozenBasePathCreateOp::attachInterface<FrozenBasePathRule>(*context);
    FrozenPathCreateOp::attachInterface<FrozenPathRule>(*context);
  });
}

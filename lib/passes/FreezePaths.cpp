//===- FreezePaths.cpp - Symbolic paths become frozen paths ---------------===//
//
// Each symbolic path operation is replaced by the frozen one that spells out
// its `hw.hierpath`, by the rules the evaluator applies to the symbolic one,
// so that both evaluate to the same path. The operations are replaced first,
// while their operands still have symbolic types; one `AttrTypeReplacer` walk
// over the module then freezes every type, which reaches block arguments,
// results and the `fieldTypes` of classes and external classes alike, at any
// depth of list types.
//
//===----------------------------------------------------------------------===//

#include "hw/HWOps.h"
#include "mlir/IR/AttrTypeSubElements.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/SymbolTable.h"
#include "om/OMOps.h"
#include "om/OMTypes.h"
#include "om/Passes.h"
#include "llvm/ADT/TypeSwitch.h"

namespace tessark::om {
#define GEN_PASS_DEF_FREEZEPATHSPASS
#include "om/Passes.h.inc"
} // namespace tessark::om

using namespace mlir;
using namespace tessark::om;

/// Replaces the symbolic path types by the frozen ones.
static void addFrozenTypeReplacements(AttrTypeReplacer &replacer) {
  replacer.addReplacement([](BasePathType type) -> Type {
    return FrozenBasePathType::get(type.getContext());
  });
  replacer.addReplacement([](PathType type) -> Type {
    return FrozenPathType::get(type.getContext());
  });
}

Type tessark::om::getFrozenType(Type type) {
  AttrTypeReplacer replacer;
  addFrozenTypeReplacements(replacer);
  return replacer.replace(type);
}

namespace {
/// What a symbolic path operation names, spelled out.
struct SpelledPath {
  SmallVector<PathElement> steps;
  StringAttr module, ref;
};

struct FreezePathsPass
    : public tessark::om::impl::FreezePathsPassBase<FreezePathsPass> {
  void runOnOperation() override;
};

} // namespace

/// Spells out the `hw.hierpath` `target` of `op` for a base path (no `kind`)
/// or a path of `kind`: each element `@M::@s` is the step (M, s); for a kind
/// that names a target in a module the last element gives the module and the
/// name, and a flat last element `@M` of a path gives the target module.
static FailureOr<SpelledPath> spell(Operation *op, FlatSymbolRefAttr target,
                                    std::optional<TargetKind> kind,
                                    SymbolTableCollection &symbolTables) {
  bool named = kind && (*kind == TargetKind::reference ||
                        *kind == TargetKind::member_reference ||
                        *kind == TargetKind::dont_touch);
  // An unverified module may lack the target.
  auto hierPath =
      target ? symbolTables.lookupNearestSymbolFrom<tessark::hw::HierPathOp>(
                   op, target)
             : nullptr;
  if (!hierPath)
    return op->emitOpError("invalid symbol reference");
  MLIRContext *context = op->getContext();
  SpelledPath spelled;
  spelled.module = spelled.ref = StringAttr::get(context, "");
  ArrayAttr namepath = hierPath.getNamepath();
  for (auto [i, element] : llvm::enumerate(namepath)) {
    auto symbol = dyn_cast<mlir::SymbolRefAttr>(element);
    bool last = i + 1 == namepath.size();
    if (symbol && symbol.getNestedReferences().empty() && last && kind) {
      spelled.module = symbol.getRootReference();
      continue;
    }
    if (!symbol || symbol.getNestedReferences().size() != 1)
      return op->emitOpError("hierarchical path element ")
             << element << " is not of the form @Module::@name";
    if (last && named) {
      spelled.module = symbol.getRootReference();
      spelled.ref = symbol.getLeafReference();
      continue;
    }
    spelled.steps.push_back(
        {symbol.getRootReference(), symbol.getLeafReference()});
  }
  return spelled;
}

/// Replaces the symbolic path operation `op` by its frozen counterpart. Its
/// base path may be frozen already, so it is read as an untyped operand.
static LogicalResult freeze(Operation *op,
                            SymbolTableCollection &symbolTables) {
  OpBuilder builder(op);
  Location loc = op->getLoc();
  MLIRContext *context = op->getContext();
  FailureOr<Operation *> frozen =
      llvm::TypeSwitch<Operation *, FailureOr<Operation *>>(op)
          .Case([&](BasePathCreateOp create) -> FailureOr<Operation *> {
            FailureOr<SpelledPath> spelled = spell(
                create, create.getTargetAttr(), std::nullopt, symbolTables);
            if (failed(spelled))
              return failure();
            return FrozenBasePathCreateOp::create(
                       builder, loc, create->getOperand(0),
                       PathAttr::get(context, spelled->steps))
                .getOperation();
          })
          .Case([&](PathCreateOp create) -> FailureOr<Operation *> {
            FailureOr<SpelledPath> spelled =
                spell(create, create.getTargetAttr(), create.getTargetKind(),
                      symbolTables);
            if (failed(spelled))
              return failure();
            return FrozenPathCreateOp::create(
                       builder, loc,
                       TargetKindAttr::get(context, create.getTargetKind()),
                       create->getOperand(0),
                       PathAttr::get(context, spelled->steps), spelled->module,
                       spelled->ref, StringAttr::get(context, ""))
                .getOperation();
          })
          .Case([&](EmptyPathOp) -> FailureOr<Operation *> {
            return FrozenEmptyPathOp::create(builder, loc).getOperation();
          });
  if (failed(frozen))
    return failure();
  for (NamedAttribute attr : op->getDiscardableAttrs())
    (*frozen)->setDiscardableAttr(attr.getName(), attr.getValue());
  op->replaceAllUsesWith(*frozen);
  op->erase();
  return success();
}

void FreezePathsPass::runOnOperation() {
  ModuleOp module = getOperation();
  SmallVector<Operation *> paths;
  module.walk([&](Operation *op) {
    if (isa<BasePathCreateOp, PathCreateOp, EmptyPathOp>(op))
      paths.push_back(op);
  });
  // Every path is tried, so that all errors are reported at once.
  SymbolTableCollection symbolTables;
  bool failedAny = false;
  for (Operation *op : paths)
    failedAny |= failed(freeze(op, symbolTables));
  if (failedAny)
    return signalPassFailure();

  AttrTypeReplacer replacer;
  addFrozenTypeReplacements(replacer);
  replacer.recursivelyReplaceElementsIn(module, /*replaceAttrs=*/true,
                                        /*replaceLocs=*/false,
                                        /*replaceTypes=*/true);
}

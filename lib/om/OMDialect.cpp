//===- OMDialect.cpp - Object model dialect -------------------------------===//

#include "om/OMDialect.h"
#include "hw/HWDialect.h"
#include "om/OMAttributes.h"
#include "om/OMOps.h"
#include "om/OMTypes.h"
#include "llvm/ADT/DenseSet.h"

using namespace mlir;
using namespace tessark::om;

#include "om/OMDialect.cpp.inc"

namespace {
/// The identities of the traits `Traits` of `Op<ConcreteT, Traits...>`.
template <typename ConcreteT, template <typename> class... Traits>
llvm::SmallDenseSet<TypeID, 16> getTraitIDs(Op<ConcreteT, Traits...> *) {
  return {TypeID::get<Traits>()...};
}

/// Holds MLIR's model, so that it is built before the `Impl` base of
/// `OMOpModel`.
template <typename OpT> struct OMOpModelBase {
  explicit OMOpModelBase(Dialect *dialect) : model(dialect) {}
  RegisteredOperationName::Model<OpT> model;
};

/// The registration model of an om operation: MLIR's model, except when
/// properties are set from an attribute. An operation without properties
/// reports "this operation has empty properties", and a missing error callback
/// (the generic builders pass none) gets a silent one instead of being called.
template <typename OpT>
struct OMOpModel final : private OMOpModelBase<OpT>,
                         public OperationName::Impl {
  // The interfaces are taken over from MLIR's model, which does not use them.
  explicit OMOpModel(Dialect *dialect)
      : OMOpModelBase<OpT>(dialect),
        Impl(OpT::getOperationName(), dialect, TypeID::get<OpT>(),
             std::move(this->model.getInterfaceMap())) {}
  using OMOpModelBase<OpT>::model;

  LogicalResult
  setPropertiesFromAttr(OperationName opName, OpaqueProperties properties,
                        Attribute attr,
                        function_ref<InFlightDiagnostic()> emitError) final {
    auto silentError = [&] {
      InFlightDiagnostic diag = mlir::emitError(UnknownLoc::get(getContext()));
      diag.abandon();
      return diag;
    };
    if (!emitError)
      emitError = silentError;
    if constexpr (!OpT::hasProperties()) {
      emitError() << "this operation has empty properties";
      return failure();
    }
    return model.setPropertiesFromAttr(opName, properties, attr, emitError);
  }

  LogicalResult foldHook(Operation *op, ArrayRef<Attribute> operands,
                         SmallVectorImpl<OpFoldResult> &results) final {
    return model.foldHook(op, operands, results);
  }
  void getCanonicalizationPatterns(RewritePatternSet &patterns,
                                   MLIRContext *context) final {
    model.getCanonicalizationPatterns(patterns, context);
  }
  // MLIR's model resolves every trait identity again on each query; verifiers,
  // walks and folds ask often (the symbol checks once per operation, on one
  // thread), so the identities are resolved once into a set.
  bool hasTrait(TypeID id) final { return traitIDs.contains(id); }
  OperationName::ParseAssemblyFn getParseAssemblyFn() final {
    return model.getParseAssemblyFn();
  }
  void populateDefaultAttrs(const OperationName &name,
                            NamedAttrList &attrs) final {
    model.populateDefaultAttrs(name, attrs);
  }
  void printAssembly(Operation *op, OpAsmPrinter &printer,
                     StringRef name) final {
    model.printAssembly(op, printer, name);
  }
  LogicalResult verifyInvariants(Operation *op) final {
    return model.verifyInvariants(op);
  }
  LogicalResult verifyRegionInvariants(Operation *op) final {
    return model.verifyRegionInvariants(op);
  }
  std::optional<Attribute> getInherentAttr(Operation *op,
                                           StringRef name) final {
    return model.getInherentAttr(op, name);
  }
  void setInherentAttr(Operation *op, StringAttr name, Attribute value) final {
    model.setInherentAttr(op, name, value);
  }
  // Every `attr-dict` printer asks for the whole attribute dictionary, and
  // MLIR's model makes each inherent attribute's name again from its
  // spelling. The names kept with the registration give the same list, in
  // the same (sorted) order.
  void populateInherentAttrs(Operation *op, NamedAttrList &attrs) final {
    if constexpr (OpT::hasProperties()) {
      const auto &props =
          *op->getPropertiesStorage().as<const typename OpT::Properties *>();
      MLIRContext *context = op->getContext();
      for (StringAttr name : getAttributeNames())
        if (std::optional<Attribute> value =
                OpT::getInherentAttr(context, props, name.getValue());
            value && *value)
          attrs.append(name, *value);
    }
  }
  LogicalResult
  verifyInherentAttrs(OperationName opName, NamedAttrList &attributes,
                      function_ref<InFlightDiagnostic()> emitError) final {
    return model.verifyInherentAttrs(opName, attributes, emitError);
  }
  int getOpPropertyByteSize() final { return model.getOpPropertyByteSize(); }
  void initProperties(OperationName opName, OpaqueProperties storage,
                      OpaqueProperties init) final {
    model.initProperties(opName, storage, init);
  }
  void deleteProperties(OpaqueProperties properties) final {
    model.deleteProperties(properties);
  }
  void populateDefaultProperties(OperationName opName,
                                 OpaqueProperties properties) final {
    model.populateDefaultProperties(opName, properties);
  }
  Attribute getPropertiesAsAttr(Operation *op) final {
    return model.getPropertiesAsAttr(op);
  }
  void copyProperties(OpaqueProperties lhs, OpaqueProperties rhs) final {
    model.copyProperties(lhs, rhs);
  }
  bool compareProperties(OpaqueProperties lhs, OpaqueProperties rhs) final {
    return model.compareProperties(lhs, rhs);
  }
  llvm::hash_code hashProperties(OpaqueProperties properties) final {
    return model.hashProperties(properties);
  }

private:
  MLIRContext *getContext() const { return getName().getContext(); }

  llvm::SmallDenseSet<TypeID, 16> traitIDs =
      getTraitIDs(static_cast<OpT *>(nullptr));
};
} // namespace

/// Register the operations `OpTs` with `dialect` through `OMOpModel`.
template <typename... OpTs> static void registerOperations(Dialect &dialect) {
  (RegisteredOperationName::insert(std::make_unique<OMOpModel<OpTs>>(&dialect),
                                   OpTs::getAttributeNames()),
   ...);
}

void OMDialect::initialize() {
  registerOperations<
#define GET_OP_LIST
#include "om/OMOps.cpp.inc"
      >(*this);
  registerTypes();
  registerAttributes();
}

Operation *OMDialect::materializeConstant(OpBuilder &builder, Attribute value,
                                          Type type, Location loc) {
  auto typed = dyn_cast<TypedAttr>(value);
  if (!typed || typed.getType() != type)
    return nullptr;
  return ConstantOp::create(builder, loc, typed);
}

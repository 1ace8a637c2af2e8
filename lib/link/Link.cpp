//===- Link.cpp - Object model linker -------------------------------------===//
//
// Every input is walked a constant number of times: to verify it, to collect
// its top-level symbols, to rewrite the references to its renamed private
// symbols when it has any, and to check the symbol uses of the result (each
// operation was verified with its input, and linking changes only what the
// symbols resolve to). Public names are
// resolved through one map from name to the operations that carry it, and a
// repeated hw.module is compared with the first of its name only.
//
//===----------------------------------------------------------------------===//

#include "om/Link.h"
#include "hw/HWOps.h"
#include "mlir/IR/AttrTypeSubElements.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/OperationSupport.h"
#include "mlir/IR/SymbolTable.h"
#include "mlir/IR/Verifier.h"
#include "om/OMOps.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallString.h"

using namespace mlir;
using namespace tessark;
using namespace tessark::om;

namespace {

/// Fields that merged declarations add to the first one, in order.
using FieldMap = llvm::MapVector<StringAttr, Type>;

class Linker {
public:
  Linker(MLIRContext *context, ArrayRef<LinkInput> inputs,
         const LinkOptions &options)
      : context(context), inputs(inputs), options(options) {}

  OwningOpRef<ModuleOp> link();

private:
  LogicalResult verifyInputs();
  void collectSymbols();
  void renamePrivateSymbols();
  StringAttr freshName(StringAttr name);
  void resolve(StringAttr name, ArrayRef<Operation *> ops);
  void mergeDeclarations(StringAttr name, ArrayRef<ClassExternOp> decls);
  LogicalResult matchClass(ClassLike decl, ClassLike other, StringRef error,
                           FieldMap *newFields);
  LogicalResult mergeModuleAttributes(NamedAttrList &attrs);
  void reportUndefined(ClassExternOp decl);

  MLIRContext *context;
  ArrayRef<LinkInput> inputs;
  const LinkOptions &options;

  /// Every public name with its operations in input order.
  llvm::MapVector<StringAttr, SmallVector<Operation *, 1>> publics;
  /// The private symbols of each input, in order.
  SmallVector<SmallVector<Operation *>> privates;
  /// The symbol names of all inputs, which fresh names avoid.
  DenseSet<StringAttr> inputNames;
  /// The names given out so far, and the next suffix to try for a name.
  DenseSet<StringAttr> taken;
  DenseMap<StringAttr, unsigned> nextSuffix;
  /// Operations the result does not keep.
  SmallVector<Operation *> dropped;
  bool hadError = false;
};

} // namespace

/// A symbol is private to its input when its visibility says so; hardware
/// modules are always shared.
static bool isPrivate(Operation *op) {
  return !isa<hw::HWModuleOp>(op) && SymbolTable::getSymbolVisibility(op) ==
                                         SymbolTable::Visibility::Private;
}

LogicalResult Linker::verifyInputs() {
  bool ok = true;
  for (const LinkInput &input : inputs) {
    if (succeeded(verify(input.module)))
      continue;
    emitError(ModuleOp(input.module).getLoc())
        << "input '" << input.name << "' does not verify";
    ok = false;
  }
  return success(ok);
}

void Linker::collectSymbols() {
  privates.resize(inputs.size());
  for (auto [index, input] : llvm::enumerate(inputs)) {
    ModuleOp module = input.module;
    for (Operation &op : module.getBody()->getOperations()) {
      auto symbol = dyn_cast<SymbolOpInterface>(&op);
      if (!symbol)
        continue;
      StringAttr name = symbol.getNameAttr();
      if (!name)
        continue;
      inputNames.insert(name);
      if (isPrivate(&op))
        privates[index].push_back(&op);
      else
        publics[name].push_back(&op);
    }
  }
}

/// Returns the first `<name>_<N>` that no input uses and that is not given
/// out yet. The suffix counter of each name only grows, so every name of the
/// inputs costs at most one failed attempt in total.
StringAttr Linker::freshName(StringAttr name) {
  unsigned &suffix = nextSuffix[name];
  SmallString<64> buffer;
  while (true) {
    buffer = name.getValue();
    buffer += '_';
    buffer += std::to_string(++suffix);
    auto candidate = StringAttr::get(context, buffer);
    if (!inputNames.contains(candidate) && taken.insert(candidate).second)
      return candidate;
  }
}

void Linker::renamePrivateSymbols() {
  for (auto &entry : publics)
    taken.insert(entry.first);
  for (auto [index, input] : llvm::enumerate(inputs)) {
    DenseMap<StringAttr, StringAttr> renames;
    for (Operation *op : privates[index]) {
      StringAttr name = SymbolTable::getSymbolName(op);
      if (taken.insert(name).second)
        continue;
      StringAttr fresh = freshName(name);
      renames[name] = fresh;
      SymbolTable::setSymbolName(op, fresh);
    }
    if (renames.empty())
      continue;

    // References name top-level symbols by their root; nested references
    // name symbols inside them and are left alone, so sub-elements of a
    // symbol reference are never visited.
    AttrTypeReplacer replacer;
    replacer.addReplacement(
        [&](mlir::SymbolRefAttr ref)
            -> std::optional<std::pair<Attribute, WalkResult>> {
          auto it = renames.find(ref.getRootReference());
          if (it == renames.end())
            return std::make_pair(ref, WalkResult::skip());
          return std::make_pair(
              mlir::SymbolRefAttr::get(it->second, ref.getNestedReferences()),
              WalkResult::skip());
        });
    replacer.recursivelyReplaceElementsIn(input.module, /*replaceAttrs=*/true,
                                          /*replaceLocs=*/false,
                                          /*replaceTypes=*/true);
  }
}

/// Compares the header of `decl` with that of `other` (a definition or an
/// earlier declaration). On the first difference reports `error` at `decl`
/// with a note at `other` naming the difference. Without `newFields` a field
/// of `decl` that `other` lacks is a difference; with it, such a field is
/// checked against and added to `newFields`, the fields merged into `other`.
LogicalResult Linker::matchClass(ClassLike decl, ClassLike other,
                                 StringRef error, FieldMap *newFields) {
  auto fail = [&](auto &&writeNote) {
    InFlightDiagnostic diag = decl->emitError(error);
    writeNote(diag.attachNote(other->getLoc()));
    hadError = true;
    return failure();
  };

  Block *declBody = decl.getBodyBlock(), *otherBody = other.getBodyBlock();
  unsigned declParams = declBody->getNumArguments();
  unsigned otherParams = otherBody->getNumArguments();
  for (unsigned i = 0, e = std::min(declParams, otherParams); i != e; ++i) {
    Type declType = declBody->getArgument(i).getType();
    Type otherType = otherBody->getArgument(i).getType();
    if (declType != otherType)
      return fail([&](Diagnostic &note) {
        note << "formal parameter #" << i << " has type " << otherType
             << " here but " << declType << " in the declaration";
      });
  }
  if (declParams != otherParams)
    return fail([&](Diagnostic &note) {
      note << otherParams << " formal parameters here but " << declParams
           << " in the declaration";
    });

  SmallVector<std::pair<StringAttr, Type>> added;
  for (Attribute nameAttr : decl.getFieldNames()) {
    auto name = cast<StringAttr>(nameAttr);
    std::optional<Type> declType = decl.getFieldType(name);
    if (!declType)
      continue;
    std::optional<Type> otherType = other.getFieldType(name);
    if (!otherType && newFields) {
      auto it = newFields->find(name);
      if (it == newFields->end()) {
        added.emplace_back(name, *declType);
        continue;
      }
      otherType = it->second;
    }
    if (!otherType)
      return fail([&](Diagnostic &note) {
        note << "no field " << name << " here, but the declaration has one of "
             << "type " << *declType;
      });
    if (*declType != *otherType)
      return fail([&](Diagnostic &note) {
        note << "field " << name << " has type " << *otherType << " here but "
             << *declType << " in the declaration";
      });
  }
  // A declaration that does not match adds nothing.
  for (auto [name, type] : added)
    newFields->insert({name, type});
  return success();
}

void Linker::reportUndefined(ClassExternOp decl) {
  if (!options.strict)
    return;
  decl.emitError() << "class @" << decl.getSymName()
                   << " is declared but not defined";
  hadError = true;
}

/// Keeps the first of several declarations of an undefined class and gives
/// it the fields that only the others declare.
void Linker::mergeDeclarations(StringAttr name, ArrayRef<ClassExternOp> decls) {
  ClassExternOp first = decls.front();
  reportUndefined(first);
  FieldMap newFields;
  std::string error = ("declaration of class @" + name.getValue() +
                       " does not match an earlier declaration")
                          .str();
  for (ClassExternOp decl : decls.drop_front()) {
    reportUndefined(decl);
    if (succeeded(matchClass(decl, first, error, &newFields)))
      dropped.push_back(decl);
  }
  if (newFields.empty())
    return;
  SmallVector<Attribute> names(first.getFieldNames().getValue());
  NamedAttrList types(first.getFieldTypes());
  for (auto [fieldName, type] : newFields) {
    names.push_back(fieldName);
    types.append(makeFieldType(fieldName, type));
  }
  first.setFieldNamesAttr(ArrayAttr::get(context, names));
  first.setFieldTypesAttr(types.getDictionary(context));
}

void Linker::resolve(StringAttr name, ArrayRef<Operation *> ops) {
  Operation *def = nullptr;
  SmallVector<ClassExternOp> decls;
  for (Operation *op : ops) {
    if (auto decl = dyn_cast<ClassExternOp>(op)) {
      decls.push_back(decl);
      continue;
    }
    if (!def) {
      def = op;
      continue;
    }
    bool sameModule =
        isa<hw::HWModuleOp>(def) && isa<hw::HWModuleOp>(op) &&
        OperationEquivalence::isEquivalentTo(
            def, op, OperationEquivalence::Flags::IgnoreLocations);
    if (sameModule) {
      dropped.push_back(op);
      continue;
    }
    InFlightDiagnostic diag =
        op->emitError() << "redefinition of public symbol @" << name.getValue();
    diag.attachNote(def->getLoc()) << "previous definition is here";
    hadError = true;
  }

  if (!def) {
    if (!decls.empty())
      mergeDeclarations(name, decls);
    return;
  }
  auto cls = dyn_cast<ClassOp>(def);
  std::string error = ("declaration of class @" + name.getValue() +
                       " does not match its definition")
                          .str();
  for (ClassExternOp decl : decls) {
    if (!cls) {
      InFlightDiagnostic diag = decl.emitError()
                                << "declaration of class @" << name.getValue()
                                << " names a symbol that is not a class";
      diag.attachNote(def->getLoc())
          << "@" << name.getValue() << " is defined here";
      hadError = true;
      continue;
    }
    if (succeeded(matchClass(decl, cls, error, /*newFields=*/nullptr)))
      dropped.push_back(decl);
  }
}

LogicalResult Linker::mergeModuleAttributes(NamedAttrList &attrs) {
  DenseMap<StringAttr, ModuleOp> origin;
  bool ok = true;
  for (const LinkInput &input : inputs) {
    for (NamedAttribute attr : input.module->getDiscardableAttrs()) {
      auto [it, inserted] = origin.try_emplace(attr.getName(), input.module);
      if (inserted) {
        attrs.append(attr);
        continue;
      }
      if (it->second->getDiscardableAttr(attr.getName()) == attr.getValue())
        continue;
      InFlightDiagnostic diag = ModuleOp(input.module).emitError()
                                << "module attribute '"
                                << attr.getName().getValue()
                                << "' differs from that of an earlier input";
      diag.attachNote(it->second.getLoc())
          << "earlier value: "
          << it->second->getDiscardableAttr(attr.getName());
      ok = false;
    }
  }
  return success(ok);
}

/// Checks what linking can change in verified inputs: the uses of symbols,
/// which may now resolve to a definition of another input.
static LogicalResult verifySymbolUses(ModuleOp module) {
  SymbolTableCollection symbolTables;
  bool ok = true;
  module.walk([&](SymbolUserOpInterface user) {
    ok &= succeeded(user.verifySymbolUses(symbolTables));
  });
  return success(ok);
}

OwningOpRef<ModuleOp> Linker::link() {
  if (failed(verifyInputs()))
    return nullptr;
  collectSymbols();
  renamePrivateSymbols();
  for (auto &[name, ops] : publics)
    resolve(name, ops);
  for (auto &symbols : privates)
    for (Operation *op : symbols)
      if (auto decl = dyn_cast<ClassExternOp>(op))
        reportUndefined(decl);
  NamedAttrList attrs;
  if (failed(mergeModuleAttributes(attrs)) || hadError)
    return nullptr;

  for (Operation *op : dropped)
    op->erase();
  OwningOpRef<ModuleOp> result = ModuleOp::create(UnknownLoc::get(context));
  (*result)->setDiscardableAttrs(attrs.getDictionary(context));
  Block *body = result->getBody();
  for (const LinkInput &input : inputs)
    body->getOperations().splice(
        body->end(), ModuleOp(input.module).getBody()->getOperations());
  if (failed(verifySymbolUses(*result))) {
    emitError(result->getLoc()) << "the linked module does not verify";
    return nullptr;
  }
  return result;
}

OwningOpRef<ModuleOp> tessark::om::linkModules(MLIRContext *context,
                                               ArrayRef<LinkInput> inputs,
                                               const LinkOptions &options) {
  return Linker(context, inputs, options).link();
}

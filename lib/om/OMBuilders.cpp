//===- OMBuilders.cpp - Builders and editing helpers for clients ----------===//
//
// What client code uses to build and edit object models beyond the generated
// builders: class bodies in one call, builders that find a field's type or
// read a path string, and renaming a field together with its readers.
//
//===----------------------------------------------------------------------===//

#include "mlir/IR/Builders.h"
#include "mlir/IR/ImplicitLocOpBuilder.h"
#include "om/OMOps.h"
#include "om/OMUtils.h"

using namespace mlir;
using namespace tessark::om;

//===----------------------------------------------------------------------===//
// Class bodies
//===----------------------------------------------------------------------===//

/// Adds the body block of `classLike` with one argument per type, at
/// `locations` or, when none are given, at the class.
static Block *addClassLikeEntryBlock(ClassLike classLike,
                                     ArrayRef<Type> parameterTypes,
                                     ArrayRef<Location> locations) {
  // Both asserts state preconditions for the callers: the body region must hold no block yet, and
  // `locations` must be empty or match `parameterTypes` one to one.
  assert(classLike.getBody().empty() && "class already has a body");
  assert((locations.empty() || locations.size() == parameterTypes.size()) &&
         "one location per parameter type");
  Block *block = new Block();
  // The region takes ownership of the new block here, so nothing has to free it.
  classLike.getBody().push_back(block);
  for (auto [i, type] : llvm::enumerate(parameterTypes))
    block->addArgument(type, i < locations.size() ? locations[i]
                                                  : classLike.getLoc());
  return block;
}

// The body comes back with its terminator in place, so callers must insert operations before that
// terminator, not at the end of the block.
Block *ClassOp::addEntryBlock(ArrayRef<Type> parameterTypes,
                              ArrayRef<Location> locations) {
  Block *block = addClassLikeEntryBlock(*this, parameterTypes, locations);
  OpBuilder builder(getContext());
  ensureTerminator(getBody(), builder, getLoc());
  return block;
}

// Unlike for `ClassOp`, no terminator is added, and the returned block holds only its arguments.
Block *ClassExternOp::addEntryBlock(ArrayRef<Type> parameterTypes,
                                    ArrayRef<Location> locations) {
  return addClassLikeEntryBlock(*this, parameterTypes, locations);
}

//===----------------------------------------------------------------------===//
// Field access
//===----------------------------------------------------------------------===//

FailureOr<ObjectFieldOp>
ObjectFieldOp::create(OpBuilder &builder, Location loc,
                      SymbolTableCollection &symbolTables, Value object,
                      StringRef field) {
  auto classType = dyn_cast<ClassType>(object.getType());
  if (!classType)
    return mlir::emitError(loc)
           << "expected an object, but got a value of type "
           << object.getType();
  // The object's type carries only the name of its class, so the field's type has to come from the
  // class operation that this name resolves to.
  StringAttr className = classType.getClassName().getAttr();
  // The lookup starts at the operation around the insertion point. Without an insertion block, or
  // with one that is not inside an operation, `classLike` stays null and the class is reported as
  // not found.
  Block *block = builder.getInsertionBlock();
  ClassLike classLike;
  if (Operation *from = block ? block->getParentOp() : nullptr)
    classLike =
        symbolTables.lookupNearestSymbolFrom<ClassLike>(from, className);
  if (!classLike)
    return mlir::emitError(loc) << "class " << className << " was not found";

  StringAttr fieldName = builder.getStringAttr(field);
  std::optional<Type> fieldType = classLike.getFieldType(fieldName);
  if (!fieldType) {
    // The diagnostic is held in a variable so that the note can be attached before it is returned,
    // which turns it into a failure.
    auto diag = mlir::emitError(loc)
                << "referenced non-existent field " << fieldName;
    diag.attachNote(classLike.getLoc()) << "class defined here";
    return diag;
  }
  // The generated builder takes the result type explicitly; passing the declared field type keeps
  // the read in line with the class.
  return create(builder, loc, *fieldType, object, fieldName);
}

FailureOr<ObjectFieldOp>
ObjectFieldOp::create(ImplicitLocOpBuilder &builder,
                      SymbolTableCollection &symbolTables, Value object,
                      StringRef field) {
  return create(builder, builder.getLoc(), symbolTables, object, field);
}

//===----------------------------------------------------------------------===//
// Frozen paths
//===----------------------------------------------------------------------===//

FailureOr<FrozenBasePathCreateOp>
FrozenBasePathCreateOp::create(OpBuilder &builder, Location loc, Value basePath,
                               StringRef path) {
  PathAttr pathAttr;
  // The parser's result converts to true on failure, so `pathAttr` is used only after a successful
  // parse.
  if (parseBasePath(builder.getContext(), path, pathAttr))
    return mlir::emitError(loc) << "invalid base path";
  return create(builder, loc, basePath, pathAttr);
}

FailureOr<FrozenBasePathCreateOp>
FrozenBasePathCreateOp::create(ImplicitLocOpBuilder &builder, Value basePath,
                               StringRef path) {
  return create(builder, builder.getLoc(), basePath, path);
}

FailureOr<FrozenPathCreateOp> FrozenPathCreateOp::create(OpBuilder &builder,
                                                         Location loc,
                                                         TargetKind targetKind,
                                                         Value basePath,
                                                         StringRef path) {
  // One path string yields four attributes, which the operation stores separately; `parsePath`
  // fills them through these out parameters.
  PathAttr pathAttr;
  StringAttr module, ref, field;
  if (parsePath(builder.getContext(), path, pathAttr, module, ref, field))
    return mlir::emitError(loc) << "invalid path";
  return create(builder, loc,
                TargetKindAttr::get(builder.getContext(), targetKind), basePath,
                pathAttr, module, ref, field);
}

FailureOr<FrozenPathCreateOp>
FrozenPathCreateOp::create(ImplicitLocOpBuilder &builder, TargetKind targetKind,
                           Value basePath, StringRef path) {
  return create(builder, builder.getLoc(), targetKind, basePath, path);
}

//===----------------------------------------------------------------------===//
// Field renaming
//===----------------------------------------------------------------------===//

LogicalResult tessark::om::renameField(ClassLike classLike, StringAttr from,
                                       StringAttr to, Operation *symbolTable) {
  // An `ArrayAttr` is immutable, so the names are edited in a copy. `it` points into that copy,
  // which must not grow or shrink before the new name is written through it.
  SmallVector<Attribute> names(classLike.getFieldNames().getValue());
  auto *it = llvm::find(names, from);
  if (it == names.end())
    return classLike.emitOpError() << "has no field " << from;
  // This comes after the existence check, so renaming a missing field to itself still fails.
  if (from == to)
    return success();
  DictionaryAttr fieldTypes = classLike.getFieldTypes();
  // Names and types are both searched, since a clash in the types would give the dictionary a
  // duplicate key. This is the last check that can fail, and nothing has been changed before it.
  if (llvm::is_contained(names, to) || fieldTypes.contains(to))
    return classLike.emitOpError() << "already has a field " << to;

  // The readers are those that resolve to this class, as the verifier
  // resolves them.
  SymbolTableCollection symbolTables;
  StringAttr className = classLike.getSymNameAttr();
  SmallVector<ObjectFieldOp> readers;
  // Only readers nested under `symbolTable` are found, so it must enclose every reader that is to
  // follow the rename.
  symbolTable->walk([&](ObjectFieldOp reader) {
    // The cheap comparisons come first, so that symbols are resolved only for reads of `from` on a
    // class of this name.
    if (reader.getFieldAttr() != from ||
        cast<ClassType>(reader.getObject().getType())
                .getClassName()
                .getAttr() != className)
      return;
    // An equal name is not enough: if two nested modules each define a class `A`, a reader in the
    // other module resolves to the other `A` and keeps its field name.
    if (symbolTables.lookupNearestSymbolFrom<ClassLike>(reader, className) ==
        classLike)
      readers.push_back(reader);
  });

  *it = to;
  // The new name takes the old one's place, so field order is kept: renaming `a` to `c` in `[a,
  // b]` gives `[c, b]`.
  classLike.setFieldNames(ArrayAttr::get(classLike->getContext(), names));
  SmallVector<NamedAttribute> types;
  for (NamedAttribute entry : fieldTypes)
    types.emplace_back(entry.getName() == from ? to : entry.getName(),
                       entry.getValue());
  // The entries may be out of order after the rename, as with `c` before `b`;
  // `DictionaryAttr::get` sorts them.
  classLike.setFieldTypes(DictionaryAttr::get(classLike->getContext(), types));
  // Only the field name changes on a reader. Its result type stays right because the field's type
  // moved to the new name unaltered.
  for (ObjectFieldOp reader : readers)
    reader.setFieldAttr(to);
  return success();
}

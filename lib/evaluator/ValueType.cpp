//===- ValueType.cpp - The type of evaluated values -----------------------===//

#include "om/Evaluator/ValueType.h"
#include "mlir/AsmParser/AsmParser.h"
#include "mlir/IR/AsmState.h"
#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/BuiltinTypes.h"
#include "mlir/IR/MLIRContext.h"
#include "om/Evaluator/Values.h"
#include "om/OMDialect.h"
#include "om/OMTypes.h"
#include "llvm/ADT/Hashing.h"
#include <memory>
#include <mutex>

using namespace mlir;
using namespace tessark::om;
using namespace tessark::om::evaluator;
using Kind = ValueType::Kind;

namespace tessark::om::evaluator {

/// The interned types, and the private context that prints them.
struct ValueTypeTable {
  // Identifies an interned type: equal keys mean the same `ValueType` object. `element` is
  // compared by address, which works because element types come from this table as well. During a
  // lookup `text` may view a buffer of the caller.
  struct Key {
    Kind kind;
    bool isSigned, isUnsigned;
    unsigned width;
    const ValueType *element;
    llvm::StringRef text;
  };
  // The empty and tombstone keys differ from stored keys by their `element` sentinels alone, so
  // `isEqual` has to compare `element`.
  struct KeyInfo {
    static Key getEmptyKey() {
      return {Kind::Other,
              false,
              false,
              0,
              llvm::DenseMapInfo<const ValueType *>::getEmptyKey(),
              ""};
    }
    static Key getTombstoneKey() {
      return {Kind::Other,
              false,
              false,
              0,
              llvm::DenseMapInfo<const ValueType *>::getTombstoneKey(),
              ""};
    }
    static unsigned getHashValue(const Key &key) {
      return llvm::hash_combine(key.kind, key.isSigned, key.isUnsigned,
                                key.width, key.element, key.text);
    }
    static bool isEqual(const Key &a, const Key &b) {
      return a.kind == b.kind && a.element == b.element &&
             a.isSigned == b.isSigned && a.isUnsigned == b.isUnsigned &&
             a.width == b.width && a.text == b.text;
    }
  };

  /// The fixed types, by kind; the frozen paths after them.
  enum : unsigned { kFrozenBasePath = unsigned(Kind::Other) + 1, kFrozenPath };
  // Indexed by kind, with one extra slot for each frozen path type because frozen and plain paths
  // share a kind. Kinds that need a width, an element or a name live in `types` instead.
  ValueType fixed[kFrozenPath + 1];

  // Guards `types` and the `refs` of the types in it, those of list elements included. A count
  // that reaches zero and the erasure of its entry happen under one lock.
  std::mutex mutex;
  llvm::DenseMap<Key, ValueType *, KeyInfo> types;

  /// Printing: the context is made anew after `kPrintsPerContext` types, so
  /// that the types it keeps stay bounded.
  static constexpr unsigned kPrintsPerContext = 4096;
  // Guards the printing state below and the names that `printName` writes. It is separate from
  // `mutex`, so a slow print does not hold up interning or releasing.
  std::mutex printMutex;
  std::unique_ptr<MLIRContext> context;
  std::unique_ptr<AsmState> printState;
  unsigned printed = 0;

  // Sets up the types without parameters. They are immortal, so `retain` and `release` return
  // before they touch the lock or a count.
  ValueTypeTable() {
    for (Kind kind : {Kind::OMInteger, Kind::Bool, Kind::String, Kind::BasePath,
                      Kind::Path, Kind::Reference, Kind::SymbolRef, Kind::Any})
      fixed[unsigned(kind)].kind = kind;
    fixed[unsigned(Kind::Bool)].width = 1;
    fixed[kFrozenBasePath].kind = Kind::BasePath;
    fixed[kFrozenPath].kind = Kind::Path;
    fixed[kFrozenBasePath].frozen = fixed[kFrozenPath].frozen = true;
    for (ValueType &type : fixed)
      type.immortal = true;
  }

  static Key keyOf(const ValueType &type) {
    return {type.kind,  type.isSignedInt, type.isUnsignedInt,
            type.width, type.element,     type.text};
  }

  /// The type of `key`, made by `init` if new; `name`, when given, is its
  /// printed name.
  ValueTypeRef intern(const Key &key, std::string *name = nullptr) {
    // Held from the lookup until the count is raised; otherwise a `release` on another thread
    // could delete the type just found.
    std::lock_guard<std::mutex> lock(mutex);
    auto [it, inserted] = types.try_emplace(key, nullptr);
    if (!inserted) {
      // The count is raised by hand and then adopted by the reference, since `ValueType::retain`
      // would lock the same mutex again.
      ++it->second->refs;
      return ValueTypeRef(it->second, ValueTypeRef::Adopt());
    }
    auto *type = new ValueType();
    type->kind = key.kind;
    type->isSignedInt = key.isSigned;
    type->isUnsignedInt = key.isUnsigned;
    type->width = key.width;
    type->element = key.element;
    // A list keeps one count on its element, which `release` gives back when the list dies.
    if (key.element && !key.element->immortal)
      ++key.element->refs;
    // Copied before `name` is moved from: for a type of kind Other, `get` passes one string both
    // as the key's text and as the name.
    type->text = key.text.str();
    type->refs = 1;
    if (name) {
      // A relaxed store is enough here, because no other thread can find the type until the mutex
      // is unlocked.
      type->name = std::move(*name);
      type->named.store(true, std::memory_order_relaxed);
    }
    // The key refers to the type's own copy of the text, which hashes and
    // compares the same.
    const_cast<Key &>(it->first).text = type->text;
    it->second = type;
    return ValueTypeRef(type, ValueTypeRef::Adopt());
  }

  /// `type` in the private context.
  Type build(const ValueType &type) {
    MLIRContext *ctx = context.get();
    switch (type.getKind()) {
    case Kind::OMInteger:
      return OMIntegerType::get(ctx);
    case Kind::Integer:
    case Kind::Bool:
      return IntegerType::get(ctx, type.getWidth(),
                              type.isSigned()     ? IntegerType::Signed
                              : type.isUnsigned() ? IntegerType::Unsigned
                                                  : IntegerType::Signless);
    case Kind::String:
      return StringType::get(ctx);
    case Kind::List: {
      // Recurses once per level of nesting; an element that cannot be built makes the whole list a
      // null type.
      Type element = build(*type.getElement());
      return element ? ListType::get(element) : Type();
    }
    case Kind::BasePath:
      return type.isFrozen() ? Type(FrozenBasePathType::get(ctx))
                             : Type(BasePathType::get(ctx));
    case Kind::Path:
      return type.isFrozen() ? Type(FrozenPathType::get(ctx))
                             : Type(PathType::get(ctx));
    case Kind::Reference:
      return ReferenceType::get(ctx);
    case Kind::SymbolRef:
      return SymbolRefType::get(ctx);
    case Kind::Object:
      return ClassType::get(ctx,
                            FlatSymbolRefAttr::get(ctx, type.getClassName()));
    case Kind::Any:
      return AnyType::get(ctx);
    case Kind::Other:
      // Such a type is known by its text alone, so it is parsed again; the result is null if the
      // text does not parse in this context.
      return parseType(type.text, ctx);
    }
    return Type();
  }
};

} // namespace tessark::om::evaluator

// The table is built on first use, and the language makes that happen once even when threads race
// for it.
static ValueTypeTable &table() {
  // Never destroyed: values may outlive static destruction.
  static ValueTypeTable *table = new ValueTypeTable();
  return *table;
}

// The caller must already have a reference or otherwise keep the type alive, because a type whose
// count has reached zero is deleted at once.
void ValueType::retain(const ValueType *type) {
  if (type->immortal)
    return;
  ValueTypeTable &t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  ++type->refs;
}

void ValueType::release(const ValueType *type) {
  if (type->immortal)
    return;
  ValueTypeTable &t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  // A list releases its element, without recursion.
  while (type && !type->immortal && --type->refs == 0) {
    // Erased before the delete, since both the key in the table and the one made here view the
    // text of the type. With the last reference to a list of lists of i8 gone, the loop frees the
    // outer list, then drops one count of the inner list, then one of i8.
    t.types.erase(ValueTypeTable::keyOf(*type));
    const ValueType *element = type->element;
    delete type;
    type = element;
  }
}

// Fills in `name` on first demand. Printing goes through the private context, so no context of a
// caller is needed or locked.
void ValueType::printName() const {
  ValueTypeTable &t = table();
  std::lock_guard<std::mutex> lock(t.printMutex);
  // Checked again under the lock, as another thread may have printed the name while this one
  // waited.
  if (named.load(std::memory_order_relaxed))
    return;
  // The old print state refers to the old context, so it goes first. The first 4096 types share
  // one context and the next one starts a new one.
  if (!t.context || t.printed == ValueTypeTable::kPrintsPerContext) {
    t.printState.reset();
    t.context = std::make_unique<MLIRContext>(MLIRContext::Threading::DISABLED);
    t.context->allowUnregisteredDialects();
    t.context->loadDialect<OMDialect>();
    t.printState = std::make_unique<AsmState>(t.context.get());
    t.printed = 0;
  }
  ++t.printed;
  // A type that cannot be built leaves the name empty, yet it is still marked as named and is not
  // tried again.
  if (Type type = t.build(*this)) {
    llvm::raw_string_ostream os(name);
    type.print(os, *t.printState);
  }
  // Stored last and with release order, so that a reader who loads the flag with acquire order and
  // finds it set also sees the complete name.
  named.store(true, std::memory_order_release);
}

const ValueType *ValueType::getOMInteger() {
  return &table().fixed[unsigned(Kind::OMInteger)];
}
const ValueType *ValueType::getString() {
  return &table().fixed[unsigned(Kind::String)];
}
const ValueType *ValueType::getBool() {
  return &table().fixed[unsigned(Kind::Bool)];
}
const ValueType *ValueType::getBasePath(bool frozen) {
  return &table().fixed[frozen ? ValueTypeTable::kFrozenBasePath
                               : unsigned(Kind::BasePath)];
}
const ValueType *ValueType::getPath(bool frozen) {
  return &table().fixed[frozen ? ValueTypeTable::kFrozenPath
                               : unsigned(Kind::Path)];
}
const ValueType *ValueType::getReference() {
  return &table().fixed[unsigned(Kind::Reference)];
}
const ValueType *ValueType::getSymbolRef() {
  return &table().fixed[unsigned(Kind::SymbolRef)];
}
const ValueType *ValueType::getAny() {
  return &table().fixed[unsigned(Kind::Any)];
}

ValueTypeRef ValueType::getInteger(unsigned width, bool isSigned,
                                   bool isUnsigned) {
  // A signless i1 is the fixed Bool type, so the two spellings give one pointer. A signed or
  // unsigned integer of width 1 is still interned as an Integer.
  if (width == 1 && !isSigned && !isUnsigned)
    return ValueTypeRef(getBool());
  return table().intern(
      {Kind::Integer, isSigned, isUnsigned, width, nullptr, llvm::StringRef()});
}

/// Whether `type` is or holds a type that only MLIR can print.
static bool holdsOther(const ValueType *type) {
  while (type->getKind() == Kind::List)
    type = type->getElement();
  return type->getKind() == Kind::Other;
}

// Only for elements that `build` can make from their fields; `get` interns the other lists itself,
// together with their printed name.
ValueTypeRef ValueType::getList(const ValueType *element) {
  assert(!holdsOther(element) && "a list of another dialect's type");
  return table().intern(
      {Kind::List, false, false, 0, element, llvm::StringRef()});
}

// `className` need not outlive the call, as a new type copies it.
ValueTypeRef ValueType::getObject(llvm::StringRef className) {
  return table().intern({Kind::Object, false, false, 0, nullptr, className});
}

static std::string print(Type type) {
  std::string text;
  llvm::raw_string_ostream os(text);
  type.print(os);
  return text;
}

// Maps an MLIR type to its interned counterpart, which does not refer to the MLIR context of
// `type`.
ValueTypeRef ValueType::get(Type type) {
  if (isa<OMIntegerType>(type))
    return ValueTypeRef(getOMInteger());
  if (auto integer = dyn_cast<IntegerType>(type))
    return getInteger(integer.getWidth(), integer.isSigned(),
                      integer.isUnsigned());
  if (isa<StringType>(type))
    return ValueTypeRef(getString());
  if (auto list = dyn_cast<ListType>(type)) {
    // This reference keeps the element alive until the list has taken its own count in `intern`.
    ValueTypeRef element = get(list.getElementType());
    if (!holdsOther(element.get()))
      return getList(element.get());
    // Printed while the original type is at hand, since an element of another dialect may not be
    // buildable in the private context.
    std::string name = print(type);
    return table().intern(
        {Kind::List, false, false, 0, element.get(), llvm::StringRef()}, &name);
  }
  if (auto cls = dyn_cast<ClassType>(type))
    return getObject(cls.getClassName().getValue());
  if (isa<BasePathType, FrozenBasePathType>(type))
    return ValueTypeRef(getBasePath(isa<FrozenBasePathType>(type)));
  if (isa<PathType, FrozenPathType>(type))
    return ValueTypeRef(getPath(isa<FrozenPathType>(type)));
  if (isa<ReferenceType>(type))
    return ValueTypeRef(getReference());
  if (isa<SymbolRefType>(type))
    return ValueTypeRef(getSymbolRef());
  if (isa<AnyType>(type))
    return ValueTypeRef(getAny());
  // The printed text is the identity of the type, so two types of other dialects that print alike
  // are one type here.
  std::string name = print(type);
  return table().intern({Kind::Other, false, false, 0, nullptr, name}, &name);
}

// Returns a plain pointer that stays valid as long as the holder, or this cache when it has no
// holder, keeps the reference stored below.
const ValueType *ValueTypeCache::lookup(Type type) {
  ValueTypeRef ref = ValueType::get(type);
  const ValueType *result = ref.get();
  if (result->immortal)
    return result;
  if (holder)
    holder->adoptType(std::move(ref));
  else
    held.push_back(std::move(ref));
  return result;
}

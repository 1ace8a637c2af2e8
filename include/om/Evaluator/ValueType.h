//===- ValueType.h - The type of evaluated values ---------------*- C++ -*-===//
//
// The one type model of evaluated values and of formal parameters: a small,
// immutable copy of the MLIR type that holds no MLIR handle, so that it stays
// valid after the module and its context are gone.
//
// Types are interned in one process-wide table: two values have the same type
// exactly when they point to the same `ValueType`, whichever owner or thread
// made them. A type lives while a `ValueTypeRef` holds it; a `ValueOwner`
// holds the types of the values it owns, so a value's type lives as long as
// the value. The types every program has (`!om.integer`, `!om.string`, `i1`,
// the paths, `!om.ref`, `!om.sym_ref`, `!om.any`) are never freed.
//
// The printed name is made by MLIR's printer. A type made from an MLIR type
// that no context-free copy can stand for (one of another dialect, or a list
// of one) is printed when it is made; the others are printed on first use, in
// a context private to the table.
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_OM_EVALUATOR_VALUETYPE_H
#define TESSARK_OM_EVALUATOR_VALUETYPE_H

#include "mlir/IR/Types.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Support/raw_ostream.h"
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tessark::om::evaluator {

class ValueOwner;
class ValueTypeRef;

/// The type of a value or of a formal parameter.
class ValueType {
public:
  enum class Kind : uint8_t {
    OMInteger,
    /// A builtin integer other than `i1`.
    Integer,
    /// `i1`.
    Bool,
    String,
    List,
    BasePath,
    Path,
    Reference,
    SymbolRef,
    Object,
    Any,
    /// A type of another dialect, which no value of the evaluator has.
    Other,
  };

  Kind getKind() const { return kind; }
  /// Integer and Bool: the width, and whether it is `siN` or `uiN` (else
  /// `iN`).
  unsigned getWidth() const { return width; }
  bool isSigned() const { return isSignedInt; }
  bool isUnsigned() const { return isUnsignedInt; }
  /// BasePath and Path: whether frozen.
  bool isFrozen() const { return frozen; }
  /// List: the element type.
  const ValueType *getElement() const { return element; }
  /// Object: the name of the class.
  llvm::StringRef getClassName() const {
    return kind == Kind::Object ? llvm::StringRef(text) : llvm::StringRef();
  }
  /// The type as MLIR prints it, such as `!om.list<si8>`.
  llvm::StringRef getName() const {
    if (!named.load(std::memory_order_acquire))
      printName();
    return name;
  }

  /// The type of values of `type`; one of another dialect is `Other`.
  static ValueTypeRef get(mlir::Type type);
  /// The types every program has.
  static const ValueType *getOMInteger();
  static const ValueType *getString();
  static const ValueType *getBool();
  static const ValueType *getBasePath(bool frozen);
  static const ValueType *getPath(bool frozen);
  static const ValueType *getReference();
  static const ValueType *getSymbolRef();
  static const ValueType *getAny();
  /// A builtin integer; `i1` is `getBool()`.
  static ValueTypeRef getInteger(unsigned width, bool isSigned,
                                 bool isUnsigned);
  /// `!om.list<element>`; `element` must not contain an `Other` type.
  static ValueTypeRef getList(const ValueType *element);
  /// `!om.class.type<@className>`.
  static ValueTypeRef getObject(llvm::StringRef className);

  ValueType(const ValueType &) = delete;
  ValueType &operator=(const ValueType &) = delete;

private:
  friend class ValueTypeRef;
  friend class ValueOwner;
  friend class ValueTypeCache;
  friend struct ValueTypeTable;
  ValueType() = default;
  ~ValueType() = default;
  void printName() const;
  static void retain(const ValueType *type);
  static void release(const ValueType *type);

  Kind kind = Kind::Other;
  bool isSignedInt = false, isUnsignedInt = false, frozen = false;
  /// Never freed.
  bool immortal = false;
  unsigned width = 0;
  /// Held by this type.
  const ValueType *element = nullptr;
  /// Object: the class name; Other: the printed name.
  std::string text;
  /// References, counted under the table's lock.
  mutable uint64_t refs = 0;
  /// The owner that holds this type last (`ValueOwner::holdType`).
  mutable std::atomic<uint64_t> lastHolder{0};
  mutable std::atomic<bool> named{false};
  mutable std::string name;
};

inline llvm::raw_ostream &operator<<(llvm::raw_ostream &os,
                                     const ValueType &type) {
  return os << type.getName();
}

/// Keeps a `ValueType` alive.
class ValueTypeRef {
public:
  ValueTypeRef() = default;
  /// Another reference to `type`, which must be alive.
  explicit ValueTypeRef(const ValueType *type) : type(type) {
    if (type)
      ValueType::retain(type);
  }
  ValueTypeRef(const ValueTypeRef &other) : ValueTypeRef(other.type) {}
  ValueTypeRef(ValueTypeRef &&other) : type(other.type) {
    other.type = nullptr;
  }
  ValueTypeRef &operator=(ValueTypeRef other) {
    std::swap(type, other.type);
    return *this;
  }
  ~ValueTypeRef() {
    if (type)
      ValueType::release(type);
  }

  const ValueType *get() const { return type; }
  const ValueType *operator->() const { return type; }
  const ValueType &operator*() const { return *type; }
  explicit operator bool() const { return type; }

private:
  friend class ValueType;
  friend class ValueOwner;
  friend struct ValueTypeTable;
  /// The type, whose reference the caller takes over.
  const ValueType *take() { return std::exchange(type, nullptr); }
  /// Adopts a reference already counted.
  struct Adopt {};
  ValueTypeRef(const ValueType *type, Adopt) : type(type) {}
  const ValueType *type = nullptr;
};

/// The value types of MLIR types, looked up once per distinct type and held
/// while the cache lives, or, for a cache made for an owner, as long as that
/// owner, which must outlive the cache. Not thread-safe: one per walk or
/// evaluation. The MLIR types are only compared, so a cache may outlive their
/// context but must not then be asked again.
class ValueTypeCache {
public:
  ValueTypeCache() = default;
  explicit ValueTypeCache(ValueOwner &holder) : holder(&holder) {}

  const ValueType *get(mlir::Type type) {
    auto [it, inserted] = types.try_emplace(type, nullptr);
    if (inserted)
      it->second = lookup(type);
    return it->second;
  }

private:
  const ValueType *lookup(mlir::Type type);
  llvm::DenseMap<mlir::Type, const ValueType *> types;
  std::vector<ValueTypeRef> held;
  ValueOwner *holder = nullptr;
};

} // namespace tessark::om::evaluator

#endif // TESSARK_OM_EVALUATOR_VALUETYPE_H

//===- Values.h - Evaluated values ------------------------------*- C++ -*-===//
//
// Value model. Every evaluated value is a node derived from `ValueNode`:
//
//   UnknownValue     a value whose content is not known (`om.unknown`, or any
//                    operation with an unknown operand)
//   IntegerValue     an `!om.integer` of any width, or a builtin integer
//                    (`i1` is a boolean, `i8`, `si32`, `ui64`, ...), held as
//                    an APSInt
//   StringValue      an `!om.string`
//   ListValue        an `!om.list<T>`; its elements may be unknown
//   ObjectValue      an object of a class: the class description and one
//                    value per field, in declared field order
//   BasePathValue    an `!om.basepath` or `!om.frozenbasepath`: instance
//                    steps
//   PathValue        an `!om.path` or `!om.frozenpath`: target kind (none for
//                    the empty path), instance steps, module, target and
//                    field
//   ReferenceValue   an `!om.ref`: an inner symbol `name` of module `module`
//   SymbolRefValue   an `!om.sym_ref`: a symbol name
//
// Each value carries its `ValueType` (ValueType.h), which its owner holds.
// Values hold no MLIR handles: strings are copied, integers are APSInts and
// paths keep both their parts and the path string the dialect's printers
// render. They stay usable after the module and its context are gone.
//
// Ownership. All the values of one evaluation live in one `ValueOwner`, which
// frees them together, so cyclic object graphs (two objects that reference
// each other) need no care. Results are handed out as `std::shared_ptr`s that
// share the owner's control block: holding any of them keeps the whole graph
// alive. Values are immutable once the evaluation that built them returns.
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_OM_EVALUATOR_VALUES_H
#define TESSARK_OM_EVALUATOR_VALUES_H

#include "om/Evaluator/ValueType.h"
#include "om/OMAttributes.h"
#include "llvm/ADT/APSInt.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Support/Error.h"
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessark::om::evaluator {

class ValueOwner;

namespace detail {
// What values build on first use, private to the library (ValueParts.h).
struct FlatText;
struct FlatElements;
class PathSteps;
class ValueSharing;
} // namespace detail

//===----------------------------------------------------------------------===//
// Values
//===----------------------------------------------------------------------===//

/// The base of all evaluated values.
class ValueNode {
public:
  enum class Kind : uint8_t {
    Unknown,
    Integer,
    String,
    List,
    Object,
    BasePath,
    Path,
    Reference,
    SymbolRef,
  };

  Kind getKind() const { return kind; }
  const ValueType *getType() const { return type; }
  bool isUnknown() const { return kind == Kind::Unknown; }

  ValueNode(const ValueNode &) = delete;
  ValueNode &operator=(const ValueNode &) = delete;

protected:
  ValueNode(Kind kind, const ValueType *type) : kind(kind), type(type) {}
  ~ValueNode() = default;

private:
  Kind kind;

protected:
  /// Small fields of a subclass, kept where the base would pad.
  bool nodeFlag = false;
  uint32_t nodeBits = 0;

private:
  /// Held by the owner.
  const ValueType *type;
};

/// A value whose content is not known.
class UnknownValue : public ValueNode {
public:
  explicit UnknownValue(const ValueType *type)
      : ValueNode(Kind::Unknown, type) {}
  static bool classof(const ValueNode *value) {
    return value->getKind() == Kind::Unknown;
  }
};

/// An `!om.integer` of any width or a builtin integer. A value of up to 128
/// bits is held in the value itself, a wider one in the owner's arena.
class IntegerValue : public ValueNode {
public:
  /// The value, made on each call; without allocation up to 64 bits.
  llvm::APSInt getValue() const;
  unsigned getBitWidth() const { return nodeBits; }
  /// Whether the value is unsigned, as `getValue().isUnsigned()`.
  bool isUnsigned() const { return nodeFlag; }
  /// The bits, least significant word first, those above the width zero:
  /// one word per 64 bits, at least one.
  llvm::ArrayRef<uint64_t> getWords() const {
    return llvm::ArrayRef<uint64_t>(
        nodeBits <= kInlineBits ? inlineWords : wideWords, getNumWords());
  }
  /// Whether the value is negative, as `getValue().isNegative()`.
  bool isNegative() const {
    return !nodeFlag && nodeBits != 0 &&
           (getWords()[(nodeBits - 1) / 64] >> ((nodeBits - 1) % 64)) & 1;
  }
  /// Whether this is an `!om.integer` rather than a builtin integer, as its
  /// type says.
  bool isOMInteger() const {
    return getType()->getKind() == ValueType::Kind::OMInteger;
  }
  /// Whether this is an `i1`, a boolean.
  bool isBool() const { return getType()->getKind() == ValueType::Kind::Bool; }
  bool getBool() const { return isBool() && inlineWords[0] != 0; }
  /// The value in decimal, exact at any width.
  std::string toString() const;

  static bool classof(const ValueNode *value) {
    return value->getKind() == Kind::Integer;
  }

  /// The widest value held in the value itself.
  static constexpr unsigned kInlineBits = 128;

private:
  friend class ValueOwner;
  /// `words` as `getWords()` returns them; those of a value wider than
  /// `kInlineBits` must stay alive.
  IntegerValue(const ValueType *type, unsigned width, bool isUnsigned,
               const uint64_t *words)
      : ValueNode(Kind::Integer, type) {
    nodeBits = width;
    nodeFlag = isUnsigned;
    if (width <= kInlineBits) {
      inlineWords[0] = words[0];
      inlineWords[1] = width > 64 ? words[1] : 0;
    } else {
      wideWords = words;
    }
  }
  size_t getNumWords() const {
    return nodeBits <= 64 ? 1 : (size_t(nodeBits) + 63) / 64;
  }

  union {
    uint64_t inlineWords[2];
    const uint64_t *wideWords;
  };
};

/// An `!om.string`.
class StringValue : public ValueNode {
public:
  /// The text; a concatenation is flattened on first use.
  llvm::StringRef getValue() const;
  /// The length of the text in bytes, known without flattening.
  uint64_t getSize() const { return size; }
  /// The strings it concatenates; none for a string that holds its text.
  llvm::ArrayRef<const StringValue *> getParts() const { return parts; }
  static bool classof(const ValueNode *value) {
    return value->getKind() == Kind::String;
  }

private:
  friend class ValueOwner;
  /// The text `value`, saved in the owner.
  StringValue(const ValueType *type, llvm::StringRef value)
      : ValueNode(Kind::String, type), value(value), size(value.size()) {}
  /// The concatenation of `parts` (saved in the owner), which it shares
  /// rather than copies.
  StringValue(const ValueType *type, llvm::ArrayRef<const StringValue *> parts,
              uint64_t size, detail::FlatText *flat)
      : ValueNode(Kind::String, type), parts(parts), size(size), flat(flat) {}

  llvm::StringRef value;
  llvm::ArrayRef<const StringValue *> parts;
  uint64_t size;
  /// The text of a concatenation, once flattened.
  detail::FlatText *flat = nullptr;
};

/// An `!om.list<T>`: its elements, or the lists it concatenates, which it
/// shares rather than copies.
class ListValue : public ValueNode {
public:
  /// The elements; a concatenation is flattened on first use. Walk a list
  /// that may be large with a `ListCursor` instead.
  llvm::ArrayRef<ValueNode *> getElements() const;
  /// The number of elements, known without flattening.
  uint64_t getSize() const { return size; }
  /// Whether the list concatenates `getParts()` rather than holding its
  /// elements.
  bool isConcat() const { return !parts.empty(); }
  llvm::ArrayRef<const ListValue *> getParts() const { return parts; }
  /// The elements held directly (none for a concatenation).
  llvm::ArrayRef<ValueNode *> getOwnElements() const { return elements; }

  static bool classof(const ValueNode *value) {
    return value->getKind() == Kind::List;
  }

private:
  friend class ValueOwner;
  /// The elements or parts are saved in the owner.
  ListValue(const ValueType *type, llvm::ArrayRef<ValueNode *> elements)
      : ValueNode(Kind::List, type), elements(elements), size(elements.size()) {
  }
  ListValue(const ValueType *type, llvm::ArrayRef<const ListValue *> parts,
            uint64_t size, detail::FlatElements *flat)
      : ValueNode(Kind::List, type), parts(parts), size(size), flat(flat) {}

  llvm::ArrayRef<ValueNode *> elements;
  llvm::ArrayRef<const ListValue *> parts;
  uint64_t size;
  /// The elements of a concatenation, once flattened.
  detail::FlatElements *flat = nullptr;
};

/// Visits the elements of a list in order without flattening it.
class ListCursor {
public:
  explicit ListCursor(const ListValue &list) { stack.push_back({&list, 0}); }
  /// The next element, or null after the last.
  const ValueNode *next();

private:
  llvm::SmallVector<std::pair<const ListValue *, size_t>, 2> stack;
};

/// A name and a type.
struct NamedType {
  std::string name;
  /// Null for a field the class gives no type.
  const ValueType *type;

  /// The type as MLIR prints it; empty without a type.
  llvm::StringRef getTypeName() const {
    return type ? type->getName() : llvm::StringRef();
  }
};

/// The header of a class: name, formal parameters and fields in order.
struct ClassDescription {
  std::string name;
  std::vector<NamedType> params;
  std::vector<NamedType> fields;
  /// Whether it is an `om.class.extern`, which cannot be instantiated.
  bool isExtern = false;
  /// The type of its objects; `ValueOwner::saveClass` sets it when null.
  const ValueType *type = nullptr;
  /// Keeps the types alive for a description not saved in an owner.
  std::shared_ptr<const void> typeHolder;
};

/// Where an object comes from, kept when the evaluation is asked to
/// (`EvaluatorOptions::recordOrigins`) for pages that show it.
struct ObjectOrigin {
  /// The location of the operation that created the object, as diagnostics
  /// print it (`soc.mlir:41:11`); empty for the object a caller instantiated
  /// and for an operation without a file location.
  llvm::StringRef location;
  /// The actual parameters, one per formal parameter of the class; none for
  /// an `om.elaborated_object`.
  llvm::ArrayRef<const ValueNode *> actuals;
};

/// An object: its class and one value per field, in declared field order.
class ObjectValue : public ValueNode {
public:
  explicit ObjectValue(const ClassDescription *cls)
      : ValueNode(Kind::Object, cls->type), cls(cls),
        fields(cls->fields.size()) {}

  const ClassDescription &getClass() const { return *cls; }
  llvm::StringRef getClassName() const { return cls->name; }
  size_t getNumFields() const { return fields.size(); }
  llvm::StringRef getFieldName(size_t i) const { return cls->fields[i].name; }
  /// The field values; an entry is null only while the evaluation runs.
  llvm::ArrayRef<ValueNode *> getFields() const { return fields; }
  /// The value of field `name`, or null when the class has no such field.
  ValueNode *getField(llvm::StringRef name) const;

  void setField(size_t i, ValueNode *value) { fields[i] = value; }

  /// Where the object comes from; null unless it was recorded.
  const ObjectOrigin *getOrigin() const { return origin; }
  void setOrigin(const ObjectOrigin *newOrigin) { origin = newOrigin; }

  static bool classof(const ValueNode *value) {
    return value->getKind() == Kind::Object;
  }

private:
  const ClassDescription *cls;
  std::vector<ValueNode *> fields;
  const ObjectOrigin *origin = nullptr;
};

/// One instance step of a path: the instance `instance` of module `module`.
struct PathStep {
  std::string module;
  std::string instance;
};

/// An `!om.basepath` (symbolic) or `!om.frozenbasepath` (frozen).
class BasePathValue : public ValueNode {
public:
  bool isFrozen() const { return frozen; }
  /// The instance steps; those of a base path it extends are copied on first
  /// use.
  llvm::ArrayRef<PathStep> getSteps() const;
  /// The base path string, such as `Top/core:Core/alu`; built on first use.
  llvm::StringRef getText() const;
  /// The length of the base path string, known without building it.
  uint64_t getTextSize() const;

  static bool classof(const ValueNode *value) {
    return value->getKind() == Kind::BasePath;
  }

private:
  friend class detail::PathSteps;
  friend class detail::ValueSharing;
  BasePathValue(const ValueType *type, bool frozen, detail::PathSteps *steps)
      : ValueNode(Kind::BasePath, type), frozen(frozen), steps(steps) {}

  bool frozen;
  /// The steps, shared with the base path this one extends.
  detail::PathSteps *steps;
};

/// An `!om.path` (symbolic) or `!om.frozenpath` (frozen).
class PathValue : public ValueNode {
public:
  bool isFrozen() const { return frozen; }
  /// The target kind; none for the empty path.
  std::optional<TargetKind> getTargetKind() const { return targetKind; }
  bool isEmpty() const { return !targetKind; }
  llvm::ArrayRef<PathStep> getSteps() const;
  /// The module holding the target.
  llvm::StringRef getModule() const { return module; }
  /// The target inside the module, possibly empty.
  llvm::StringRef getRef() const { return ref; }
  /// The field selectors below the target, possibly empty.
  llvm::StringRef getFieldSelectors() const { return field; }
  /// The path string, such as `Top/core:Core/alu:ALU>regs[3].valid`; built
  /// on first use.
  llvm::StringRef getText() const;
  /// The length of the path string, known without building it.
  uint64_t getTextSize() const;

  static bool classof(const ValueNode *value) {
    return value->getKind() == Kind::Path;
  }

private:
  friend class detail::ValueSharing;
  /// `module`, `ref` and `field` are saved in the owner.
  PathValue(const ValueType *type, bool frozen,
            std::optional<TargetKind> targetKind, detail::PathSteps *steps,
            llvm::StringRef module, llvm::StringRef ref, llvm::StringRef field)
      : ValueNode(Kind::Path, type), frozen(frozen), targetKind(targetKind),
        steps(steps), module(module), ref(ref), field(field) {}

  bool frozen;
  std::optional<TargetKind> targetKind;
  detail::PathSteps *steps;
  llvm::StringRef module, ref, field;
};

/// An `!om.ref`: the inner symbol `name` of module `module`.
class ReferenceValue : public ValueNode {
public:
  ReferenceValue(const ValueType *type, std::string module, std::string name)
      : ValueNode(Kind::Reference, type), module(std::move(module)),
        name(std::move(name)) {}
  llvm::StringRef getModule() const { return module; }
  llvm::StringRef getName() const { return name; }
  static bool classof(const ValueNode *value) {
    return value->getKind() == Kind::Reference;
  }

private:
  std::string module, name;
};

/// An `!om.sym_ref`: a symbol name.
class SymbolRefValue : public ValueNode {
public:
  SymbolRefValue(const ValueType *type, std::string name)
      : ValueNode(Kind::SymbolRef, type), name(std::move(name)) {}
  llvm::StringRef getName() const { return name; }
  static bool classof(const ValueNode *value) {
    return value->getKind() == Kind::SymbolRef;
  }

private:
  std::string name;
};

//===----------------------------------------------------------------------===//
// ValueOwner
//===----------------------------------------------------------------------===//

/// Owns the values of one evaluation (or of values built by a client) and
/// frees them together. Create it with `ValueOwner::create()`.
class ValueOwner : public std::enable_shared_from_this<ValueOwner> {
public:
  static std::shared_ptr<ValueOwner> create();
  ~ValueOwner();
  ValueOwner(const ValueOwner &) = delete;
  ValueOwner &operator=(const ValueOwner &) = delete;

  /// A shared pointer to `value`, which this owner must own, that keeps the
  /// owner alive.
  template <typename T> std::shared_ptr<T> share(T *value) {
    return std::shared_ptr<T>(shared_from_this(), value);
  }

  /// Keeps `other` (a value of another owner, say an actual parameter) alive
  /// as long as this owner.
  void retain(std::shared_ptr<const void> other) {
    retained.push_back(std::move(other));
  }

  /// Keeps `type`, which must be alive, as long as this owner; the
  /// `create` functions do so for the types they are given.
  const ValueType *holdType(const ValueType *type) {
    if (!type->immortal &&
        type->lastHolder.load(std::memory_order_relaxed) != id)
      holdTypeSlow(type);
    return type;
  }

  UnknownValue *createUnknown(const ValueType *type);
  /// An `!om.integer`.
  IntegerValue *createOMInteger(const llvm::APSInt &value);
  /// An `!om.integer` of `width` bits, at most `IntegerValue::kInlineBits`,
  /// whose bits are the low ones of `low` and `high`.
  IntegerValue *createOMInteger(unsigned width, bool isUnsigned, uint64_t low,
                                uint64_t high);
  /// A builtin integer of type `type` (`i8`, `si16`, `ui32`, ...), whose
  /// width `value` must have.
  IntegerValue *createBuiltinInteger(const ValueType *type,
                                     const llvm::APSInt &value);
  /// An `i1`.
  IntegerValue *createBool(bool value);
  StringValue *createString(llvm::StringRef value);
  /// The concatenation of `parts`, sharing them; `size` is its length.
  StringValue *createStringConcat(llvm::ArrayRef<const StringValue *> parts,
                                  uint64_t size);
  /// A list of the list type `type`.
  ListValue *createList(const ValueType *type,
                        llvm::ArrayRef<ValueNode *> elements);
  /// The concatenation of `parts`, lists of the list type `type`, sharing
  /// them rather than copying their elements.
  ListValue *createConcatenation(const ValueType *type,
                                 llvm::ArrayRef<const ListValue *> parts);
  /// An object of `cls` (saved in this owner with `saveClass`) whose fields
  /// are all null until set.
  ObjectValue *createObject(const ClassDescription *cls);
  /// A base path; its text is rendered by the dialect's path printer.
  BasePathValue *createBasePath(bool frozen, std::vector<PathStep> steps);
  /// A path; its text is rendered by the dialect's path printer.
  PathValue *createPath(bool frozen, std::optional<TargetKind> targetKind,
                        std::vector<PathStep> steps, llvm::StringRef module,
                        llvm::StringRef ref, llvm::StringRef field);
  /// The empty path.
  PathValue *createEmptyPath(bool frozen);
  ReferenceValue *createReference(llvm::StringRef module, llvm::StringRef name);
  SymbolRefValue *createSymbolRef(llvm::StringRef name);

  /// Copies a class description into this owner, which then holds its
  /// types.
  const ClassDescription *saveClass(ClassDescription cls);
  /// Copies a string into this owner, once per distinct string.
  llvm::StringRef save(llvm::StringRef string);
  /// An origin with `location` (saved in this owner) and a copy of
  /// `actuals`.
  const ObjectOrigin *createOrigin(llvm::StringRef location,
                                   llvm::ArrayRef<const ValueNode *> actuals);

private:
  friend class detail::ValueSharing;
  ValueOwner();
  void holdTypeSlow(const ValueType *type);
  /// Holds the type of `ref` with the reference `ref` counts.
  friend class ValueTypeCache;
  void adoptType(ValueTypeRef ref);
  /// Copies of `text` and of `items` in this owner's arena, which frees them
  /// without destructors.
  llvm::StringRef copy(llvm::StringRef text);
  template <typename T> llvm::ArrayRef<T> copy(llvm::ArrayRef<T> items) {
    if (items.empty())
      return {};
    T *data = static_cast<T *>(allocate(items.size() * sizeof(T), alignof(T)));
    std::uninitialized_copy(items.begin(), items.end(), data);
    return llvm::ArrayRef<T>(data, items.size());
  }
  void *allocate(size_t bytes, size_t alignment);
  struct Storage;
  std::unique_ptr<Storage> storage;
  /// Unique among all owners, for `holdType`.
  uint64_t id;
  std::vector<std::shared_ptr<const void>> retained;
};

/// Follows `path`, field names (or list indices) separated by `.`, from
/// `root`. An empty path gives `root`.
llvm::Expected<const ValueNode *> lookupPath(const ValueNode &root,
                                             llvm::StringRef path);

} // namespace tessark::om::evaluator

#endif // TESSARK_OM_EVALUATOR_VALUES_H

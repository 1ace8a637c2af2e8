//===- Evaluator.h - Object model evaluator ---------------------*- C++ -*-===//
//
// Elaborates the classes of a verified object model into objects and values.
//
// Value model. Every evaluated value is a node derived from `Value`:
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
// Each value carries its type as MLIR prints it (`!om.integer`, `i1`,
// `!om.list<!om.string>`, `!om.class.type<@CPU>`). Values hold no MLIR
// handles: strings are copied, integers are APSInts and paths keep both their
// parts and the path string the dialect's printers render. They stay usable
// after the module and its context are gone.
//
// Ownership. All the values of one evaluation live in one `ValueOwner`, which
// frees them together, so cyclic object graphs (two objects that reference
// each other) need no care. Results are handed out as `std::shared_ptr`s that
// share the owner's control block: holding any of them keeps the whole graph
// alive. Values are immutable once the evaluation that built them returns.
//
// Evaluation. `Evaluator::instantiate` binds the actual parameters to the
// formal parameters of a class and evaluates every operation of its body and,
// transitively, of the body of every object it creates. Class bodies are graph
// regions: values may be used before they are defined, and objects may
// reference each other in a cycle. A value that depends on itself without an
// object in between is an "evaluation cycle" error. The evaluation runs on an
// explicit work stack, so the depth of the object hierarchy does not consume
// machine stack; nested instantiations beyond `maxDepth` are an error. Sizes
// are checked before a value is built. Every failed `om.property_assert` is
// reported; the other errors end the evaluation at once. Errors are emitted
// as diagnostics through the module's context.
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_OM_EVALUATOR_H
#define TESSARK_OM_EVALUATOR_H

#include "mlir/IR/BuiltinOps.h"
#include "om/OMAttributes.h"
#include "om/OMOpInterfaces.h"
#include "llvm/ADT/APSInt.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Support/Allocator.h"
#include "llvm/Support/Error.h"
#include "llvm/Support/StringSaver.h"
#include "llvm/Support/raw_ostream.h"
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessark::om::evaluator {

class ValueOwner;

//===----------------------------------------------------------------------===//
// Values
//===----------------------------------------------------------------------===//

/// The base of all evaluated values.
class Value {
public:
  enum class Kind {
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
  /// The type as MLIR prints it, such as `!om.integer` or `i1`.
  llvm::StringRef getType() const { return type; }
  bool isUnknown() const { return kind == Kind::Unknown; }

  Value(const Value &) = delete;
  Value &operator=(const Value &) = delete;

protected:
  Value(Kind kind, llvm::StringRef type) : kind(kind), type(type) {}
  ~Value() = default;

private:
  Kind kind;
  /// Saved in the owner.
  llvm::StringRef type;
};

/// A value whose content is not known.
class UnknownValue : public Value {
public:
  explicit UnknownValue(llvm::StringRef type) : Value(Kind::Unknown, type) {}
  static bool classof(const Value *value) {
    return value->getKind() == Kind::Unknown;
  }
};

/// An `!om.integer` of any width or a builtin integer.
class IntegerValue : public Value {
public:
  IntegerValue(llvm::StringRef type, llvm::APSInt value, bool omInteger)
      : Value(Kind::Integer, type), value(std::move(value)),
        omInteger(omInteger) {}

  const llvm::APSInt &getValue() const { return value; }
  /// Whether this is an `!om.integer` rather than a builtin integer.
  bool isOMInteger() const { return omInteger; }
  /// Whether this is an `i1`, a boolean.
  bool isBool() const { return !omInteger && getType() == "i1"; }
  bool getBool() const { return isBool() && value.getBoolValue(); }
  /// The value in decimal, exact at any width.
  std::string toString() const;

  static bool classof(const Value *value) {
    return value->getKind() == Kind::Integer;
  }

private:
  llvm::APSInt value;
  bool omInteger;
};

/// An `!om.string`.
class StringValue : public Value {
public:
  StringValue(llvm::StringRef type, std::string value)
      : Value(Kind::String, type), value(std::move(value)) {}
  llvm::StringRef getValue() const { return value; }
  static bool classof(const Value *value) {
    return value->getKind() == Kind::String;
  }

private:
  std::string value;
};

/// An `!om.list<T>`.
class ListValue : public Value {
public:
  ListValue(llvm::StringRef type, std::vector<Value *> elements)
      : Value(Kind::List, type), elements(std::move(elements)) {}
  llvm::ArrayRef<Value *> getElements() const { return elements; }
  static bool classof(const Value *value) {
    return value->getKind() == Kind::List;
  }

private:
  std::vector<Value *> elements;
};

/// A name and a type as MLIR prints it.
struct NamedType {
  std::string name;
  std::string type;
};

/// The header of a class: name, formal parameters and fields in order.
struct ClassDescription {
  std::string name;
  std::vector<NamedType> params;
  std::vector<NamedType> fields;
  /// Whether it is an `om.class.extern`, which cannot be instantiated.
  bool isExtern = false;
};

/// An object: its class and one value per field, in declared field order.
class ObjectValue : public Value {
public:
  ObjectValue(llvm::StringRef type, const ClassDescription *cls)
      : Value(Kind::Object, type), cls(cls), fields(cls->fields.size()) {}

  const ClassDescription &getClass() const { return *cls; }
  llvm::StringRef getClassName() const { return cls->name; }
  size_t getNumFields() const { return fields.size(); }
  llvm::StringRef getFieldName(size_t i) const { return cls->fields[i].name; }
  /// The field values; an entry is null only while the evaluation runs.
  llvm::ArrayRef<Value *> getFields() const { return fields; }
  /// The value of field `name`, or null when the class has no such field.
  Value *getField(llvm::StringRef name) const;

  void setField(size_t i, Value *value) { fields[i] = value; }

  static bool classof(const Value *value) {
    return value->getKind() == Kind::Object;
  }

private:
  const ClassDescription *cls;
  std::vector<Value *> fields;
};

/// One instance step of a path: the instance `instance` of module `module`.
struct PathStep {
  std::string module;
  std::string instance;
};

/// An `!om.basepath` (symbolic) or `!om.frozenbasepath` (frozen).
class BasePathValue : public Value {
public:
  BasePathValue(llvm::StringRef type, bool frozen, std::vector<PathStep> steps,
                std::string text)
      : Value(Kind::BasePath, type), frozen(frozen), steps(std::move(steps)),
        text(std::move(text)) {}

  bool isFrozen() const { return frozen; }
  llvm::ArrayRef<PathStep> getSteps() const { return steps; }
  /// The base path string, such as `Top/core:Core/alu`.
  llvm::StringRef getText() const { return text; }

  static bool classof(const Value *value) {
    return value->getKind() == Kind::BasePath;
  }

private:
  bool frozen;
  std::vector<PathStep> steps;
  std::string text;
};

/// An `!om.path` (symbolic) or `!om.frozenpath` (frozen).
class PathValue : public Value {
public:
  PathValue(llvm::StringRef type, bool frozen,
            std::optional<TargetKind> targetKind, std::vector<PathStep> steps,
            std::string module, std::string ref, std::string field,
            std::string text)
      : Value(Kind::Path, type), frozen(frozen), targetKind(targetKind),
        steps(std::move(steps)), module(std::move(module)), ref(std::move(ref)),
        field(std::move(field)), text(std::move(text)) {}

  bool isFrozen() const { return frozen; }
  /// The target kind; none for the empty path.
  std::optional<TargetKind> getTargetKind() const { return targetKind; }
  bool isEmpty() const { return !targetKind; }
  llvm::ArrayRef<PathStep> getSteps() const { return steps; }
  /// The module holding the target.
  llvm::StringRef getModule() const { return module; }
  /// The target inside the module, possibly empty.
  llvm::StringRef getRef() const { return ref; }
  /// The field selectors below the target, possibly empty.
  llvm::StringRef getFieldSelectors() const { return field; }
  /// The path string, such as `Top/core:Core/alu:ALU>regs[3].valid`.
  llvm::StringRef getText() const { return text; }

  static bool classof(const Value *value) {
    return value->getKind() == Kind::Path;
  }

private:
  bool frozen;
  std::optional<TargetKind> targetKind;
  std::vector<PathStep> steps;
  std::string module, ref, field, text;
};

/// An `!om.ref`: the inner symbol `name` of module `module`.
class ReferenceValue : public Value {
public:
  ReferenceValue(llvm::StringRef type, std::string module, std::string name)
      : Value(Kind::Reference, type), module(std::move(module)),
        name(std::move(name)) {}
  llvm::StringRef getModule() const { return module; }
  llvm::StringRef getName() const { return name; }
  static bool classof(const Value *value) {
    return value->getKind() == Kind::Reference;
  }

private:
  std::string module, name;
};

/// An `!om.sym_ref`: a symbol name.
class SymbolRefValue : public Value {
public:
  SymbolRefValue(llvm::StringRef type, std::string name)
      : Value(Kind::SymbolRef, type), name(std::move(name)) {}
  llvm::StringRef getName() const { return name; }
  static bool classof(const Value *value) {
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

  UnknownValue *createUnknown(llvm::StringRef type);
  /// An `!om.integer`.
  IntegerValue *createOMInteger(llvm::APSInt value);
  /// A builtin integer of type `type` (`i8`, `si16`, `ui32`, ...), whose
  /// width `value` must have.
  IntegerValue *createBuiltinInteger(llvm::StringRef type, llvm::APSInt value);
  /// An `i1`.
  IntegerValue *createBool(bool value);
  StringValue *createString(llvm::StringRef value);
  /// A list of type `!om.list<elementType>`.
  ListValue *createList(llvm::StringRef elementType,
                        std::vector<Value *> elements);
  /// An object of `cls` (saved in this owner with `saveClass`) whose fields
  /// are all null until set.
  ObjectValue *createObject(const ClassDescription *cls);
  /// A base path; its text is rendered by the dialect's path printer.
  BasePathValue *createBasePath(bool frozen, std::vector<PathStep> steps);
  /// A path; its text is rendered by the dialect's path printer.
  PathValue *createPath(bool frozen, std::optional<TargetKind> targetKind,
                        std::vector<PathStep> steps, std::string module,
                        std::string ref, std::string field);
  /// The empty path.
  PathValue *createEmptyPath(bool frozen);
  ReferenceValue *createReference(llvm::StringRef module, llvm::StringRef name);
  SymbolRefValue *createSymbolRef(llvm::StringRef name);

  /// Copies a class description into this owner.
  const ClassDescription *saveClass(ClassDescription cls);
  /// Copies a string into this owner, once per distinct string.
  llvm::StringRef save(llvm::StringRef string);

private:
  ValueOwner();
  struct Storage;
  std::unique_ptr<Storage> storage;
  std::vector<std::shared_ptr<const void>> retained;
};

//===----------------------------------------------------------------------===//
// Evaluator
//===----------------------------------------------------------------------===//

struct EvaluatorOptions {
  /// The most nested instantiations (objects inside objects).
  unsigned maxDepth = 10000;
  /// The widest integer a value may have.
  uint64_t maxIntegerBits = 65536;
  /// The longest string a value may have.
  uint64_t maxStringBytes = uint64_t(64) << 20;
  /// The most bytes all values of one evaluation may take, counting a list
  /// as large as its elements written out.
  uint64_t maxTotalBytes = uint64_t(1) << 30;
};

/// Evaluates the classes of one verified module. The module must outlive the
/// evaluator, not the values it returns.
class Evaluator {
public:
  explicit Evaluator(mlir::ModuleOp module, EvaluatorOptions options = {});
  ~Evaluator();

  mlir::ModuleOp getModule() const { return module; }
  const EvaluatorOptions &getOptions() const { return options; }

  /// The classes of the module, in module order.
  std::vector<ClassDescription> getClasses() const;
  /// The class named `name`, or null.
  ClassLike lookupClass(llvm::StringRef name) const;

  /// Instantiates `className` with `actualParams`, one per formal parameter
  /// in order, and evaluates the whole object graph. On failure emits the
  /// errors as diagnostics and returns failure. An actual is accepted when
  /// its type is that of the formal parameter (any type for `!om.any`).
  mlir::FailureOr<std::shared_ptr<ObjectValue>>
  instantiate(llvm::StringRef className,
              llvm::ArrayRef<std::shared_ptr<Value>> actualParams);

  /// Reads a value of `type` from its command-line text: `!om.integer` and
  /// builtin integers a decimal integer, `i1` true or false, `!om.string`
  /// the text itself, `!om.basepath` and `!om.frozenbasepath` a base path
  /// string, `!om.path` and `!om.frozenpath` a target kind keyword, a blank
  /// and a path string (empty text: the empty path), `!om.sym_ref` a symbol
  /// name, `!om.ref` `@Module::@name`, lists a JSON array.
  static llvm::Expected<std::shared_ptr<Value>>
  parseValue(mlir::Type type, llvm::StringRef text);

  /// Reads a value of `type` from JSON text: numbers of any size are read
  /// exactly, and a decimal string is an integer too; strings for strings and
  /// paths as in `parseValue`; true/false for `i1`; arrays for lists; null
  /// for unknown.
  static llvm::Expected<std::shared_ptr<Value>>
  parseJSONValue(mlir::Type type, llvm::StringRef json);

  /// Builds the actual parameters of `className` from parameters given by
  /// name: `textParams` as (name, text) pairs read by `parseValue`, and
  /// `jsonParams`, the text of a JSON object (or empty) read by
  /// `parseJSONValue`; a `textParams` entry wins over a JSON one. Path
  /// parameters not given are empty; other missing parameters are unknown
  /// when `allowUnknown` is set and an error listing them with their types
  /// otherwise.
  llvm::Expected<std::vector<std::shared_ptr<Value>>> readActualParams(
      llvm::StringRef className,
      llvm::ArrayRef<std::pair<std::string, std::string>> textParams,
      llvm::StringRef jsonParams, bool allowUnknown) const;

private:
  mlir::ModuleOp module;
  EvaluatorOptions options;
};

//===----------------------------------------------------------------------===//
// Writers and queries
//===----------------------------------------------------------------------===//

struct JSONWriterOptions {
  /// Spaces per nesting level; 0 writes one line. Levels deeper than eight
  /// keep the indentation of the eighth.
  unsigned indent = 2;
  /// The most bytes to write.
  uint64_t maxOutputBytes = uint64_t(4) << 30;
};

/// Writes `value` as JSON followed by a newline, streamed. An object is
/// {"class": NAME, "fields": {NAME: VALUE, ...}} with fields in declared
/// order. An object reached more than once (shared or through a cycle) has
/// the anchor {"$anchor": "oN", "class": ...} at its first occurrence in
/// depth-first field order and is {"$ref": "#oN"} at the later ones; anchors
/// are numbered o1, o2, ... in order of first occurrence. Integers are exact
/// numbers, `i1` true or false, strings strings, lists arrays, unknown null,
/// a path {"kind": KIND, "path": STRING} (KIND null for the empty path), a
/// base path {"basepath": STRING}, a reference {"module": M, "name": N}, a
/// symbol reference {"symbol": NAME}. Past `maxOutputBytes`, stops with an
/// error and closes what is open.
llvm::Error writeJSON(llvm::raw_ostream &os, const Value &value,
                      const JSONWriterOptions &options = {});

struct DOTWriterOptions {
  /// The most bytes to write.
  uint64_t maxOutputBytes = uint64_t(4) << 30;
};

/// Writes the object graph of `root` in Graphviz DOT: one node per object
/// with its class name and scalar fields, one edge per object-valued field
/// or list element, labelled by field name and index.
llvm::Error writeDOT(llvm::raw_ostream &os, const ObjectValue &root,
                     const DOTWriterOptions &options = {});

/// Writes `classes` as a JSON array of {"name", "extern", "params",
/// "fields"}, the last two arrays of {"name", "type"}, indented as
/// `writeJSON` indents.
void writeClassesJSON(llvm::raw_ostream &os,
                      llvm::ArrayRef<ClassDescription> classes,
                      unsigned indent = 2);

/// Follows `path`, field names (or list indices) separated by `.`, from
/// `root`. An empty path gives `root`.
llvm::Expected<const Value *> lookupPath(const Value &root,
                                         llvm::StringRef path);

} // namespace tessark::om::evaluator

#endif // TESSARK_OM_EVALUATOR_H

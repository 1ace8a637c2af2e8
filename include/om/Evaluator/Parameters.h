//===- Parameters.h - Actual parameters from outside input ------*- C++ -*-===//
//
// Converts actual parameters given from outside an evaluation (command-line
// text, JSON, or the values of a client such as the Python module) into the
// values `Evaluator::instantiate` takes, by one set of rules and limits.
//
// `FormalParameters` reads the formal parameters of a class once; after that
// nothing here touches an MLIR context, so a client may convert parameters
// while another thread evaluates in the context. A `ParameterBuilder` builds
// the actual parameters of one instantiation in one `ValueOwner`:
//
//   - typed builders (`integer`, `string`, `list`, `path`, ...) for clients
//     that hold values;
//   - `fromText`, the command-line notation, and `fromJSON`;
//   - `setText` (`--param NAME=VALUE`) and `readJSON` (a `--params` file),
//     by name.
//
// Every value is checked against the limits of `EvaluatorOptions`
// (integer width, string length), and the bytes all parameters take count
// against `maxTotalBytes`, the budget of the evaluation they are for. Errors
// are MLIR diagnostics that name the parameter, list elements by index
// (`parameter 'l[0][1]': ...`).
//
// Text notation, by type:
//   !om.integer, iN,   decimal, `0x` hex, `0o` octal or `0b` binary, with a
//   siN, uiN           sign and `_` between digits: `-0x8000_0000`
//   i1                 `true` or `false`
//   !om.string         the text itself
//   !om.list<T>        a JSON array
//   !om.basepath,      a base path string `Top/core:Core/alu`
//   !om.frozenbasepath
//   !om.path,          a target kind, a blank and a path string
//   !om.frozenpath     (`instance Top/core:Core/alu:`, with the module left
//                      out when it is not known); nothing: the empty path
//   !om.ref            `@Module::@name`
//   !om.sym_ref        a symbol name, with or without `@`
//   !om.any            a JSON value
// Paths, references and symbols also take the JSON objects the JSON writer
// writes for them (`{"kind": "instance", "path": "Top/core:Core"}`), so that
// every value the evaluator writes can be given back as a parameter of its
// type.
//
// JSON: numbers are integers of any size, read exactly; a string is read by
// the text notation of the type; `true`, `false` for `i1`; arrays for
// lists; `null` is unknown.
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_OM_EVALUATOR_PARAMETERS_H
#define TESSARK_OM_EVALUATOR_PARAMETERS_H

#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/Location.h"
#include "om/Evaluator/Engine.h"
#include "om/Evaluator/Values.h"
#include "om/OMOpInterfaces.h"
#include "llvm/ADT/APSInt.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/StringRef.h"
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessark::om::evaluator {

struct FormalParameter {
  std::string name;
  /// Held by the `FormalParameters`.
  const ValueType *type;
  /// Where the class declares it.
  mlir::Location loc;
};

/// The formal parameters of one class, read once.
class FormalParameters {
public:
  explicit FormalParameters(ClassLike cls);
  FormalParameters(const FormalParameters &) = delete;
  FormalParameters &operator=(const FormalParameters &) = delete;

  llvm::StringRef getClassName() const { return className; }
  /// The location of the class.
  mlir::Location getLoc() const { return loc; }
  llvm::ArrayRef<FormalParameter> getParams() const { return params; }
  /// The index of the parameter `name`.
  std::optional<size_t> lookup(llvm::StringRef name) const;

private:
  std::string className;
  mlir::Location loc;
  std::vector<FormalParameter> params;
  ValueTypeCache types;
};

/// The actual parameters of one instantiation, in formal order, and the
/// bytes they take, which the evaluation counts against its size limit.
struct ActualParameters {
  std::vector<std::shared_ptr<ValueNode>> values;
  uint64_t bytes = 0;
};

/// Receives each error of a conversion. The default emits it through the
/// diagnostic engine of its location's context.
using DiagnosticSink = std::function<void(mlir::Diagnostic &)>;

namespace detail {
class ParameterBuilderImpl;
} // namespace detail

/// Builds the actual parameters of one instantiation of a class.
///
/// The typed builders and the readers build a value of the given type for
/// the parameter named by the current scope (`ParamScope`, `ElementScope`), or
/// emit an error naming it and return null. A failed builder leaves the builder
/// usable. `finish` hands the values over.
class ParameterBuilder {
public:
  /// `formals` must outlive the builder. An unknown parameter name is
  /// reported at `requestLoc` (or in the JSON file that names it), missing
  /// parameters at the class, and a bad value at its formal parameter (or
  /// in the JSON file it came from).
  ParameterBuilder(const FormalParameters &formals,
                   const EvaluatorOptions &options, mlir::Location requestLoc,
                   DiagnosticSink sink = {});
  ~ParameterBuilder();
  ParameterBuilder(const ParameterBuilder &) = delete;
  ParameterBuilder &operator=(const ParameterBuilder &) = delete;

  const FormalParameters &getFormals() const;
  const EvaluatorOptions &getOptions() const;

  /// While it lives, errors name formal parameter `index`.
  class ParamScope {
  public:
    ParamScope(ParameterBuilder &builder, size_t index);
    ~ParamScope();
    ParamScope(const ParamScope &) = delete;
    ParamScope &operator=(const ParamScope &) = delete;

  private:
    ParameterBuilder &builder;
    std::optional<size_t> savedParam;
    std::vector<size_t> savedIndices;
  };

  /// While it lives, errors name element `index` of the list being built.
  class ElementScope {
  public:
    ElementScope(ParameterBuilder &builder, size_t index);
    ~ElementScope();
    ElementScope(const ElementScope &) = delete;
    ElementScope &operator=(const ElementScope &) = delete;

  private:
    ParameterBuilder &builder;
  };

  /// The name of the value being built, such as `l[0][1]`.
  std::string getPositionName() const;

  // Typed builders.
  ValueNode *integer(const ValueType &type, const llvm::APSInt &value);
  /// Checks that an integer of `bits` significant bits (with its sign) is
  /// within the width limit, for a client that checks before it converts.
  mlir::LogicalResult checkIntegerBits(uint64_t bits);
  ValueNode *boolean(const ValueType &type, bool value);
  ValueNode *string(const ValueType &type, llvm::StringRef value);
  /// A list of elements built by this builder.
  ValueNode *list(const ValueType &type, std::vector<ValueNode *> elements);
  ValueNode *basePath(const ValueType &type, std::vector<PathStep> steps);
  /// A path; no `kind` is the empty path, which has no other parts.
  ValueNode *path(const ValueType &type, std::optional<TargetKind> kind,
                  std::vector<PathStep> steps, llvm::StringRef module,
                  llvm::StringRef ref, llvm::StringRef field);
  ValueNode *reference(const ValueType &type, llvm::StringRef module,
                       llvm::StringRef name);
  ValueNode *symbol(const ValueType &type, llvm::StringRef name);
  ValueNode *unknown(const ValueType &type);
  /// An object of another evaluation, which the parameters keep alive.
  ValueNode *object(const ValueType &type,
                    std::shared_ptr<const ObjectValue> object);

  // Readers.
  /// A value in the text notation of `type`.
  ValueNode *fromText(const ValueType &type, llvm::StringRef text);
  /// A JSON value of `type`.
  ValueNode *fromJSON(const ValueType &type, llvm::StringRef json);

  // Parameters by name and position.
  /// Sets formal parameter `index` to `value`, replacing an earlier value.
  void set(size_t index, ValueNode *value);
  /// Sets parameter `name` from its text notation (`--param NAME=VALUE`).
  /// A parameter set so is not read from `readJSON` afterwards.
  mlir::LogicalResult setText(llvm::StringRef name, llvm::StringRef text);
  /// Sets the parameters of a JSON object, `json`, read from `filename`
  /// (empty: not from a file; errors then give the offset). Entries of
  /// parameters set by `setText` are skipped unread; text that is only
  /// blanks is an empty object.
  mlir::LogicalResult readJSON(llvm::StringRef json,
                               llvm::StringRef filename = "");
  /// The actual parameters. Base paths and paths not given are empty; other
  /// missing parameters are unknown under `allowUnknown`, else an error that
  /// lists them with their types.
  mlir::FailureOr<ActualParameters> finish(bool allowUnknown);

  /// Whether an error was the size limit of the parameters.
  bool exceededSizeLimit() const;

private:
  std::unique_ptr<detail::ParameterBuilderImpl> impl;
};

} // namespace tessark::om::evaluator

#endif // TESSARK_OM_EVALUATOR_PARAMETERS_H

//===- OMRules.h - The rules of the value operations ------------*- C++ -*-===//
//
// What the integer operations and equality compute, as functions of their
// operands alone: they need no context and emit nothing. A rule that has no
// result returns an error value instead. The folds turn that error into the
// operation's diagnostic; an evaluator reports it as its own, with the path
// of the object it evaluates.
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_OM_OMRULES_H
#define TESSARK_OM_OMRULES_H

#include "llvm/ADT/APSInt.h"
#include "llvm/ADT/StringRef.h"
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace llvm {
class raw_ostream;
} // namespace llvm

namespace tessark::om {

/// The integer operations, one per `IntegerBinaryOp`.
enum class IntegerOpKind : uint8_t { Add, Mul, Shr, Shl, And, Or, Xor };

/// Why an integer rule has no result.
struct IntegerRuleError {
  enum class Kind : uint8_t {
    /// Add, mul or a bitwise operation of operands of different widths.
    WidthMismatch,
    /// A shift by a negative amount.
    NegativeShift,
    /// A shift by an amount beyond the signed 64-bit range.
    ShiftBeyond64Bits,
    /// A left shift whose result is wider than an integer type can be.
    ShiftTooWide,
  };
  Kind kind;
  unsigned lhsWidth, rhsWidth;

  /// The message as the operation's diagnostic words it after "'<op>' op ",
  /// such as "shift amount must be non-negative".
  void print(llvm::raw_ostream &os) const;
  std::string str() const;
};

/// The result of an integer rule: a value, or why there is none.
class IntegerRuleResult {
public:
  IntegerRuleResult(llvm::APSInt value) : value(std::move(value)) {}
  IntegerRuleResult(IntegerRuleError error) : error(error) {}

  explicit operator bool() const { return !error; }
  llvm::APSInt &operator*() { return value; }
  const llvm::APSInt &operator*() const { return value; }
  const IntegerRuleError &getError() const { return *error; }

private:
  llvm::APSInt value;
  std::optional<IntegerRuleError> error;
};

/// Applies `kind` to `lhs` and `rhs`. Add, mul and the bitwise operations
/// need operands of one width; the shifts take any widths. A right shift by
/// the width or more leaves the sign; a left shift widens the result by the
/// amount.
IntegerRuleResult applyIntegerRule(IntegerOpKind kind, const llvm::APSInt &lhs,
                                   const llvm::APSInt &rhs);

/// The amount of a shift `kind` of a `lhsWidth`-bit value by `rhs`, or the
/// error of a bad amount.
std::optional<IntegerRuleError> checkShiftAmount(IntegerOpKind kind,
                                                 unsigned lhsWidth,
                                                 const llvm::APSInt &rhs,
                                                 uint64_t &amount);

/// The width rule of om integers: `value` extended to `width` bits, by zero
/// extension when it is unsigned and by sign extension otherwise. A 0-bit
/// value is 0.
llvm::APSInt extendToWidth(const llvm::APSInt &value, unsigned width);

/// `lhs` and `rhs` extended to the wider of their widths by the width rule.
std::pair<llvm::APSInt, llvm::APSInt>
extendToCommonWidth(const llvm::APSInt &lhs, const llvm::APSInt &rhs);

/// A value as equality compares it: a string, an om integer, or a builtin
/// integer (the `i1` booleans). A string is a view.
struct EqualityOperand {
  enum class Kind : uint8_t { String, OMInteger, BuiltinInteger, Other };
  Kind kind = Kind::Other;
  llvm::StringRef string;
  llvm::APInt integer;
  bool isUnsigned = false;

  /// A value equality does not compare.
  static EqualityOperand other() {
    return {Kind::Other, {}, llvm::APInt(), false};
  }
  static EqualityOperand ofString(llvm::StringRef string) {
    return {Kind::String, string, llvm::APInt(), false};
  }
  /// An om integer, whose signedness the width rule reads.
  static EqualityOperand ofOMInteger(const llvm::APInt &value,
                                     bool isUnsigned) {
    return {Kind::OMInteger, {}, value, isUnsigned};
  }
  static EqualityOperand ofBuiltinInteger(const llvm::APInt &value) {
    return {Kind::BuiltinInteger, {}, value, false};
  }
};

/// The rule of `om.prop.eq`: strings are equal when their bytes are, om
/// integers when their bit patterns are after the width rule, builtin
/// integers when their values are. None for operands it does not compare.
std::optional<bool> evaluateEquality(const EqualityOperand &lhs,
                                     const EqualityOperand &rhs);

} // namespace tessark::om

#endif // TESSARK_OM_OMRULES_H

//===- OMRules.cpp - The rules of the value operations --------------------===//

#include "om/OMRules.h"
#include "mlir/IR/BuiltinTypes.h"
#include "llvm/Support/raw_ostream.h"

using namespace tessark::om;
using llvm::APInt;
using llvm::APSInt;

// Evaluates shifts, arithmetic, bitwise operations and equality on integer operands, and words the
// errors for operands it rejects. applyIntegerRule first sends a shift through checkShiftAmount
// and holds the other operations to equal widths, so its result is either a value or an
// IntegerRuleError for print or str to turn into text. Left shifts and integer equality widen
// their operands through extendToWidth, which follows each value's own signedness.
void IntegerRuleError::print(llvm::raw_ostream &os) const {
  switch (kind) {
  case Kind::WidthMismatch:
    os << "operands must have the same bit width, but got " << lhsWidth
       << " and " << rhsWidth;
    return;
  case Kind::NegativeShift:
    os << "shift amount must be non-negative";
    return;
  case Kind::ShiftBeyond64Bits:
    os << "shift amount must be representable in 64 bits";
    return;
  case Kind::ShiftTooWide:
    os << "shift amount too large: the result would be wider than "
       << mlir::IntegerType::kMaxWidth << " bits";
    return;
  }
}

std::string IntegerRuleError::str() const {
  std::string text;
  llvm::raw_string_ostream os(text);
  print(os);
  return text;
}

std::optional<IntegerRuleError>
tessark::om::checkShiftAmount(IntegerOpKind kind, unsigned lhsWidth,
                              const APSInt &rhs, uint64_t &amount) {
  using Kind = IntegerRuleError::Kind;
  // Set before the early return, so that a 0-bit amount counts as a shift by zero.
  amount = 0;
  // A 0-bit amount has no sign bit to test.
  if (rhs.getBitWidth() == 0)
    return std::nullopt;
  auto error = [&](Kind errorKind) {
    return IntegerRuleError{errorKind, lhsWidth, rhs.getBitWidth()};
  };
  if (rhs.isSigned() && rhs.isNegative())
    return error(Kind::NegativeShift);
  // An unsigned amount passes only below 2^63, because getExtValue returns a signed 64-bit number.
  if (!rhs.isRepresentableByInt64())
    return error(Kind::ShiftBeyond64Bits);
  amount = static_cast<uint64_t>(rhs.getExtValue());
  // A left shift widens the result by the amount; it must stay within the
  // widest integer an attribute can hold.
  if (kind == IntegerOpKind::Shl &&
      uint64_t(lhsWidth) + amount > mlir::IntegerType::kMaxWidth)
    return error(Kind::ShiftTooWide);
  return std::nullopt;
}

// The width must not be below the value's own, since extend cannot narrow. Extending 1000 to 8
// bits gives 11111000 if signed and 00001000 if unsigned.
APSInt tessark::om::extendToWidth(const APSInt &value, unsigned width) {
  if (value.getBitWidth() == width)
    return value;
  // A 0-bit value has no sign bit to extend.
  if (value.getBitWidth() == 0)
    return APSInt(APInt(width, 0), value.isUnsigned());
  return value.extend(width);
}

std::pair<APSInt, APSInt> tessark::om::extendToCommonWidth(const APSInt &lhs,
                                                           const APSInt &rhs) {
  unsigned width = std::max(lhs.getBitWidth(), rhs.getBitWidth());
  return {extendToWidth(lhs, width), extendToWidth(rhs, width)};
}

IntegerRuleResult tessark::om::applyIntegerRule(IntegerOpKind kind,
                                                const APSInt &lhs,
                                                const APSInt &rhs) {
  unsigned width = lhs.getBitWidth();
  if (kind == IntegerOpKind::Shr || kind == IntegerOpKind::Shl) {
    uint64_t amount;
    if (std::optional<IntegerRuleError> error =
            checkShiftAmount(kind, width, rhs, amount))
      return *error;
    if (kind == IntegerOpKind::Shr) {
      // Shifting by more than the width gives the same as by the width.
      unsigned shift = std::min<uint64_t>(amount, width);
      // At a shift equal to the width, lshr leaves 0 and ashr leaves copies of the sign bit: a
      // signed 4-bit -8 shifted by 9 is clamped to 4 and gives -1.
      return APSInt(lhs.isUnsigned() ? lhs.lshr(shift) : lhs.ashr(shift),
                    lhs.isUnsigned());
    }
    // The narrowing loses nothing, as checkShiftAmount has bounded width plus amount by kMaxWidth.
    unsigned shift = amount;
    // Widening before the shift keeps the high bits: a signed 4-bit -3 shifted by 2 becomes the
    // 6-bit 110100, which is -12.
    return APSInt(extendToWidth(lhs, width + shift).shl(shift),
                  lhs.isUnsigned());
  }
  if (rhs.getBitWidth() != width)
    return IntegerRuleError{IntegerRuleError::Kind::WidthMismatch, width,
                            rhs.getBitWidth()};
  // The APInt references select operators that ignore signedness; those of APSInt assert that both
  // sides agree on it.
  const APInt &left = lhs, &right = rhs;
  switch (kind) {
  case IntegerOpKind::Add:
    // Wraps at the operand width, so 4-bit 15 + 1 gives 0.
    return APSInt(left + right, lhs.isUnsigned());
  case IntegerOpKind::Mul:
    return APSInt(left * right, lhs.isUnsigned());
  case IntegerOpKind::And:
    // Bitwise results are signed even for unsigned operands: 4-bit 12 & 10 is 1000, read as -8.
    return APSInt(left & right, /*isUnsigned=*/false);
  case IntegerOpKind::Or:
    return APSInt(left | right, /*isUnsigned=*/false);
  default:
    return APSInt(left ^ right, /*isUnsigned=*/false);
  }
}

std::optional<bool> tessark::om::evaluateEquality(const EqualityOperand &lhs,
                                                  const EqualityOperand &rhs) {
  using Kind = EqualityOperand::Kind;
  if (lhs.kind != rhs.kind || lhs.kind == Kind::Other)
    return std::nullopt;
  if (lhs.kind == Kind::String)
    return lhs.string == rhs.string;
  // isSameValue zero-extends the narrower side, so 4-bit 1111 equals 8-bit 00001111 but not
  // 11111111.
  if (lhs.kind == Kind::BuiltinInteger)
    return APInt::isSameValue(lhs.integer, rhs.integer);
  auto [left, right] = extendToCommonWidth(APSInt(lhs.integer, lhs.isUnsigned),
                                           APSInt(rhs.integer, rhs.isUnsigned));
  return static_cast<const APInt &>(left) == static_cast<const APInt &>(right);
}

//===- ValuesTest.cpp - Constants, integer and equality operations --------===//

#include "OMTest.h"
#include "mlir/IR/Verifier.h"
#include "om/OMOps.h"
#include "llvm/ADT/StringExtras.h"

using namespace mlir;
using namespace tessark::om;
using llvm::APInt;
using llvm::APSInt;

namespace {

// Adds shorthands for building operands and attributes to the shared fixture. Operations made here
// go through the inherited `builder`, so they pile up at the end of the fixture's module, and
// every diagnostic they cause lands in `messages`.
class ValuesTest : public OMTest {
protected:
  /// An `!om.integer` constant.
  Value omInteger(int64_t value, unsigned width) {
    // Both `mlir` and `tessark::om` are opened in this file and each has an `IntegerAttr`, so the
    // name must be qualified. The builtin signed attribute holds the number and its width; the om
    // attribute wraps it.
    auto attr = mlir::IntegerAttr::get(
        IntegerType::get(&context, width, IntegerType::Signed), value);
    return ConstantOp::create(builder, loc,
                              tessark::om::IntegerAttr::get(&context, attr));
  }

  // Builds only the attribute and inserts no operation. The caller picks width and signedness
  // through `type`, which is how the equality cases get one value in several widths.
  tessark::om::IntegerAttr omIntegerAttr(int64_t value, IntegerType type) {
    return tessark::om::IntegerAttr::get(&context,
                                         mlir::IntegerAttr::get(type, value));
  }

  // The default is signless, so callers that wrap the type in an om integer attribute pass
  // `Signed` explicitly.
  IntegerType
  intType(unsigned width,
          IntegerType::SignednessSemantics signedness = IntegerType::Signless) {
    return IntegerType::get(&context, width, signedness);
  }
};

// Width and signedness are separate here: the same 8 bits 0xF0 read as 240 with `isUnsigned` set
// and as -16 without it.
APSInt makeInt(int64_t value, unsigned width, bool isUnsigned = false) {
  // Only negative values are passed as signed. They are then sign-extended past 64 bits, as -3 in
  // 8192 bits needs, while a positive value such as 255 in 8 bits is taken as a plain bit pattern.
  return APSInt(APInt(width, value, /*isSigned=*/value < 0), isUnsigned);
}

TEST_F(ValuesTest, EvaluateIntegerOperation) {
  // These constants only give the operations valid operands. The numbers under test are passed to
  // `evaluateIntegerOperation` directly, so their widths need not match the 8 bits used here.
  Value a = omInteger(1, 8);
  Value x = ConstantOp::create(builder, loc, builder.getI8IntegerAttr(1));
  // Stores each operation through its interface, keyed by the short name that the tables below
  // use. A table entry must use one of these keys, because `operator[]` on a missing one would
  // insert and return a null operation.
  llvm::StringMap<IntegerBinaryOp> ops = {
      {"add", IntegerAddOp::create(builder, loc, a, a)},
      {"mul", IntegerMulOp::create(builder, loc, a, a)},
      {"shr", IntegerShrOp::create(builder, loc, a, a)},
      {"shl", IntegerShlOp::create(builder, loc, a, a)},
      {"and", IntegerAndOp::create(builder, loc, x, x)},
      {"or", IntegerOrOp::create(builder, loc, x, x)},
      {"xor", IntegerXorOp::create(builder, loc, x, x)},
  };

  struct Case {
    const char *op;
    // `expected` fixes three things: the value, the bit width and the signedness flag.
    APSInt lhs, rhs, expected;
  };
  // Worked examples: 100 * 3 = 300, and 300 - 256 = 44; 16 * 17 = 272, which leaves 16 and stays
  // unsigned like the left side although the right side is signed; 1111 xor 0101 in 4 bits is
  // 1010, or -6. Shifting an 8-bit value left by 4 gives 12 bits, so 0xFF becomes 0xFF0 with
  // nothing lost.
  const Case cases[] = {
      // Modulo 2^w, flag of lhs.
      {"add", makeInt(127, 8), makeInt(1, 8), makeInt(-128, 8)},
      {"add", makeInt(255, 8, true), makeInt(1, 8, true), makeInt(0, 8, true)},
      {"mul", makeInt(100, 8), makeInt(3, 8), makeInt(44, 8)},
      {"mul", makeInt(16, 8, true), makeInt(17, 8), makeInt(16, 8, true)},
      // Bitwise results are always signed.
      {"and", makeInt(5, 8, true), makeInt(3, 8, true), makeInt(1, 8)},
      {"or", makeInt(5, 8, true), makeInt(3, 8, true), makeInt(7, 8)},
      {"xor", makeInt(-1, 4), makeInt(5, 4), makeInt(-6, 4)},
      // Logical right shift of unsigned values, arithmetic of signed ones.
      {"shr", makeInt(0xF0, 8, true), makeInt(4, 8), makeInt(0x0F, 8, true)},
      {"shr", makeInt(-16, 8), makeInt(2, 8), makeInt(-4, 8)},
      {"shr", makeInt(-16, 8), makeInt(8, 8), makeInt(-1, 8)},
      {"shr", makeInt(0xF0, 8, true), makeInt(8, 8), makeInt(0, 8, true)},
      // Beyond the width the result is that of a shift by the width.
      {"shr", makeInt(-16, 8), makeInt(1000, 16), makeInt(-1, 8)},
      {"shr", makeInt(16, 8), makeInt(INT64_MAX, 64), makeInt(0, 8)},
      // An unsigned amount is never negative, whatever its top bit.
      {"shr", makeInt(-16, 8), makeInt(0xFF, 8, true), makeInt(-1, 8)},
      // Left shifts widen by the amount.
      {"shl", makeInt(-1, 8), makeInt(4, 8), makeInt(-16, 12)},
      {"shl", makeInt(0xFF, 8, true), makeInt(4, 4), makeInt(0xFF0, 12, true)},
      {"shl", makeInt(5, 8), makeInt(0, 8), makeInt(5, 8)},
      // Evaluation has no width bound of its own (folds have).
      {"mul", makeInt(-3, 8192), makeInt(5, 8192), makeInt(-15, 8192)},
      {"shl", makeInt(3, 64), makeInt(5000, 64),
       APSInt(APInt(5064, 3) << 5000, false)},
      // A 0-bit amount is 0.
      {"shr", makeInt(-16, 8), makeInt(0, 0), makeInt(-16, 8)},
      {"shl", makeInt(0, 0), makeInt(0, 0), makeInt(0, 0)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.op << " " << llvm::toString(c.lhs, 10)
                                    << ", " << llvm::toString(c.rhs, 10));
    FailureOr<APSInt> result = ops[c.op].evaluateIntegerOperation(c.lhs, c.rhs);
    ASSERT_TRUE(succeeded(result));
    EXPECT_EQ(result->getBitWidth(), c.expected.getBitWidth());
    EXPECT_EQ(result->isUnsigned(), c.expected.isUnsigned());
    // `==` on two `APSInt` values asserts equal signedness, so the bits are compared as plain
    // `APInt` and the flag is checked separately above.
    EXPECT_EQ(static_cast<const APInt &>(*result),
              static_cast<const APInt &>(c.expected));
  }
  // The failure cases below count diagnostics, so this also establishes that a successful
  // evaluation reports none.
  EXPECT_TRUE(messages.empty());

  // Rejected amounts and widths fail with an error on the operation.
  struct Failure {
    const char *op;
    APSInt lhs, rhs;
    // The whole diagnostic, including the operation name that is put before the rule's own words.
    const char *message;
  };
  // 2^63 as an unsigned value is positive but one more than INT64_MAX, the amount that the table
  // above still accepts for a right shift.
  APSInt twoTo63(APInt::getOneBitSet(64, 63), /*isUnsigned=*/true);
  // Bit 70 of 72 is set and the sign bit, 71, is clear. The amount is therefore a positive 2^70
  // and is refused for its size, not its sign.
  APSInt signedBig(APInt::getOneBitSet(72, 70), /*isUnsigned=*/false);
  // The too-wide case is the smallest one: 8 + (16777215 - 7) = 16777216 bits, one over the limit.
  const Failure failures[] = {
      {"shr", makeInt(1, 8), makeInt(-1, 64),
       "'om.integer.shr' op shift amount must be non-negative"},
      {"shl", makeInt(1, 8), makeInt(-1, 8),
       "'om.integer.shl' op shift amount must be non-negative"},
      {"shr", makeInt(1, 8), twoTo63,
       "'om.integer.shr' op shift amount must be representable in 64 bits"},
      {"shl", makeInt(1, 8), signedBig,
       "'om.integer.shl' op shift amount must be representable in 64 bits"},
      {"shl", makeInt(1, 8), makeInt(IntegerType::kMaxWidth - 7, 64),
       "'om.integer.shl' op shift amount too large: the result would be "
       "wider than 16777215 bits"},
      {"add", makeInt(1, 8), makeInt(1, 16),
       "'om.integer.add' op operands must have the same bit width, but got 8 "
       "and 16"},
  };
  for (const Failure &f : failures) {
    SCOPED_TRACE(f.message);
    // Each failure must report exactly one diagnostic, so those of the previous case are dropped
    // first.
    messages.clear();
    EXPECT_TRUE(failed(ops[f.op].evaluateIntegerOperation(f.lhs, f.rhs)));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.front(), f.message);
  }

  // The widest result that an attribute can carry is still computed.
  messages.clear();
  // 8 + (kMaxWidth - 8) is exactly kMaxWidth, one bit less than the rejected shift above.
  FailureOr<APSInt> widest = ops["shl"].evaluateIntegerOperation(
      makeInt(1, 8), makeInt(IntegerType::kMaxWidth - 8, 64));
  ASSERT_TRUE(succeeded(widest));
  EXPECT_EQ(widest->getBitWidth(), IntegerType::kMaxWidth);
  EXPECT_TRUE(messages.empty());
}

TEST_F(ValuesTest, EvaluateBinaryEquality) {
  Value s = ConstantOp::create(builder, loc,
                               StringAttr::get("a", StringType::get(&context)));
  // The operands only make the operation valid; the attributes compared below are passed in as
  // arguments.
  BinaryEqualityOp eq = PropEqOp::create(builder, loc, s, s);
  EXPECT_EQ(eq->getResult(0).getType(), builder.getI1Type());

  Type string = StringType::get(&context);
  Attribute a = StringAttr::get("a", string), b = StringAttr::get("b", string);
  // Same text as `a` but without the om string type. Attributes are uniqued by type as well as
  // content, so this is a different attribute and compares unequal.
  Attribute untypedA = builder.getStringAttr("a");
  Attribute m1s8 = omIntegerAttr(-1, intType(8, IntegerType::Signed));
  Attribute m1s64 = omIntegerAttr(-1, intType(64, IntegerType::Signed));
  // The low 8 bits of 255 equal those of -1 in 8 bits. Only widening with the sign tells them
  // apart: 0x00FF against 0xFFFF.
  Attribute c255s16 = omIntegerAttr(255, intType(16, IntegerType::Signed));
  Attribute t = builder.getBoolAttr(true), f = builder.getBoolAttr(false);

  struct Case {
    Attribute lhs, rhs;
    // `nullopt` means that the evaluation fails, which is distinct from the operands being
    // unequal.
    std::optional<bool> expected;
  };
  // Failing cases include mixed kinds in either order, two identical arrays, and a null right
  // side, so identity alone does not make two attributes comparable.
  const Case cases[] = {
      {a, a, true},
      {a, b, false},
      {a, untypedA, false},
      {m1s8, m1s64, true},
      {c255s16, m1s8, false},
      {t, t, true},
      {t, f, false},
      {a, m1s8, std::nullopt},
      {m1s8, a, std::nullopt},
      {t, a, std::nullopt},
      {builder.getArrayAttr({}), builder.getArrayAttr({}), std::nullopt},
      {a, Attribute(), std::nullopt},
  };
  for (auto [index, c] : llvm::enumerate(cases)) {
    SCOPED_TRACE(testing::Message() << "case " << index);
    FailureOr<Attribute> result = eq.evaluateBinaryEquality(c.lhs, c.rhs);
    ASSERT_EQ(succeeded(result), c.expected.has_value());
    if (c.expected)
      EXPECT_EQ(*result, builder.getBoolAttr(*c.expected));
  }
  // Unlike the integer operations, a failed equality evaluation emits no diagnostic.
  EXPECT_TRUE(messages.empty());
}

TEST_F(ValuesTest, MaterializeConstant) {
  auto *dialect = context.getLoadedDialect<OMDialect>();
  Attribute value = omIntegerAttr(5, intType(64, IntegerType::Signed));
  Type omInt = OMIntegerType::get(&context);

  // This is the hook through which MLIR's folder turns a folded attribute back into an operation;
  // a null result means that no constant can be made.
  Operation *op = dialect->materializeConstant(builder, value, omInt, loc);
  auto constant = dyn_cast_or_null<ConstantOp>(op);
  ASSERT_TRUE(constant);
  EXPECT_EQ(constant.getValue(), value);
  EXPECT_EQ(constant.getType(), omInt);

  // The types must be identical; untyped attributes are never materialized.
  EXPECT_EQ(
      dialect->materializeConstant(builder, value, builder.getI64Type(), loc),
      nullptr);
  EXPECT_EQ(dialect->materializeConstant(builder, builder.getArrayAttr({}),
                                         omInt, loc),
            nullptr);
  EXPECT_EQ(dialect->materializeConstant(builder, PathAttr::get(&context, {}),
                                         omInt, loc),
            nullptr);
  // A bool attribute has type `i1`, so it meets the identical-type rule without any om wrapper.
  Attribute flag = builder.getBoolAttr(true);
  Operation *boolean =
      dialect->materializeConstant(builder, flag, builder.getI1Type(), loc);
  ASSERT_TRUE(isa_and_nonnull<ConstantOp>(boolean));
  EXPECT_EQ(boolean->getResult(0).getType(), builder.getI1Type());
}

TEST_F(ValuesTest, Builders) {
  Type string = StringType::get(&context);
  Value s = ConstantOp::create(builder, loc, StringAttr::get("s", string));
  Value i8 = ConstantOp::create(builder, loc, builder.getI8IntegerAttr(3));

  // Inferred result types.
  EXPECT_EQ(AnyCastOp::create(builder, loc, s).getType(),
            AnyType::get(&context));
  EXPECT_EQ(IntegerAndOp::create(builder, loc, i8, i8).getType(),
            builder.getI8Type());
  // `!om.integer` carries no width, so operands of 8 and 16 bits still infer a result type. The
  // width mismatch is an error only when the values are evaluated.
  EXPECT_EQ(
      IntegerAddOp::create(builder, loc, omInteger(1, 8), omInteger(2, 16))
          .getType(),
      OMIntegerType::get(&context));
  Value list = ListCreateOp::create(builder, loc, ListType::get(string),
                                    ValueRange{s, s});
  EXPECT_EQ(
      ListConcatOp::create(builder, loc, ValueRange{list, list}).getType(),
      ListType::get(string));
  EXPECT_EQ(StringConcatOp::create(builder, loc, ValueRange{s, s}).getType(),
            string);
  auto assertion = PropertyAssertOp::create(
      builder, loc, PropEqOp::create(builder, loc, s, s), "must hold");
  EXPECT_EQ(assertion.getMessage(), "must hold");
  assertion.setMessage("changed");
  EXPECT_EQ(assertion.getMessageAttr(), builder.getStringAttr("changed"));

  // Inference from a dictionary, without a property record.
  SmallVector<Type> inferred;
  // The attribute is given under the name `value`, since inference has to find it in the
  // dictionary when the properties pointer is null.
  NamedAttribute value(builder.getStringAttr("value"),
                       StringAttr::get("d", string));
  EXPECT_TRUE(succeeded(ConstantOp::inferReturnTypes(
      &context, loc, {}, builder.getDictionaryAttr(value), nullptr, {},
      inferred)));
  ASSERT_EQ(inferred.size(), 1u);
  EXPECT_EQ(inferred.front(), string);
  inferred.clear();
  // With neither a property record nor a `value` entry there is nothing to take a type from, and
  // inference must fail rather than read a null attribute.
  EXPECT_TRUE(failed(ConstantOp::inferReturnTypes(&context, loc, {},
                                                  builder.getDictionaryAttr({}),
                                                  nullptr, {}, inferred)));

  // A typed constant whose value does not match its result fails the
  // same-type check first.
  auto mismatch = ConstantOp::create(
      builder, loc, string, omIntegerAttr(1, intType(8, IntegerType::Signed)));
  // Drops whatever earlier steps reported, so that `front()` below is the verifier's first
  // diagnostic.
  messages.clear();
  EXPECT_TRUE(failed(verify(mismatch.getOperation())));
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front(), "'om.constant' op failed to verify that all "
                              "of {value, result} have same type");
  // Removes the invalid constant so that it does not stay in the fixture's module.
  mismatch->erase();

  // A builtin integer attribute built unchecked with another type; text
  // cannot spell these.
  auto badInteger = [&](Type type) {
    messages.clear();
    auto constant = ConstantOp::create(
        builder, loc,
        cast<TypedAttr>(mlir::IntegerAttr::get(type, APInt(8, 1))));
    EXPECT_TRUE(failed(verify(constant.getOperation())));
    constant->erase();
    // Returns an empty string when nothing was reported, so the comparison fails normally instead
    // of calling `front()` on an empty vector. The messages are stored as text and outlive the
    // erased operation.
    return messages.empty() ? std::string() : messages.front();
  };
  EXPECT_EQ(badInteger(OMIntegerType::get(&context)),
            "'om.constant' op a constant of type '!om.integer' must be an om "
            "integer attribute");
  EXPECT_EQ(badInteger(builder.getF32Type()),
            "'om.constant' op a builtin integer attribute must have a builtin "
            "integer or index type, but got 'f32'");
}

// The dialect's rules need no context and report an error as a value, with
// the words the folds and the evaluator print.
TEST(IntegerRulesTest, ErrorsAreValues) {
  // Takes the width first and the value second, the reverse of `makeInt`.
  auto si = [](unsigned width, int64_t value) {
    return APSInt(APInt(width, value, /*isSigned=*/true), /*isUnsigned=*/false);
  };
  struct Case {
    IntegerOpKind kind;
    APSInt lhs, rhs;
    IntegerRuleError::Kind error;
    // The rule's words alone: no operation is involved, so the name prefix seen in the diagnostics
    // of `EvaluateIntegerOperation` is absent.
    const char *message;
  } cases[] = {
      {IntegerOpKind::Add, si(8, 1), si(16, 1),
       IntegerRuleError::Kind::WidthMismatch,
       "operands must have the same bit width, but got 8 and 16"},
      {IntegerOpKind::Shr, si(8, 1), si(8, -1),
       IntegerRuleError::Kind::NegativeShift,
       "shift amount must be non-negative"},
      {IntegerOpKind::Shl, si(8, 1),
       APSInt(APInt::getOneBitSet(72, 70), /*isUnsigned=*/false),
       IntegerRuleError::Kind::ShiftBeyond64Bits,
       "shift amount must be representable in 64 bits"},
      {IntegerOpKind::Shl, si(8, 1), si(32, 16777210),
       IntegerRuleError::Kind::ShiftTooWide,
       "shift amount too large: the result would be wider than 16777215 bits"},
  };
  for (const Case &c : cases) {
    // The result tests false when it holds an error. In the last case the width would be 8 +
    // 16777210 = 16777218, over the limit of 16777215.
    IntegerRuleResult result = applyIntegerRule(c.kind, c.lhs, c.rhs);
    ASSERT_FALSE(result) << c.message;
    EXPECT_EQ(result.getError().kind, c.error);
    EXPECT_EQ(result.getError().str(), c.message);
  }
  // A right shift by the width or more leaves the sign.
  IntegerRuleResult shr =
      applyIntegerRule(IntegerOpKind::Shr, si(8, -16), si(64, 1000));
  ASSERT_TRUE(shr);
  // Shifting by 1000 acts like shifting by 8: all bits of -16 leave and copies of the sign bit
  // remain, which is -1.
  EXPECT_EQ((*shr).getSExtValue(), -1);
}

// The width rule reads a 0-bit value as 0, in equality as in arithmetic.
TEST(IntegerRulesTest, ZeroBitValues) {
  APSInt zeroBits(APInt(0, uint64_t(0)), /*isUnsigned=*/false);
  APSInt minusOne(APInt(8, -1, /*isSigned=*/true), /*isUnsigned=*/false);
  EXPECT_EQ(extendToWidth(zeroBits, 8), APSInt(APInt(8, 0), false));
  EXPECT_EQ(evaluateEquality(EqualityOperand::ofOMInteger(zeroBits, false),
                             EqualityOperand::ofOMInteger(
                                 APSInt(APInt(8, 0), false), false)),
            std::optional<bool>(true));
  // Widened to 8 bits, the 0-bit value is 0 and not -1, so there is no sign bit to extend and the
  // two differ.
  EXPECT_EQ(evaluateEquality(EqualityOperand::ofOMInteger(zeroBits, false),
                             EqualityOperand::ofOMInteger(minusOne, false)),
            std::optional<bool>(false));
  // Values of different kinds are not compared.
  EXPECT_EQ(evaluateEquality(EqualityOperand::ofString("0"),
                             EqualityOperand::ofOMInteger(minusOne, false)),
            std::nullopt);
}

} // namespace

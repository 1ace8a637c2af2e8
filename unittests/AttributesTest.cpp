//===- AttributesTest.cpp - Attribute builders and target kinds -----------===//

#include "OMTest.h"
#include "om/OMAttributes.h"
#include "om/OMTypes.h"

using namespace mlir;
using namespace tessark;
using namespace tessark::om;

namespace {

using AttributesTest = OMTest;

// These tests build attributes directly through `get` and `getChecked`, without parsing any
// source. A rejected attribute comes back null and leaves its error in the fixture's `messages`,
// which grows over a test, so the expected counts include earlier errors. Attributes are uniqued
// in the shared context, so equality here means being the same attribute.
TEST_F(AttributesTest, ListVerification) {
  Type any = AnyType::get(&context);
  Type str = StringType::get(&context);
  auto strAttr = builder.getStringAttr("a");
  // This string carries the type `!om.string`, while `getStringAttr` gives MLIR's none type. Both
  // elements of the first list are therefore wrong for `!om.any`, and the message names the type
  // of the first.
  auto typedStr = StringAttr::get("a", str);

  // `getChecked` reports the first bad element only.
  EXPECT_FALSE(ListAttr::getChecked(emitError(), &context, any,
                                    builder.getArrayAttr({typedStr, strAttr})));
  // The nested array has no type at all, so it gets a different message from that of a wrong type;
  // the valid second element does not help.
  EXPECT_FALSE(ListAttr::getChecked(
      emitError(), &context, str,
      builder.getArrayAttr({builder.getArrayAttr({}), typedStr})));
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "an element of a list attribute must have a type "
                         "'!om.any' but got '!om.string'");
  EXPECT_EQ(messages[1],
            "an element of a list attribute must be a typed attr but got []");

  // With no elements to check, the list's type comes from the element type passed in.
  auto empty = ListAttr::getChecked(emitError(), &context, any,
                                    builder.getArrayAttr({}));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty.getType(), ListType::get(any));
}

TEST_F(AttributesTest, IntegerVerificationAndIdentity) {
  // `false` makes this `ui8`, the one signedness rejected; signless, signed and index values pass
  // below.
  auto unsignedValue =
      builder.getIntegerAttr(builder.getIntegerType(8, false), 1);
  EXPECT_FALSE(
      om::IntegerAttr::getChecked(emitError(), &context, unsignedValue));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "integers must be signed");

  auto signless = builder.getIntegerAttr(builder.getIntegerType(8), 1);
  auto signedValue = builder.getIntegerAttr(builder.getIntegerType(8, true), 1);
  auto index = builder.getIndexAttr(1);
  for (auto value : {signless, signedValue, index})
    EXPECT_TRUE(om::IntegerAttr::getChecked(emitError(), &context, value));
  EXPECT_EQ(messages.size(), 1u);

  auto a = om::IntegerAttr::get(&context, signless);
  auto b = om::IntegerAttr::get(&context, signedValue);
  // Both hold 1, but the wrapped attributes differ in type, `i8` against `si8`, and that keeps
  // them apart. The om type is the same for both.
  EXPECT_NE(a, b);
  EXPECT_EQ(a.getType(), b.getType());
  EXPECT_EQ(a.getType(), OMIntegerType::get(&context));
}

TEST_F(AttributesTest, SymbolRefBuilders) {
  OwningOpRef<ModuleOp> module = ModuleOp::create(loc, StringRef("Widget"));
  auto name = builder.getStringAttr("Widget");
  auto expected =
      om::SymbolRefAttr::get(&context, FlatSymbolRefAttr::get(name));
  // The overload for an operation takes the symbol name from it, here the module's own name, so
  // all three ways give one attribute.
  EXPECT_EQ(om::SymbolRefAttr::get(module->getOperation()), expected);
  EXPECT_EQ(om::SymbolRefAttr::get(name), expected);
  EXPECT_EQ(expected.getType(), SymbolRefType::get(&context));
}

TEST_F(AttributesTest, PathUniquing) {
  PathElement ab(builder.getStringAttr("A"), builder.getStringAttr("b"));
  PathElement xy(builder.getStringAttr("X"), builder.getStringAttr("y"));
  auto path = PathAttr::get(&context, {ab, xy});
  EXPECT_EQ(path, PathAttr::get(&context, {ab, xy}));
  // The order of the elements is part of the identity of a path.
  EXPECT_NE(path, PathAttr::get(&context, {xy, ab}));
  EXPECT_EQ(path.getPath().size(), 2u);
  EXPECT_EQ(path.getPath()[1], xy);
  EXPECT_TRUE(PathAttr::getChecked(emitError(), &context, {}));
  EXPECT_TRUE(messages.empty());
}

TEST_F(AttributesTest, TargetKinds) {
  EXPECT_EQ(stringifyTargetKind(TargetKind::reference), "reference");
  // 5 is no target kind: turning it into a string gives an empty one, and the lookup by number
  // below gives nothing.
  EXPECT_EQ(stringifyTargetKind(static_cast<TargetKind>(5)), "");
  EXPECT_EQ(symbolizeTargetKind("member_reference"),
            TargetKind::member_reference);
  // Names are matched with their case.
  EXPECT_FALSE(symbolizeTargetKind("Reference"));
  EXPECT_FALSE(symbolizeTargetKind(""));
  EXPECT_EQ(symbolizeTargetKind(2), TargetKind::member_instance);
  EXPECT_FALSE(symbolizeTargetKind(5));

  auto attr = TargetKindAttr::get(&context, TargetKind::member_reference);
  EXPECT_EQ(attr.getValue(), TargetKind::member_reference);
  // The kind is stored as a plain signless `i32` attribute, so `member_reference` equals a built
  // 3.
  EXPECT_EQ(Attribute(attr), builder.getI32IntegerAttr(3));

  // `isa` needs a signless 32-bit integer whose value is a kind. So 3 passes as `i32` but not as
  // `i64`, and `si32` and `ui32` fail on signedness.
  struct Case {
    Attribute attr;
    bool isTargetKind;
  } cases[] = {
      {builder.getI32IntegerAttr(3), true},
      {builder.getI32IntegerAttr(0), true},
      {builder.getI32IntegerAttr(5), false},
      {builder.getI64IntegerAttr(3), false},
      {builder.getIntegerAttr(builder.getIntegerType(32, true), 1), false},
      {builder.getIntegerAttr(builder.getIntegerType(32, false), 1), false},
      {builder.getStringAttr("reference"), false},
  };
  for (auto [i, c] : llvm::enumerate(cases))
    EXPECT_EQ(isa<TargetKindAttr>(c.attr), c.isTargetKind) << "case " << i;
}

} // namespace

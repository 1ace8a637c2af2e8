//===- ObjectTest.cpp - Object, field access and unknown value builders ---===//

#include "OMTest.h"
#include "mlir/IR/Verifier.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"
#include "om/OMOps.h"

using namespace mlir;
using namespace tessark::om;

namespace {

/// A module with a class `Widget(size) -> (size)`, an external class
/// `Ext(size) -> (size)` and a class `User(size)` whose body the tests fill
/// before its terminator.
class ObjectTest : public OMTest {
protected:
  // The base fixture has already left the builder at the end of the module, so the three classes
  // become siblings there. The insertion point moves into `User` last; moving it sooner would nest
  // the later classes in its body.
  ObjectTest() {
    intType = OMIntegerType::get(&context);

    widget = ClassOp::buildSimpleClassOp(builder, loc, "Widget", {"size"},
                                         {"size"}, {intType});
    ext = ClassExternOp::create(
        builder, loc, "Ext", {"size"}, {builder.getStringAttr("size")},
        {makeFieldType(builder.getStringAttr("size"), intType)});
    // The external class gets its block by hand, with one argument to match its one formal
    // parameter name.
    ext.getBody().emplaceBlock().addArgument(intType, loc);
    user = ClassOp::buildSimpleClassOp(builder, loc, "User", {"size"}, {}, {});
    Block *body = user.getBodyBlock();
    // `User` is built without field types, and its parameter's block argument is added here. The
    // tests use that argument as a ready operand of integer type.
    size = body->addArgument(intType, loc);
    // Operations built by the tests go in front of the terminator, which has to stay last for the
    // block to verify.
    builder.setInsertionPoint(body->getTerminator());
  }

  // Types are uniqued, so the result can be compared with an operation's type directly. The name
  // is not looked up: UnknownValueBuilders passes one that no class has.
  ClassType classType(StringRef name) {
    return ClassType::get(&context, FlatSymbolRefAttr::get(&context, name));
  }

  Type intType;
  // These are plain handles to operations that the fixture's `module` owns.
  ClassOp widget, user;
  ClassExternOp ext;
  Value size;
};

TEST_F(ObjectTest, ObjectFromClassOp) {
  // This builder takes the class operation itself and derives both the result type and the symbol
  // reference from it.
  auto object = ObjectOp::create(builder, loc, widget, ValueRange{size});
  EXPECT_EQ(object.getType(), classType("Widget"));
  EXPECT_EQ(object.getClassNameAttr(),
            FlatSymbolRefAttr::get(&context, "Widget"));
  EXPECT_EQ(object.getClassName(), "Widget");
  ASSERT_EQ(object.getActualParams().size(), 1u);
  EXPECT_EQ(object.getActualParams()[0], size);
  EXPECT_TRUE(succeeded(verify(*module)));

  // The setter takes a bare name and stores it as a flat symbol reference. It comes after the
  // verification because the module has no class `Other`.
  object.setClassName("Other");
  EXPECT_EQ(object.getClassNameAttr(),
            FlatSymbolRefAttr::get(&context, "Other"));
}

TEST_F(ObjectTest, ObjectFromTypeAndName) {
  // Here the result type and the class name are passed separately, so the caller has to keep the
  // two in agreement. The two builders differ in taking the name as an attribute or as a string.
  auto fromAttr =
      ObjectOp::create(builder, loc, classType("Ext"),
                       FlatSymbolRefAttr::get(&context, "Ext"), {size});
  auto fromName = ObjectOp::create(builder, loc, TypeRange{classType("Ext")},
                                   "Ext", ValueRange{size});
  for (ObjectOp object : {fromAttr, fromName}) {
    EXPECT_EQ(object.getType(), classType("Ext"));
    EXPECT_EQ(object.getClassName(), "Ext");
    EXPECT_EQ(object.getNumOperands(), 1u);
  }
  EXPECT_TRUE(succeeded(verify(*module)));
}

TEST_F(ObjectTest, ElaboratedObjectFromEitherClassOp) {
  // Both kinds of class are wrapped in the ClassLike interface, so one builder serves them both.
  for (ClassLike classLike :
       {ClassLike(widget.getOperation()), ClassLike(ext.getOperation())}) {
    // The operands are field values, not actual parameters. `Widget` and `Ext` each have a single
    // integer field, so `size` fits either.
    auto object = ElaboratedObjectOp::create(builder, loc, classLike, {size});
    EXPECT_EQ(object.getType(), classType(classLike.getSymName()));
    EXPECT_EQ(object.getClassName(), classLike.getSymName());
    ASSERT_EQ(object.getFieldValues().size(), 1u);
    EXPECT_EQ(object.getFieldValues()[0], size);
  }
  auto fromName = ElaboratedObjectOp::create(builder, loc, classType("Widget"),
                                             "Widget", ValueRange{size});
  EXPECT_EQ(fromName.getClassName(), "Widget");
  EXPECT_TRUE(succeeded(verify(*module)));
}

TEST_F(ObjectTest, BuildersCheckNothingAgainstTheClass) {
  // Wrong parameter count, wrong field type: built as asked, rejected by the
  // verifier.
  auto object = ObjectOp::create(builder, loc, widget, ValueRange{});
  EXPECT_TRUE(object.getActualParams().empty());
  // The whole module is verified, because checking the operands takes a symbol lookup of the class
  // from the enclosing module.
  EXPECT_TRUE(failed(verify(*module)));
  // Removed so that the next verification meets just the second mistake. If it stayed, its error
  // would be reported again and spoil the message count.
  object.erase();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "'om.object' op actual parameter list doesn't match "
                         "formal parameter list");

  // The unknown value provides a string where `Ext` declares an integer field. It remains in
  // `User` after the object is erased.
  auto elaborated = ElaboratedObjectOp::create(
      builder, loc, ClassLike(ext.getOperation()),
      ValueRange{UnknownValueOp::create(builder, loc, StringType::get(&context))
                     .getResult()});
  EXPECT_TRUE(failed(verify(*module)));
  elaborated.erase();
  // Messages accumulate over the test, so the first one is still counted and the new one is at
  // index 1.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1], "'om.elaborated_object' op field value type for "
                         "\"size\" ('!om.string') doesn't match class field "
                         "type ('!om.integer')");
}

TEST_F(ObjectTest, FieldAccessBuilders) {
  Value object = ObjectOp::create(builder, loc, widget, ValueRange{size});
  StringAttr sizeAttr = builder.getStringAttr("size");
  // Four builders for the same operation: the result type as a type or a range, the field name as
  // an attribute or a string. The loop below expects identical results from them.
  ObjectFieldOp fields[] = {
      ObjectFieldOp::create(builder, loc, intType, object, sizeAttr),
      ObjectFieldOp::create(builder, loc, TypeRange{intType}, object, sizeAttr),
      ObjectFieldOp::create(builder, loc, intType, object, "size"),
      ObjectFieldOp::create(builder, loc, TypeRange{intType}, object, "size"),
  };
  for (ObjectFieldOp field : fields) {
    EXPECT_EQ(field.getType(), intType);
    EXPECT_EQ(field.getObject(), object);
    EXPECT_EQ(field.getFieldAttr(), sizeAttr);
    EXPECT_EQ(field.getField(), "size");
  }
  EXPECT_TRUE(succeeded(verify(*module)));

  // One of the four reads is changed, so the verification has a single error to report.
  fields[0].setField("missing");
  EXPECT_EQ(fields[0].getFieldAttr(), builder.getStringAttr("missing"));
  EXPECT_TRUE(failed(verify(*module)));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0],
            "'om.object.field' op referenced non-existent field \"missing\"");
}

TEST_F(ObjectTest, FieldTypeIsLookedUpInFieldTypesOnly) {
  // A type entry without a field name is found; a field name without a type
  // entry is not. (Such an external class fails its own verification, so the
  // field reads are checked directly.)
  ext.setFieldNamesAttr(builder.getArrayAttr({builder.getStringAttr("bare")}));
  // Replaces the `size` entry, leaving the names list and the type dictionary with no name in
  // common.
  ext.setFieldTypesAttr(builder.getDictionaryAttr(
      {makeFieldType(builder.getStringAttr("hidden"), intType)}));
  Value object =
      ObjectOp::create(builder, loc, classType("Ext"), "Ext", ValueRange{size});
  auto hidden = ObjectFieldOp::create(builder, loc, intType, object, "hidden");
  auto bare = ObjectFieldOp::create(builder, loc, intType, object, "bare");
  SymbolTableCollection symbolTables;
  EXPECT_TRUE(succeeded(hidden.verifySymbolUses(symbolTables)));
  EXPECT_TRUE(failed(bare.verifySymbolUses(symbolTables)));
  // The single message belongs to `bare`, so the lookup of `hidden` succeeded without reporting
  // anything.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0],
            "'om.object.field' op referenced non-existent field \"bare\"");
}

TEST_F(ObjectTest, UnknownValueBuilders) {
  auto fromType = UnknownValueOp::create(builder, loc, classType("Ext"));
  auto fromRange =
      UnknownValueOp::create(builder, loc, TypeRange{classType("Widget")});
  EXPECT_EQ(fromType.getType(), classType("Ext"));
  EXPECT_EQ(fromRange.getType(), classType("Widget"));
  EXPECT_TRUE(succeeded(verify(*module)));

  // Built after the successful verification, since a reference to an absent class makes the whole
  // module fail.
  UnknownValueOp::create(builder, loc, classType("Missing"));
  EXPECT_TRUE(failed(verify(*module)));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0],
            "'om.unknown' op refers to non-existant class (\"Missing\")");
}

TEST_F(ObjectTest, MemoryEffects) {
  auto object = ObjectOp::create(builder, loc, widget, ValueRange{size});
  auto elaborated = ElaboratedObjectOp::create(
      builder, loc, ClassLike(widget.getOperation()), {size});
  auto field = ObjectFieldOp::create(builder, loc, intType, object, "size");
  auto unknown = UnknownValueOp::create(builder, loc, intType);

  // Unknown effects: no effect interface at all.
  EXPECT_FALSE(isa<MemoryEffectOpInterface>(object.getOperation()));
  EXPECT_FALSE(isa<MemoryEffectOpInterface>(unknown.getOperation()));
  EXPECT_FALSE(isMemoryEffectFree(object));
  // This query ignores uses, so the field access on `object` has no bearing on it. Unknown effects
  // are enough to keep an operation.
  EXPECT_FALSE(wouldOpBeTriviallyDead(object));
  EXPECT_FALSE(wouldOpBeTriviallyDead(unknown));

  // One allocation of the result on the default resource; not speculatable.
  SmallVector<MemoryEffects::EffectInstance> effects;
  cast<MemoryEffectOpInterface>(elaborated.getOperation()).getEffects(effects);
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_TRUE(isa<MemoryEffects::Allocate>(effects[0].getEffect()));
  EXPECT_EQ(effects[0].getValue(), elaborated.getResult());
  EXPECT_EQ(effects[0].getResource(), SideEffects::DefaultResource::get());
  // Without this interface the operation may not be executed speculatively, for example hoisted
  // out of a branch, even though it can be deleted when unused.
  EXPECT_FALSE(isa<ConditionallySpeculatable>(elaborated.getOperation()));
  // An allocation whose value is the operation's own result does not keep it alive: if nobody uses
  // the object, dropping it is not observable.
  EXPECT_TRUE(wouldOpBeTriviallyDead(elaborated));

  // Field access is pure.
  effects.clear();
  // getEffects() appends to the vector, so the allocation collected above had to be cleared for
  // the emptiness check to mean anything.
  cast<MemoryEffectOpInterface>(field.getOperation()).getEffects(effects);
  EXPECT_TRUE(effects.empty());
  // Purity takes both freedom from effects and speculatability, so this asks for more than the
  // empty effect list.
  EXPECT_TRUE(isPure(field));
}

} // namespace

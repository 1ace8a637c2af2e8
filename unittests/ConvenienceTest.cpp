//===- ConvenienceTest.cpp - Builders and editing beyond the generated ----===//

#include "OMTest.h"
#include "hw/HWOps.h"
#include "mlir/IR/ImplicitLocOpBuilder.h"
#include "mlir/IR/Verifier.h"
#include "mlir/Parser/Parser.h"
#include "om/OMOps.h"
#include "om/OMUtils.h"

using namespace mlir;
using namespace tessark::om;
namespace om = tessark::om;

namespace {

// Tests the hand-written builders and editing functions of the om and hw dialects on small
// modules. A test creates operations with `builder` or parses them into the fixture's module,
// applies the function in question, and then compares printed text, attributes and the verifier's
// verdict. Operations inside a class body go in front of its terminator, mostly through a second
// builder. Expected errors are read from `messages`, which the tests clear before each call that
// is meant to fail.
class ConvenienceTest : public OMTest {
protected:
  ConvenienceTest() { intType = OMIntegerType::get(&context); }

  /// Parses `source` into the module.
  void parse(StringRef source) {
    // The operations are parsed into a temporary block and then moved to the end of the module
    // body, so whatever the module already holds stays in front. On a parse error ASSERT_TRUE
    // returns from this helper only: nothing is moved and the calling test goes on.
    Block block;
    ASSERT_TRUE(succeeded(parseSourceString(source, &block, &context)));
    module->getBody()->getOperations().splice(module->getBody()->end(),
                                              block.getOperations());
  }

  // The result is null both when no symbol has the name and when the symbol is not an OpT. Only
  // symbols directly in the module are found, not those of a nested module.
  template <typename OpT = ClassLike> OpT lookup(StringRef name) {
    return dyn_cast_or_null<OpT>(SymbolTable::lookupSymbolIn(*module, name));
  }

  /// The printed form of `op`, which need not verify.
  static std::string printOp(Operation *op) {
    // Without assumeVerified the printer would verify first and fall back to the generic form for
    // an invalid operation, which the expected custom syntax would not match.
    return OMTest::print(op, OpPrintingFlags().assumeVerified());
  }

  StringAttr str(StringRef value) { return builder.getStringAttr(value); }

  // Line and column are fixed, so two of these locations are equal exactly when their file names
  // are.
  Location fileLoc(StringRef file) {
    return FileLineColLoc::get(&context, file, 1, 1);
  }

  Type intType;
};

//===----------------------------------------------------------------------===//
// Class bodies
//===----------------------------------------------------------------------===//

TEST_F(ConvenienceTest, AddEntryBlockGivesAClassThatVerifies) {
  // The body in one call, then the fields through updateFields.
  auto classOp = ClassOp::create(builder, fileLoc("class"), "Widget",
                                 ArrayRef<StringRef>{"w", "n"});
  Block *body = classOp.addEntryBlock({intType, StringType::get(&context)});
  ASSERT_EQ(body, classOp.getBodyBlock());
  ASSERT_EQ(body->getNumArguments(), 2u);
  EXPECT_EQ(body->getArgument(1).getType(), StringType::get(&context));
  // No locations were passed to addEntryBlock, so the arguments take the one of the class.
  EXPECT_EQ(body->getArgument(0).getLoc(), fileLoc("class"));
  auto fields = dyn_cast<ClassFieldsOp>(body->getTerminator());
  ASSERT_TRUE(fields);
  EXPECT_TRUE(fields.getFields().empty());
  EXPECT_FALSE(fields.getFieldLocs());
  EXPECT_TRUE(succeeded(verify(*module)));

  // The three lists run in parallel: entry 0 of each together describes the one field `width`.
  classOp.updateFields({loc}, {body->getArgument(0)}, {str("width")});
  EXPECT_TRUE(succeeded(verify(*module)));
  // Only the header is compared, up to the first newline. The two spaces before the arrow are part
  // of what the printer writes.
  EXPECT_EQ(printOp(classOp).substr(0, printOp(classOp).find('\n')),
            "om.class @Widget(%w: !om.integer, %n: !om.string)  -> (width: "
            "!om.integer) {");

  // An external class gets no terminator; given locations are used.
  auto ext = ClassExternOp::create(
      builder, loc, "Ext", ArrayRef<StringRef>{"a"},
      ArrayRef<Attribute>{str("x")},
      ArrayRef<NamedAttribute>{makeFieldType(str("x"), intType)});
  Block *extBody = ext.addEntryBlock({intType}, {fileLoc("a")});
  EXPECT_TRUE(extBody->empty());
  EXPECT_EQ(extBody->getArgument(0).getLoc(), fileLoc("a"));
  EXPECT_TRUE(succeeded(verify(*module)));
  EXPECT_TRUE(messages.empty());
}

TEST_F(ConvenienceTest, EnsureTerminatorAddsEmptyFields) {
  auto classOp = ClassOp::create(builder, loc, "Empty");
  // A bare block without a terminator is the state that ensureTerminator has to complete.
  classOp.getBody().emplaceBlock();
  ClassOp::ensureTerminator(classOp.getBody(), builder, loc);
  EXPECT_TRUE(isa<ClassFieldsOp>(classOp.getBodyBlock()->getTerminator()));
  // A second call keeps the one terminator.
  ClassOp::ensureTerminator(classOp.getBody(), builder, loc);
  EXPECT_EQ(classOp.getBodyBlock()->getOperations().size(), 1u);
  EXPECT_TRUE(succeeded(verify(*module)));

  // The operand-less builder itself.
  OpBuilder inner = OpBuilder::atBlockBegin(classOp.getBodyBlock());
  // Inserted at the start of the block, ahead of the terminator that is already there, so the
  // block holds two ClassFieldsOp for a moment.
  auto fields = ClassFieldsOp::create(inner, loc);
  EXPECT_EQ(fields->getNumOperands(), 0u);
  EXPECT_FALSE(fields.getFieldLocs());
  // A terminator may stand only at the end of its block, so this extra one must not remain.
  fields.erase();
}

//===----------------------------------------------------------------------===//
// Builders
//===----------------------------------------------------------------------===//

TEST_F(ConvenienceTest, IntegerAttrFromNumbers) {
  struct Case {
    om::IntegerAttr attr;
    const char *printed;
  };
  // The width comes from the input: an int64_t gives si64, and the signed -3 truncated to 8 bits
  // gives si8. The unsigned 255 fills all 8 bits and would read as -1 if they were taken as
  // signed, hence si9. In the same way 2^128 - 1 grows from 128 to 129 bits.
  Case cases[] = {
      {om::IntegerAttr::get(&context, int64_t(-3)),
       "#om.integer<-3 : si64> : !om.integer"},
      {om::IntegerAttr::get(&context, INT64_MIN),
       "#om.integer<-9223372036854775808 : si64> : !om.integer"},
      {om::IntegerAttr::get(&context, llvm::APSInt::get(-3).trunc(8)),
       "#om.integer<-3 : si8> : !om.integer"},
      // Unsigned values get one more bit, so they keep their value.
      {om::IntegerAttr::get(&context, llvm::APSInt::getUnsigned(255).trunc(8)),
       "#om.integer<255 : si9> : !om.integer"},
      {om::IntegerAttr::get(&context,
                            llvm::APSInt(llvm::APInt::getMaxValue(128), true)),
       "#om.integer<340282366920938463463374607431768211455 : si129> : "
       "!om.integer"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(print(c.attr), c.printed);
    EXPECT_TRUE(
        succeeded(om::IntegerAttr::verify(emitError(), c.attr.getValue())));
  }
  // Attributes are uniqued, so this holds only if value and width both agree: APSInt::get makes a
  // signed 64-bit number, as the int64_t overload does.
  EXPECT_EQ(om::IntegerAttr::get(&context, int64_t(7)),
            om::IntegerAttr::get(&context, llvm::APSInt::get(7)));
}

TEST_F(ConvenienceTest, ObjectOfAnyClassAndTypedFieldRead) {
  parse(R"mlir(
    om.class.extern @Ext(%a: !om.integer) -> (x: !om.integer, s: !om.string) {}
    om.class @User(%a: !om.integer) {
      om.class.fields
    }
  )mlir");
  auto user = lookup<ClassOp>("User");
  // Inserts in front of the terminator and carries `loc`, so the create calls on `b` need no
  // location argument.
  ImplicitLocOpBuilder b(loc, user.getBodyBlock()->getTerminator());
  SymbolTableCollection symbolTables;

  // The class is passed as a ClassLike, so an external one will do. The result type is made from
  // its symbol name.
  auto object = ObjectOp::create(
      b, lookup("Ext"), ValueRange{user.getBodyBlock()->getArgument(0)});
  EXPECT_EQ(print(object.getType()), "!om.class.type<@Ext>");
  // No result type is given: it is looked up in the class, where `s` is declared as !om.string.
  // The lookup can fail, hence the FailureOr.
  FailureOr<ObjectFieldOp> read =
      ObjectFieldOp::create(b, symbolTables, object, "s");
  ASSERT_TRUE(succeeded(read));
  EXPECT_EQ(read->getType(), StringType::get(&context));
  EXPECT_EQ(read->getField(), "s");
  EXPECT_TRUE(succeeded(verify(*module)));

  // Failures report what the verifier would and build nothing.
  Value notAnObject = user.getBodyBlock()->getArgument(0);
  // Gives a value of an object type whose class does not exist, which an ObjectOp built from a
  // class could not provide.
  auto otherClass = UnknownValueOp::create(
      b, ClassType::get(&context, FlatSymbolRefAttr::get(&context, "Nope")));
  struct Case {
    Value object;
    const char *field;
    const char *message;
  };
  Case cases[] = {
      {object, "y", "referenced non-existent field \"y\""},
      {otherClass, "x", "class \"Nope\" was not found"},
      {notAnObject, "x",
       "expected an object, but got a value of type '!om.integer'"},
  };
  // Counted after `otherClass` was inserted, so a different number below could only come from the
  // failing create calls.
  size_t numOps = user.getBodyBlock()->getOperations().size();
  for (const Case &c : cases) {
    messages.clear();
    EXPECT_TRUE(
        failed(ObjectFieldOp::create(b, loc, symbolTables, c.object, c.field)));
    ASSERT_EQ(messages.size(), 1u) << c.message;
    EXPECT_EQ(messages[0], c.message);
  }
  EXPECT_EQ(user.getBodyBlock()->getOperations().size(), numOps);

  // Without an insertion point there is nowhere to look the class up from.
  OpBuilder detached(&context);
  // The object and its field `x` are valid here and only the builder differs, yet the error is the
  // one for an absent class.
  messages.clear();
  EXPECT_TRUE(
      failed(ObjectFieldOp::create(detached, loc, symbolTables, object, "x")));
  EXPECT_EQ(messages, std::vector<std::string>{"class \"Ext\" was not found"});
}

TEST_F(ConvenienceTest, ListsFromValues) {
  auto classOp = ClassOp::create(builder, loc, "L", ArrayRef<StringRef>{"a"});
  Value a = classOp.addEntryBlock({intType})->getArgument(0);
  ImplicitLocOpBuilder b(loc, classOp.getBodyBlock()->getTerminator());

  // The element type is taken from the values, so this form needs at least one of them.
  auto fromValues = ListCreateOp::create(b, ValueRange{a, a});
  EXPECT_EQ(fromValues.getType(), ListType::get(intType));
  EXPECT_EQ(fromValues.getInputs().size(), 2u);
  // With no values there is nothing to derive the element type from, so it is passed explicitly.
  auto empty = ListCreateOp::createWithElementType(b, StringType::get(&context),
                                                   ValueRange{});
  EXPECT_EQ(print(empty.getType()), "!om.list<!om.string>");
  auto nested = ListCreateOp::createWithElementType(
      builder, loc, ListType::get(intType), ValueRange{fromValues});
  // `builder` inserts at module level, but the list uses `fromValues` from the class body. It has
  // to move there, behind the definition of its operand and before the terminator, or the module
  // would not verify.
  nested->moveBefore(classOp.getBodyBlock()->getTerminator());
  EXPECT_EQ(print(nested.getType()), "!om.list<!om.list<!om.integer>>");
  EXPECT_TRUE(succeeded(verify(*module)));
}

TEST_F(ConvenienceTest, FrozenPathsFromPathStrings) {
  auto classOp =
      ClassOp::create(builder, loc, "P", ArrayRef<StringRef>{"base"});
  Value base = classOp.addEntryBlock({FrozenBasePathType::get(&context)})
                   ->getArgument(0);
  ImplicitLocOpBuilder b(loc, classOp.getBodyBlock()->getTerminator());

  // What the builders accept and reject is what the parser does.
  struct Case {
    const char *path;
    bool base;           // a base path string
    const char *printed; // null: rejected
  };
  // The two kinds differ at the edges: the empty string is a base path but not a path, while "Top"
  // alone is a path but not a base path.
  Case cases[] = {
      {"Top/core:Core/alu", true,
       "om.frozenbasepath_create %base \"Top/core:Core/alu\""},
      {"", true, "om.frozenbasepath_create %base \"\""},
      {"Top", true, nullptr},
      {"Top/core:Core/alu:ALU>regs[3].valid", false,
       "om.frozenpath_create reference %base "
       "\"Top/core:Core/alu:ALU>regs[3].valid\""},
      {"Top", false, "om.frozenpath_create reference %base \"Top\""},
      {"", false, nullptr},
      {"Top/a :A", false, nullptr},
  };
  for (const Case &c : cases) {
    messages.clear();
    // Stays null when the builder fails, so both kinds of path can share the checks below.
    Operation *op = nullptr;
    if (c.base) {
      FailureOr<FrozenBasePathCreateOp> created =
          FrozenBasePathCreateOp::create(b, base, c.path);
      if (succeeded(created))
        op = *created;
    } else {
      FailureOr<FrozenPathCreateOp> created = FrozenPathCreateOp::create(
          b, loc, TargetKind::reference, base, c.path);
      if (succeeded(created))
        op = *created;
    }
    // A rejected string must yield no operation and exactly one message, whose wording depends on
    // the kind of path.
    if (!c.printed) {
      EXPECT_FALSE(op) << c.path;
      EXPECT_EQ(messages, std::vector<std::string>{c.base ? "invalid base path"
                                                          : "invalid path"})
          << c.path;
      continue;
    }
    ASSERT_TRUE(op) << c.path;
    EXPECT_TRUE(messages.empty());
    std::string text = printOp(op);
    // A search instead of a comparison, since the printed operation may have more text around the
    // expected part.
    EXPECT_NE(text.find(c.printed), std::string::npos) << text;
    // Removed so that each row starts from the same class body.
    op->erase();
  }
}

TEST_F(ConvenienceTest, HierPathFromSteps) {
  // Each step is a pair of module and instance name. An empty instance name, as in the last step,
  // leaves a reference to the module alone: @ALU.
  auto hierPath = tessark::hw::HierPathOp::create(
      builder, loc, "p", {{"SoC", "cpu0"}, {"Core", "alu"}, {"ALU", ""}});
  EXPECT_EQ(printOp(hierPath),
            "hw.hierpath @p [@SoC::@cpu0, @Core::@alu, @ALU]");
  // This one stays in the module too, so the verification at the end of the test also covers a
  // path with no steps.
  auto empty = tessark::hw::HierPathOp::create(builder, loc, "none", {});
  EXPECT_EQ(printOp(empty), "hw.hierpath @none []");

  // An om path can name it.
  auto classOp =
      ClassOp::create(builder, loc, "C", ArrayRef<StringRef>{"base"});
  Value base =
      classOp.addEntryBlock({BasePathType::get(&context)})->getArgument(0);
  OpBuilder inner(classOp.getBodyBlock()->getTerminator());
  // "p" is the symbol name of the hierpath created above, not a path string as the frozen builders
  // take it.
  PathCreateOp::create(inner, loc, TargetKind::instance, base, "p");
  EXPECT_TRUE(succeeded(verify(*module)));
}

//===----------------------------------------------------------------------===//
// Editing through ClassLike
//===----------------------------------------------------------------------===//

TEST_F(ConvenienceTest, FieldSettersThroughClassLike) {
  parse(R"mlir(
    om.class @C(%a: !om.integer) -> (x: !om.integer) {
      om.class.fields %a : !om.integer
    }
    om.class.extern @E(%a: !om.integer) -> (x: !om.integer) {}
  )mlir");
  // Runs the same edits on a class with a body and on an external one. The names array and the
  // type dictionary disagree between the two setter calls, so the module is verified only after
  // both are done.
  for (StringRef name : {"C", "E"}) {
    ClassLike classLike = lookup(name);
    classLike.setFieldNames(builder.getStrArrayAttr({"y"}));
    classLike.setFieldTypes(
        builder.getDictionaryAttr({makeFieldType(str("y"), intType)}));
    EXPECT_EQ(classLike.getFieldNames(), builder.getStrArrayAttr({"y"}));
    EXPECT_EQ(classLike.getFieldType(str("y")), intType);
    // A null type means that the dictionary has no entry of that name, so the old field is really
    // gone.
    EXPECT_FALSE(classLike.getFieldType(str("x")));
  }
  EXPECT_TRUE(succeeded(verify(*module)));
}

TEST_F(ConvenienceTest, RenameFieldAndItsReaders) {
  // `x` of A is read in B, in A itself and through a list of objects; `x` of
  // C and the `x` of another A in a nested module are other fields.
  parse(R"mlir(
    om.class @A(%n: !om.integer) -> (x: !om.integer, y: !om.integer) {
      %self = om.object @A(%n) : (!om.integer) -> !om.class.type<@A>
      %r = om.object.field %self["x"] : (!om.class.type<@A>) -> !om.integer
      om.class.fields %n, %r : !om.integer, !om.integer
    }
    om.class.extern @C() -> (x: !om.integer) {}
    om.class @B(%a: !om.class.type<@A>, %c: !om.class.type<@C>)
        -> (ax: !om.integer, cx: !om.integer) {
      %ax = om.object.field %a["x"] : (!om.class.type<@A>) -> !om.integer
      %cx = om.object.field %c["x"] : (!om.class.type<@C>) -> !om.integer
      om.class.fields %ax, %cx : !om.integer, !om.integer
    }
    module @inner {
      om.class.extern @A() -> (x: !om.string) {}
      om.class @D(%a: !om.class.type<@A>) -> (ax: !om.string) {
        %ax = om.object.field %a["x"] : (!om.class.type<@A>) -> !om.string
        om.class.fields %ax : !om.string
      }
    }
  )mlir");
  ClassLike a = lookup("A");
  ASSERT_TRUE(succeeded(renameField(a, str("x"), str("size"), *module)));
  EXPECT_EQ(a.getFieldNames(), builder.getStrArrayAttr({"size", "y"}));
  EXPECT_EQ(a.getFieldType(str("size")), intType);
  EXPECT_FALSE(a.getFieldType(str("x")));
  // Would fail if a reader of A still asked for `x`, since the class no longer has that field.
  EXPECT_TRUE(succeeded(verify(*module)));

  std::vector<std::string> fields;
  module->walk(
      [&](ObjectFieldOp op) { fields.push_back(op.getField().str()); });
  // The walk meets the reads in source order: the one in A, %ax and %cx in B, then the one in
  // @inner. The first two read the renamed field, the last two fields of other classes.
  EXPECT_EQ(fields, (std::vector<std::string>{"size", "size", "x", "x"}));

  // Errors change nothing.
  struct Case {
    const char *from, *to, *message;
  };
  // The rename above has taken effect, so `x` is now the missing name, and `size` collides with
  // the existing `y`.
  Case cases[] = {
      {"x", "z", "'om.class' op has no field \"x\""},
      {"size", "y", "'om.class' op already has a field \"y\""},
  };
  for (const Case &c : cases) {
    messages.clear();
    EXPECT_TRUE(failed(renameField(a, str(c.from), str(c.to), *module)));
    EXPECT_EQ(messages, std::vector<std::string>{c.message});
  }
  EXPECT_EQ(a.getFieldNames(), builder.getStrArrayAttr({"size", "y"}));
  // A field may be renamed to its own name: the existing `y` is not a duplicate here, unlike in
  // the case above.
  EXPECT_TRUE(succeeded(renameField(a, str("y"), str("y"), *module)));
  EXPECT_TRUE(succeeded(verify(*module)));
}

TEST_F(ConvenienceTest, FreeFunctionsInTheDialectNamespace) {
  // The names denote the global functions themselves, so that the
  // unqualified call after `using namespace tessark::om` is not ambiguous.
  EXPECT_EQ(&om::makeFieldType, &::makeFieldType);
  EXPECT_EQ(&om::getClassLikeAsmBlockArgumentNames,
            &::getClassLikeAsmBlockArgumentNames);
  // Name lookup finds both the global function and the one in the namespace here, which compiles
  // because they are the same entity.
  EXPECT_EQ(makeFieldType(str("x"), intType).getValue(),
            TypeAttr::get(intType));
}

} // namespace

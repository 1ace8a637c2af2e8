//===- ClassTest.cpp - Class interface, builders and field editing --------===//

#include "OMTest.h"
#include "mlir/IR/AttrTypeSubElements.h"
#include "mlir/IR/Verifier.h"
#include "mlir/Parser/Parser.h"
#include "om/OMOps.h"
#include "om/OMTypes.h"

using namespace mlir;
using namespace tessark::om;

namespace {

// The tests put classes into the fixture's module, either parsed from text or made by the
// builders, and check accessors, verifier errors, printing and field editing. A class keeps its
// fields in several places that must agree: the list of names, the dictionary of types and the
// operands of the terminator, with locations on the terminator and in its optional `field_locs`.
// The editing tests change fields and then check these places against each other, often by
// verifying the module. The helpers here parse, print and build the locations the tests compare.
class ClassTest : public OMTest {
protected:
  // The sources use operations such as `test.value`, whose dialect is not registered; without this
  // they could not be parsed or created.
  ClassTest() { context.allowUnregisteredDialects(); }

  /// Parse `source` into the module and return its first class; the module
  /// is verified afterwards only when `verifyAfterParse` is set.
  template <typename OpT = ClassLike>
  OpT parse(StringRef source, bool verifyAfterParse = true) {
    // Parsing goes into a temporary block, so a source that fails leaves the module as it was and
    // gives a null class.
    Block block;
    if (failed(parseSourceString(source, &block,
                                 ParserConfig(&context, verifyAfterParse))))
      return {};
    // Splicing moves the operations without copying them, so they outlive the local block.
    module->getBody()->getOperations().splice(module->getBody()->end(),
                                              block.getOperations());
    // The search covers the top level of the whole module, not just the new operations: after a
    // second call it would still find a matching class from the first.
    for (Operation &op : *module->getBody())
      if (auto classOp = dyn_cast<OpT>(op))
        return classOp;
    return {};
  }

  // Without `assumeVerified` the printer would verify first and fall back to the generic form for
  // an invalid class, and the tests of broken classes expect the custom form.
  static std::string print(Operation *op) {
    return OMTest::print(op, OpPrintingFlags().assumeVerified());
  }

  // Line and column are fixed at 1, so two locations differ just by file name, and `fileLoc("l")`
  // equals `loc("l":1:1)` in a parsed source.
  Location fileLoc(StringRef file) {
    return FileLineColLoc::get(&context, file, 1, 1);
  }

  /// The fused location of the locations `list` (already without repeats or
  /// unknown locations) whose metadata lists `metadata`.
  Location fused(ArrayRef<Location> list, ArrayRef<Location> metadata) {
    // An array of `Location` does not convert to an array of `Attribute`, so the entries are
    // copied. Unlike `list`, the metadata may hold repeats and unknown locations.
    SmallVector<Attribute> attrs(metadata.begin(), metadata.end());
    return FusedLoc::get(&context, list, builder.getArrayAttr(attrs));
  }

  // The cast asserts, so this needs a class whose body already ends in its fields operation.
  static ClassFieldsOp terminator(ClassOp classOp) {
    return cast<ClassFieldsOp>(classOp.getBodyBlock()->getTerminator());
  }

  StringAttr str(StringRef value) { return builder.getStringAttr(value); }
};

TEST_F(ClassTest, ClassLikeMethods) {
  auto classLike = parse(R"mlir(
    om.class.extern @E(%a: !om.integer, %b: i1) -> (x: !om.integer, y: i1) {}
  )mlir");
  ASSERT_TRUE(classLike);
  EXPECT_EQ(classLike.getSymName(), "E");
  EXPECT_EQ(classLike.getSymNameAttr(), str("E"));
  EXPECT_EQ(classLike.getSymNameAttrName(), str("sym_name"));
  EXPECT_EQ(classLike.getFormalParamNames(),
            builder.getStrArrayAttr({"a", "b"}));
  EXPECT_EQ(classLike.getFormalParamNamesAttrName(), str("formalParamNames"));
  EXPECT_EQ(classLike.getFieldNames(), builder.getStrArrayAttr({"x", "y"}));
  EXPECT_EQ(classLike.getFieldTypes().size(), 2u);
  // Comparing addresses shows that the accessors return the operation's own region and block.
  EXPECT_EQ(&classLike.getBody(), &classLike->getRegion(0));
  EXPECT_EQ(classLike.getBodyBlock(), &classLike->getRegion(0).front());
  EXPECT_EQ(classLike.getBodyBlock()->getNumArguments(), 2u);
  // The interface method and the free function on the next line are two ways to the same lookup.
  EXPECT_EQ(classLike.getFieldType(str("x")), OMIntegerType::get(&context));
  EXPECT_EQ(getClassLikeFieldType(classLike, str("y")), builder.getI1Type());
  // An unknown field gives a null type rather than an error.
  EXPECT_FALSE(classLike.getFieldType(str("z")));
  EXPECT_FALSE(dyn_cast<ClassLike>(module->getOperation()));

  EXPECT_EQ(makeFieldType(str("x"), builder.getI1Type()),
            NamedAttribute(str("x"), TypeAttr::get(builder.getI1Type())));
  // The index is stored as an attribute of index type, not as `i32`.
  EXPECT_EQ(makeFieldIdx(&context, str("x"), 3),
            NamedAttribute(str("x"), builder.getIndexAttr(3)));
}

TEST_F(ClassTest, FieldWithoutTypeEntry) {
  // `b` has an entry that is no type, `c` none at all; the lookup gives
  // nothing, the class fails verification, and the printer, told to assume
  // it verified, writes MLIR's absent type.
  auto classLike = parse(R"mlir(
    "om.class.extern"() <{fieldNames = ["a", "b", "c"],
                          fieldTypes = {a = i1, b = 1 : i32},
                          formalParamNames = [], sym_name = "E"}> ({
    ^bb0:
    }) : () -> ()
  )mlir",
                         /*verifyAfterParse=*/false);
  // Parsing succeeds because verification was switched off; with it on, `parse` would have
  // returned null.
  ASSERT_TRUE(classLike);
  EXPECT_TRUE(failed(verify(*module)));
  // Both `b` and `c` lack a type, but verification stops at the first, so there is one message.
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "'om.class.extern' op field \"b\" has no type"}));
  EXPECT_EQ(classLike.getFieldType(str("a")), builder.getI1Type());
  EXPECT_FALSE(classLike.getFieldType(str("b")));
  EXPECT_FALSE(getClassLikeFieldType(classLike, str("c")));
  EXPECT_EQ(print(classLike),
            "om.class.extern @E()  -> (a: i1, b: <<NULL TYPE>>, c: <<NULL "
            "TYPE>>) {\n}");
}

TEST_F(ClassTest, ParameterNamesOfAnotherLength) {
  // Only an unverified class can have these; printing must stay in bounds.
  auto classOp = ClassOp::create(builder, builder.getUnknownLoc(), "A",
                                 ArrayRef<StringRef>{"a"});
  // Creating the block also moves the builder into it, so the fields operation made below lands in
  // this body. The two arguments stand against the single name `a`.
  Block *body = builder.createBlock(&classOp.getBody());
  body->addArgument(builder.getI1Type(), classOp.getLoc());
  body->addArgument(builder.getI1Type(), classOp.getLoc());
  ClassFieldsOp::create(builder, classOp.getLoc(), ValueRange(), ArrayAttr());
  EXPECT_TRUE(failed(verifyClassLike(classOp)));
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "'om.class' op formal parameter name list doesn't "
                          "match formal parameter value list"}));
  // The second argument has no name and gets the printer's default, `%arg0`.
  EXPECT_TRUE(StringRef(print(classOp))
                  .starts_with("om.class @A(%a: i1, %arg0: i1) {"));

  // Now there are three names for two arguments, and the surplus `c` is left out of the output.
  classOp.setFormalParamNamesAttr(builder.getStrArrayAttr({"a", "b", "c"}));
  EXPECT_TRUE(
      StringRef(print(classOp)).starts_with("om.class @A(%a: i1, %b: i1) {"));
}

TEST_F(ClassTest, TerminatorCheckBehindTheTrait) {
  // The trait rejects such a body first; the region check still does too.
  auto classOp = ClassOp::create(builder, builder.getUnknownLoc(), "A");
  builder.createBlock(&classOp.getBody());
  OperationState state(builder.getUnknownLoc(), "test.op");
  builder.create(state);
  // Calling the region check directly skips the trait, which the full verifier would run before
  // it.
  EXPECT_TRUE(failed(classOp.verifyRegions()));
  EXPECT_EQ(messages,
            (std::vector<std::string>{"'om.class' op expected terminator to be "
                                      "ClassFieldsOp"}));
}

TEST_F(ClassTest, ReplaceFieldTypes) {
  // The three fields cover a class type on its own, one nested in a list, and a type that has to
  // stay as it is.
  auto classOp = parse<ClassOp>(R"mlir(
    om.class @C(%o: !om.class.type<@A>, %l: !om.list<!om.class.type<@A>>,
                %s: !om.string)
        -> (o: !om.class.type<@A>, l: !om.list<!om.class.type<@A>>,
            s: !om.string) {
      om.class.fields %o, %l, %s : !om.class.type<@A>,
          !om.list<!om.class.type<@A>>, !om.string
    }
  )mlir");
  ASSERT_TRUE(classOp);

  auto typeOf = [&](StringRef name) {
    return ClassType::get(&context, FlatSymbolRefAttr::get(&context, name));
  };
  AttrTypeReplacer replacer;
  // Returning no value means this function does not handle the type. A list is not a class type,
  // so the replacer goes into its element type and finds `@A` there.
  replacer.addReplacement([&](ClassType type) -> std::optional<Type> {
    if (type.getClassName().getValue() == "A")
      return typeOf("B");
    return std::nullopt;
  });
  ClassLike(classOp).replaceFieldTypes(replacer);

  EXPECT_EQ(classOp.getFieldType(str("o")), typeOf("B"));
  EXPECT_EQ(classOp.getFieldType(str("l")), ListType::get(typeOf("B")));
  EXPECT_EQ(classOp.getFieldType(str("s")), StringType::get(&context));
  EXPECT_EQ(classOp.getFieldNames(), builder.getStrArrayAttr({"o", "l", "s"}));
  // The body is the caller's to replace.
  EXPECT_EQ(classOp.getBodyBlock()->getArgument(0).getType(), typeOf("A"));
  EXPECT_EQ(terminator(classOp).getOperand(1).getType(),
            ListType::get(typeOf("A")));

  // The declared field types now say `@B` while the body still says `@A`. Mapping them back
  // through the free function makes the two agree again, so the module verifies.
  AttrTypeReplacer back;
  back.addReplacement(
      [&](ClassType type) -> std::optional<Type> { return typeOf("A"); });
  replaceClassLikeFieldTypes(classOp, back);
  EXPECT_TRUE(succeeded(verify(*module)));
}

template <typename OpT> class ClassBuilderTest : public ClassTest {};
using ClassOps = ::testing::Types<ClassOp, ClassExternOp>;
// The empty last argument fills the macro's variadic part, which some compilers warn about when it
// is missing.
TYPED_TEST_SUITE(ClassBuilderTest, ClassOps, );

TYPED_TEST(ClassBuilderTest, Builders) {
  // In a class template the base depends on the parameter, so its members have to be reached
  // through `this`.
  OpBuilder &b = this->builder;
  Location loc = b.getUnknownLoc();
  ArrayAttr names = b.getStrArrayAttr({"p"});
  ArrayAttr fields = b.getStrArrayAttr({"f"});
  DictionaryAttr types =
      b.getDictionaryAttr({makeFieldType(b.getStringAttr("f"), b.getI1Type())});
  ArrayAttr noStrings = b.getStrArrayAttr({});
  ArrayAttr noFields = b.getArrayAttr({});
  DictionaryAttr noTypes = b.getDictionaryAttr({});

  // Pairs a built class with the attributes it must hold; a part that the builder call leaves out
  // is expected to be empty, not null.
  struct Expected {
    TypeParam op;
    ArrayAttr params, fieldNames;
    DictionaryAttr fieldTypes;
  };
  // The builders take names as strings or as ready attributes, with the fields given or left out.
  // All the classes are called `N` and sit in one module, so this test cannot verify that module:
  // a symbol may be defined just once.
  Expected cases[] = {
      {TypeParam::create(b, loc, "N", ArrayRef<StringRef>{"p"},
                         ArrayRef<Attribute>{b.getStringAttr("f")},
                         ArrayRef<NamedAttribute>(types.getValue())),
       names, fields, types},
      {TypeParam::create(b, loc, b.getStringAttr("N"), names, fields, types),
       names, fields, types},
      {TypeParam::create(b, loc, "N", ArrayRef<StringRef>{"p"}), names,
       noFields, noTypes},
      {TypeParam::create(b, loc, b.getStringAttr("N"), names), names, noFields,
       noTypes},
      {TypeParam::create(b, loc, "N"), noStrings, noFields, noTypes},
      {TypeParam::create(b, loc, "N", fields, types), noStrings, fields, types},
      {TypeParam::create(b, loc, "N", ArrayRef<StringRef>{"p"}, fields, types),
       names, fields, types},
  };
  for (auto [index, c] : llvm::enumerate(cases)) {
    SCOPED_TRACE(index);
    EXPECT_EQ(c.op.getSymName(), "N");
    EXPECT_EQ(c.op.getFormalParamNames(), c.params);
    EXPECT_EQ(c.op.getFieldNames(), c.fieldNames);
    EXPECT_EQ(c.op.getFieldTypes(), c.fieldTypes);
    EXPECT_EQ(c.op->getNumRegions(), 1u);
    // The region exists but has no block yet; filling the body is left to the caller.
    EXPECT_TRUE(c.op.getBody().empty());
  }
}

TEST_F(ClassTest, FieldsBuilder) {
  auto classOp = ClassOp::create(builder, builder.getUnknownLoc(), "A");
  builder.createBlock(&classOp.getBody());
  Location loc = fileLoc("f");
  auto withoutLocs =
      ClassFieldsOp::create(builder, loc, ValueRange(), ArrayAttr());
  // A null array leaves the attribute off, whereas the empty array passed below is stored and read
  // back, so absent and empty remain distinct.
  EXPECT_FALSE(withoutLocs.getFieldLocs());
  EXPECT_FALSE(withoutLocs.getFieldLocsAttr());
  ArrayAttr locs = builder.getArrayAttr({});
  auto withLocs = ClassFieldsOp::create(builder, loc, ValueRange(), locs);
  EXPECT_EQ(withLocs.getFieldLocs(), locs);
}

TEST_F(ClassTest, BuildSimpleClassOp) {
  Location loc = fileLoc("pair");
  Type integer = OMIntegerType::get(&context);
  Type string = StringType::get(&context);
  // Parameters and fields are paired by position: `a` feeds `x` as an integer and `b` feeds `y` as
  // a string, so one type list serves both.
  ClassOp classOp = ClassOp::buildSimpleClassOp(
      builder, loc, "Pair", {"a", "b"}, {"x", "y"}, {integer, string});
  // The class went to the insertion point, which is restored.
  EXPECT_EQ(classOp->getBlock(), module->getBody());
  EXPECT_EQ(builder.getInsertionBlock(), module->getBody());
  EXPECT_EQ(builder.getInsertionPoint(), module->getBody()->end());

  EXPECT_EQ(classOp.getFormalParamNames(), builder.getStrArrayAttr({"a", "b"}));
  EXPECT_EQ(classOp.getFieldNames(), builder.getStrArrayAttr({"x", "y"}));
  EXPECT_EQ(classOp.getFieldType(str("x")), integer);
  EXPECT_EQ(classOp.getFieldType(str("y")), string);
  Block *body = classOp.getBodyBlock();
  ASSERT_EQ(body->getNumArguments(), 2u);
  EXPECT_EQ(body->getArgument(1).getType(), string);
  EXPECT_EQ(body->getArgument(1).getLoc(), loc);
  ClassFieldsOp fields = terminator(classOp);
  EXPECT_EQ(fields.getFields()[0], body->getArgument(0));
  EXPECT_EQ(fields.getFields()[1], body->getArgument(1));
  // The class's location is repeated for every field, two here.
  EXPECT_EQ(fields.getFieldLocs(), builder.getArrayAttr({loc, loc}));
  EXPECT_TRUE(succeeded(verify(*module)));
  EXPECT_TRUE(StringRef(print(classOp))
                  .starts_with("om.class @Pair(%a: !om.integer, %b: "
                               "!om.string)  -> (x: !om.integer, y: "
                               "!om.string) {\n"));

  ClassOp empty =
      ClassOp::buildSimpleClassOp(builder, loc, "Empty", {}, {}, {});
  EXPECT_EQ(empty.getBodyBlock()->getNumArguments(), 0u);
  EXPECT_EQ(terminator(empty).getNumOperands(), 0u);
  // With no fields the attribute is still present, as an empty array.
  EXPECT_EQ(terminator(empty).getFieldLocs(), builder.getArrayAttr({}));
  EXPECT_TRUE(succeeded(verify(*module)));
}

TEST_F(ClassTest, FieldLocByIndex) {
  Location loc = fileLoc("pair");
  ClassOp withLocs = ClassOp::buildSimpleClassOp(builder, loc, "A", {"a"},
                                                 {"x"}, {builder.getI1Type()});
  ClassFieldsOp fields = terminator(withLocs);
  Location fieldLoc = fileLoc("field");
  // The class, the field and the terminator now have three different locations, so the result
  // shows which one the lookup used.
  fields.setFieldLocsAttr(builder.getArrayAttr({fieldLoc}));
  fields->setLoc(fileLoc("terminator"));
  EXPECT_EQ(withLocs.getFieldLocByIndex(0), fieldLoc);
  // Past the end of field_locs: the terminator's location.
  EXPECT_EQ(withLocs.getFieldLocByIndex(1), fileLoc("terminator"));

  fields.removeFieldLocsAttr();
  EXPECT_EQ(withLocs.getFieldLocByIndex(0), fileLoc("terminator"));
  EXPECT_EQ(withLocs.getFieldLocByIndex(5), fileLoc("terminator"));
}

TEST_F(ClassTest, AddNewFieldsOp) {
  ClassOp classOp = ClassOp::buildSimpleClassOp(
      builder, fileLoc("c"), "A", {"a", "b"}, {"x", "y"},
      {builder.getI1Type(), builder.getI1Type()});
  Block *body = classOp.getBodyBlock();
  // The arguments belong to the block, so these values survive the erasing of the terminator
  // below.
  SmallVector<Value> values(body->getArguments());
  terminator(classOp)->erase();

  Location l = fileLoc("l"), m = fileLoc("m");
  OpBuilder::InsertionGuard guard(builder);
  // The body has no terminator at this point, and the new one has to become its last operation.
  // The guard puts the builder back afterwards.
  builder.setInsertionPointToEnd(body);
  classOp.addNewFieldsOp(builder, {l, l}, values);
  ClassFieldsOp fields = terminator(classOp);
  // Fusing two equal locations gives just that location, while `field_locs` keeps both entries.
  EXPECT_EQ(fields.getLoc(), l);
  EXPECT_EQ(fields.getFieldLocs(), builder.getArrayAttr({l, l}));
  EXPECT_EQ(fields.getFields()[1], values[1]);
  EXPECT_TRUE(succeeded(verify(*module)));

  fields->erase();
  // The end of the block is still a valid insertion point after the erase. Distinct locations do
  // not collapse, so the terminator gets a fused location, with no metadata.
  classOp.addNewFieldsOp(builder, {l, m}, values);
  EXPECT_EQ(terminator(classOp).getLoc(), FusedLoc::get(&context, {l, m}));
}

TEST_F(ClassTest, UpdateFields) {
  auto classOp = parse<ClassOp>(R"mlir(
    om.class @A(%p: i1) -> (a: i1) {
      %v = "test.value"() : () -> !om.string
      %w = "test.value"() : () -> !om.integer
      om.class.fields %p : i1 loc("l":1:1)
    }
  )mlir");
  ASSERT_TRUE(classOp);
  Block *body = classOp.getBodyBlock();
  Value p = body->getArgument(0);
  Value v = body->front().getResult(0);
  Value w = (++body->begin())->getResult(0);
  Location l = fileLoc("l"), m = fileLoc("m"), n = fileLoc("n");

  // The three lists run in parallel, one entry per new field, and are appended: the names go from
  // `a` to `a`, `b`, and the operands from `p` to `p`, `v`.
  classOp.updateFields({m}, {v}, {str("b")});
  // This handle stays in use through the later calls, as `updateFields` changes the terminator in
  // place.
  ClassFieldsOp fields = terminator(classOp);
  EXPECT_EQ(classOp.getFieldNames(), builder.getStrArrayAttr({"a", "b"}));
  EXPECT_EQ(classOp.getFieldType(str("a")), builder.getI1Type());
  EXPECT_EQ(classOp.getFieldType(str("b")), StringType::get(&context));
  EXPECT_EQ(SmallVector<Value>(fields.getFields()), (SmallVector<Value>{p, v}));
  EXPECT_EQ(fields.getLoc(), fused({l, m}, {l, m}));
  // The parsed terminator had no `field_locs`, and the update does not add one.
  EXPECT_FALSE(fields.getFieldLocs());
  EXPECT_TRUE(succeeded(verify(*module)));

  // A second call reads the field locations back from the metadata.
  classOp.updateFields({n}, {w}, {str("c")});
  EXPECT_EQ(classOp.getFieldNames(), builder.getStrArrayAttr({"a", "b", "c"}));
  EXPECT_EQ(SmallVector<Value>(fields.getFields()),
            (SmallVector<Value>{p, v, w}));
  EXPECT_EQ(fields.getLoc(), fused({l, m, n}, {l, m, n}));
  EXPECT_TRUE(succeeded(verify(*module)));

  // Nothing new: only the location is rewritten, one metadata entry per
  // field and the location once in the fused list.
  fields->setLoc(l);
  classOp.updateFields({}, {}, {});
  EXPECT_EQ(classOp.getFieldNames().size(), 3u);
  EXPECT_EQ(fields.getNumOperands(), 3u);
  EXPECT_EQ(fields.getLoc(), fused({l}, {l, l, l}));

  // An unknown location is kept in the metadata only.
  Location unknown = UnknownLoc::get(&context);
  // `w` already feeds `c`; one value may supply several fields.
  classOp.updateFields({unknown}, {w}, {str("d")});
  EXPECT_EQ(fields.getLoc(), fused({l}, {l, l, l, unknown}));
}

TEST_F(ClassTest, UpdateFieldsWithFieldLocs) {
  Location c = fileLoc("c"), t = fileLoc("t"), m = fileLoc("m"),
           n = fileLoc("n");
  // The builder gives the terminator `field_locs` of `c`, `c`, which the updates below have to
  // extend.
  ClassOp classOp =
      ClassOp::buildSimpleClassOp(builder, c, "A", {"a", "b"}, {"x", "y"},
                                  {builder.getI1Type(), builder.getI1Type()});
  Block *body = classOp.getBodyBlock();
  SmallVector<Value> values(body->getArguments());

  // A plain terminator location stands for every current field; field_locs
  // grows with the fields, so the class stays valid.
  ClassFieldsOp fields = terminator(classOp);
  fields->setLoc(t);
  classOp.updateFields({m}, {values[0]}, {str("z")});
  // The metadata starts from the terminator's `t` for both old fields, although `field_locs` says
  // `c` for them; the two records are extended separately with `m`.
  EXPECT_EQ(fields.getLoc(), fused({t, m}, {t, t, m}));
  EXPECT_EQ(fields.getFieldLocs(), builder.getArrayAttr({c, c, m}));
  EXPECT_EQ(classOp.getFieldLocByIndex(2), m);
  EXPECT_TRUE(succeeded(verify(*module)));

  // A fused location without metadata (as addNewFieldsOp makes from distinct
  // locations): the field locations come from field_locs.
  fields->setLoc(FusedLoc::get(&context, {c, m}));
  classOp.updateFields({n}, {values[1]}, {str("w")});
  // The old entries `c`, `c`, `m` plus the new `n` give the metadata, and dropping the repeated
  // `c` gives the fused list.
  EXPECT_EQ(fields.getLoc(), fused({c, m, n}, {c, c, m, n}));
  EXPECT_EQ(fields.getFieldLocs(), builder.getArrayAttr({c, c, m, n}));
  EXPECT_TRUE(succeeded(verify(*module)));

  // Metadata that is not one location per field is not used either.
  fields->setLoc(FusedLoc::get(&context, {c, m}, builder.getArrayAttr({c})));
  classOp.updateFields({}, {}, {});
  EXPECT_EQ(fields.getLoc(), fused({c, m, n}, {c, c, m, n}));
}

} // namespace

//===- PropertiesTest.cpp - Property records of the class operations ------===//

#include "OMTest.h"
#include "om/OMOps.h"

using namespace mlir;
using namespace tessark::om;

namespace {

// Moves attribute values between dictionaries and the typed property records of om operations and
// checks what is stored, refused and reported on the way. The lenient conversion, the strict
// conversion, access by name and the adaptors' verifiers act on bare records, so those tests build
// no operation; the hook and generic-builder tests go through created operations. Diagnostics
// collect in `messages`. Where a test compares that list, it compares it whole and in order, so
// adding, removing or moving a failing call also changes the expected list.
class PropertiesTest : public OMTest {
protected:
  NamedAttribute named(StringRef name, Attribute value) {
    return builder.getNamedAttr(name, value);
  }

  /// The four class properties, valid, plus `extra`.
  DictionaryAttr classDict(ArrayRef<NamedAttribute> extra = {}) {
    // A dictionary attribute sorts its entries by name and needs unique names, so `extra` may come
    // in any order but must not repeat one of these four.
    SmallVector<NamedAttribute> entries = {
        named("sym_name", builder.getStringAttr("A")),
        named("formalParamNames", builder.getStrArrayAttr({"x"})),
        named("fieldNames", builder.getStrArrayAttr({"f"})),
        named("fieldTypes", builder.getDictionaryAttr({named(
                                "f", TypeAttr::get(builder.getI1Type()))}))};
    entries.append(extra.begin(), extra.end());
    return builder.getDictionaryAttr(entries);
  }
};

TEST_F(PropertiesTest, DictionaryConversion) {
  // Extra entries are dropped; the record converts back to its dictionary.
  ClassOp::Properties props;
  // `sym_visibility` is not one of the record's properties. The lenient conversion ignores it
  // without a diagnostic, where the strict one in StrictConversion fails on such a key.
  ASSERT_TRUE(succeeded(ClassOp::setPropertiesFromAttr(
      props, classDict({named("sym_visibility", builder.getStringAttr("x"))}),
      emitError())));
  EXPECT_EQ(props.getSymName(), builder.getStringAttr("A"));
  // Attributes are uniqued in the context, so this is an identity comparison. It holds only if
  // `sym_visibility` is gone and the four remaining entries are unchanged.
  EXPECT_EQ(ClassOp::getPropertiesAsAttr(&context, props), classDict());

  ClassOp::Properties roundTrip;
  ASSERT_TRUE(succeeded(ClassOp::setPropertiesFromAttr(
      roundTrip, ClassOp::getPropertiesAsAttr(&context, props), emitError())));
  // Records that compare equal must also hash equal, or uses that look operations up by hash, such
  // as CSE, would miss duplicates.
  EXPECT_TRUE(roundTrip == props);
  EXPECT_EQ(ClassOp::computePropertiesHash(roundTrip),
            ClassOp::computePropertiesHash(props));

  // An all-null record gives a null attribute, not an empty dictionary.
  EXPECT_FALSE(ClassOp::getPropertiesAsAttr(&context, ClassOp::Properties()));
  EXPECT_FALSE(ClassFieldsOp::getPropertiesAsAttr(&context,
                                                  ClassFieldsOp::Properties()));
  EXPECT_TRUE(messages.empty());
}

TEST_F(PropertiesTest, DictionaryConversionFailures) {
  ClassOp::Properties props;
  // An array is not a dictionary, so the conversion stops before it stores anything. That leaves
  // `props` untouched, and the next case can use the same record.
  EXPECT_TRUE(failed(ClassOp::setPropertiesFromAttr(
      props, builder.getStrArrayAttr({}), emitError())));
  EXPECT_FALSE(props.fieldNames);

  // Storage order: fieldNames and fieldTypes are stored before the bad
  // formalParamNames stops the conversion; sym_name is not reached.
  auto dict = builder.getDictionaryAttr(
      {named("sym_name", builder.getStringAttr("A")),
       named("formalParamNames", builder.getStringAttr("x")),
       named("fieldNames", builder.getArrayAttr({})),
       named("fieldTypes", builder.getDictionaryAttr({}))});
  // A failed conversion does not roll back: the caller is left with a partly filled record and
  // must not treat it as the old or the new state.
  EXPECT_TRUE(failed(ClassOp::setPropertiesFromAttr(props, dict, emitError())));
  EXPECT_TRUE(props.fieldNames && props.fieldTypes);
  EXPECT_FALSE(props.formalParamNames || props.sym_name);

  // The class test of formalParamNames does not look at the elements.
  ClassOp::Properties ints;
  // The three missing keys are accepted as well, so success here does not mean that the record is
  // complete. Missing required properties and wrong elements show up in the adaptors' `verify`, as
  // in AdaptorVerify.
  EXPECT_TRUE(succeeded(ClassOp::setPropertiesFromAttr(
      ints,
      builder.getDictionaryAttr(
          {named("formalParamNames",
                 builder.getArrayAttr({builder.getI32IntegerAttr(1)}))}),
      emitError())));

  EXPECT_EQ(messages, (std::vector<std::string>{
                          "expected DictionaryAttr to set properties",
                          "Invalid attribute `formalParamNames` in property "
                          "conversion: \"x\""}));
}

// The strict form takes a dictionary whose keys match the properties: a missing required key and
// an unknown key are both errors, where the lenient form passes over them.
TEST_F(PropertiesTest, StrictConversion) {
  ClassOp::Properties props;
  EXPECT_TRUE(succeeded(
      ClassOp::setPropertiesFromParsedAttr(props, classDict(), emitError())));

  // Keys are required in declaration order: sym_name is missed first.
  ClassExternOp::Properties externProps;
  // Only `fieldTypes` is given, so several keys are missing, but the conversion stops at the first
  // one and reports a single message.
  EXPECT_TRUE(failed(ClassExternOp::setPropertiesFromParsedAttr(
      externProps,
      builder.getDictionaryAttr(
          {named("fieldTypes", builder.getDictionaryAttr({}))}),
      emitError())));

  ClassOp::Properties extra;
  // Unknown keys are found only after the known ones have been stored. The call fails because of
  // `sym_visibility`, yet `extra` already holds the class properties.
  EXPECT_TRUE(failed(ClassOp::setPropertiesFromParsedAttr(
      extra,
      classDict({named("sym_visibility", builder.getStringAttr("private"))}),
      emitError())));
  EXPECT_TRUE(extra.sym_name && extra.fieldTypes);

  // Without properties, only the empty dictionary passes.
  ListCreateOp::Properties none;
  EXPECT_TRUE(succeeded(ListCreateOp::setPropertiesFromParsedAttr(
      none, builder.getDictionaryAttr({}), emitError())));
  EXPECT_TRUE(failed(ListCreateOp::setPropertiesFromParsedAttr(
      none, builder.getDictionaryAttr({named("a", builder.getUnitAttr())}),
      emitError())));

  EXPECT_EQ(messages,
            (std::vector<std::string>{
                "expected key entry for sym_name in DictionaryAttr to set "
                "Properties.",
                "unknown key 'sym_visibility' when parsing properties "
                "dictionary",
                "unknown key 'a' when parsing properties dictionary"}));
}

TEST_F(PropertiesTest, InherentAttributes) {
  ClassOp::Properties props;
  ASSERT_TRUE(succeeded(
      ClassOp::setPropertiesFromAttr(props, classDict(), emitError())));

  // A value of the wrong class clears the property; it is still a property.
  ClassOp::setInherentAttr(props, "sym_name", builder.getArrayAttr({}));
  // The result has two levels: an empty optional means that the name is no property at all, as for
  // the misspelt `sym_names` below, while a null attribute inside the optional means a property
  // without a value.
  std::optional<Attribute> symName =
      ClassOp::getInherentAttr(&context, props, "sym_name");
  ASSERT_TRUE(symName.has_value());
  EXPECT_FALSE(*symName);
  EXPECT_FALSE(ClassOp::getInherentAttr(&context, props, "sym_names"));

  // Listed in storage order.
  NamedAttrList attrs;
  // Null properties are left out. `sym_name` was cleared above, so three of the four names are
  // listed.
  ClassOp::populateInherentAttrs(&context, props, attrs);
  SmallVector<StringRef> names;
  for (NamedAttribute attr : attrs)
    names.push_back(attr.getName().getValue());
  EXPECT_EQ(names, (SmallVector<StringRef>{"fieldNames", "fieldTypes",
                                           "formalParamNames"}));

  NamedAttrList bad;
  // This check works on a plain attribute list, before any record exists, so it needs only the
  // operation's name and not an operation.
  bad.append("sym_name", builder.getI32IntegerAttr(1));
  auto name = OperationName(ClassOp::getOperationName(), &context);
  EXPECT_TRUE(failed(ClassOp::verifyInherentAttrs(name, bad, emitError())));
  EXPECT_EQ(messages,
            (std::vector<std::string>{
                "attribute 'sym_name' failed to satisfy constraint: string "
                "attribute"}));
}

TEST_F(PropertiesTest, AdaptorVerify) {
  ClassOp::Properties props;
  // Two things are wrong with this record: the required properties are missing and the element is
  // no string. The missing `fieldNames` is the one reported, so the bad element stays hidden.
  props.formalParamNames = builder.getArrayAttr({builder.getI32IntegerAttr(1)});
  EXPECT_TRUE(failed(ClassOpAdaptor(ValueRange(), {}, props).verify(loc)));

  ClassExternOp::Properties externProps;
  ASSERT_TRUE(succeeded(ClassExternOp::setPropertiesFromAttr(
      externProps, classDict(), emitError())));
  EXPECT_TRUE(succeeded(
      ClassExternOpAdaptor(ValueRange(), {}, externProps).verify(loc)));
  // Assigning the field directly skips every conversion check. The record was valid just before,
  // so the element test is the only one left to fail.
  externProps.formalParamNames = builder.getArrayAttr({builder.getUnitAttr()});
  EXPECT_TRUE(
      failed(ClassExternOpAdaptor(ValueRange(), {}, externProps).verify(loc)));

  ClassFieldsOp::Properties fieldProps;
  // An all-null record passes here, unlike one for `om.class`, because `field_locs` is optional.
  // Its elements are checked only once it is set.
  EXPECT_TRUE(succeeded(
      ClassFieldsOpAdaptor(ValueRange(), {}, fieldProps).verify(loc)));
  fieldProps.field_locs = builder.getArrayAttr({builder.getUnitAttr()});
  EXPECT_TRUE(
      failed(ClassFieldsOpAdaptor(ValueRange(), {}, fieldProps).verify(loc)));

  EXPECT_EQ(messages,
            (std::vector<std::string>{
                "'om.class' op requires attribute 'fieldNames'",
                "'om.class.extern' op attribute 'formalParamNames' failed to "
                "satisfy constraint: string array attribute",
                "'om.class.fields' op attribute 'field_locs' failed to "
                "satisfy constraint: location array attribute"}));
}

TEST_F(PropertiesTest, RegisteredHook) {
  // Without an error callback a failed conversion fails quietly instead of
  // calling the missing callback.
  auto module = ModuleOp::create(loc);
  builder.setInsertionPointToEnd(module.getBody());
  auto classOp = ClassOp::create(builder, loc, "A");
  // The call goes through the generic `Operation` interface, which finds the conversion by the
  // registered name. `sym_name` must be a string, so the unit attribute is refused and the
  // operation keeps the name "A".
  EXPECT_TRUE(failed(classOp->setPropertiesFromAttribute(
      builder.getDictionaryAttr({named("sym_name", builder.getUnitAttr())}),
      nullptr)));
  EXPECT_EQ(classOp.getSymName(), "A");

  auto empty = EmptyPathOp::create(builder, loc);
  // For an operation without properties this hook fails even on an empty dictionary, whereas
  // `setPropertiesFromParsedAttr` accepts one in StrictConversion.
  EXPECT_TRUE(failed(empty->setPropertiesFromAttribute(
      builder.getDictionaryAttr({}), emitError())));
  EXPECT_TRUE(failed(
      empty->setPropertiesFromAttribute(builder.getUnitAttr(), nullptr)));
  // Three calls failed, but only one passed a callback, so there is one message.
  EXPECT_EQ(messages,
            (std::vector<std::string>{"this operation has empty properties"}));
  // `ModuleOp::create` gives no owning handle, so the module is erased by hand, along with both
  // operations inside it.
  module->erase();
}

TEST_F(PropertiesTest, GenericBuilderStopsOnBadProperties) {
  auto build = [&] {
    ClassOp::create(builder, loc, TypeRange(), ValueRange(),
                    ArrayRef<NamedAttribute>{
                        named("sym_name", builder.getI32IntegerAttr(1))});
  };
  // This builder has no way to return a failure, so a bad property ends the process. EXPECT_DEATH
  // runs the call in a child process, which keeps the test program and its context alive.
  EXPECT_DEATH(build(), "Property conversion failed.");
}

} // namespace

//===- DialectTest.cpp - Dialect loading, types and textual identity ------===//

#include "OMTest.h"
#include "mlir/AsmParser/AsmParser.h"
#include "mlir/IR/AttrTypeSubElements.h"
#include "mlir/IR/BuiltinTypes.h"
#include "om/OMAttributes.h"
#include "om/OMTypes.h"

using namespace mlir;
using namespace tessark;
using namespace tessark::om;

namespace {

// Checks how the om dialect loads and how its types and attributes keep their identity. Most tests
// rest on one property: within one context, equal parameters give one unique object, so `==`
// compares identity, and printing, parsing or rebuilding must lead back to that object. The
// fixture supplies the context, the builder and `print`; only this first test makes its own
// context, because it needs one without the dialects loaded. The last test feeds the parser nested
// text and reads its answer through a diagnostic handler.
TEST(OMDialectLoad, LoadsHWDialect) {
  MLIRContext context;
  ASSERT_EQ(context.getLoadedDialect("hw"), nullptr);
  context.loadDialect<OMDialect>();
  EXPECT_NE(context.getLoadedDialect<OMDialect>(), nullptr);
  EXPECT_NE(context.getLoadedDialect<hw::HWDialect>(), nullptr);
}

TEST_F(OMTest, TypesAreUniqued) {
  auto widget = FlatSymbolRefAttr::get(&context, "Widget");
  EXPECT_EQ(ClassType::get(&context, widget), ClassType::get(&context, widget));
  EXPECT_NE(ClassType::get(&context, widget),
            ClassType::get(&context, FlatSymbolRefAttr::get(&context, "W")));
  EXPECT_EQ(ClassType::get(&context, widget).getClassName(), widget);

  Type str = StringType::get(&context);
  // One overload takes the context from the element type, the other is given it; both must reach
  // the same storage.
  EXPECT_EQ(ListType::get(str), ListType::get(&context, str));
  EXPECT_EQ(ListType::get(str).getElementType(), str);
  EXPECT_NE(ListType::get(AnyType::get(&context)), ListType::get(str));
}

TEST_F(OMTest, PrintedTypesParseToTheSameObject) {
  auto widget = FlatSymbolRefAttr::get(&context, "Widget");
  // The list of lists makes the parser recurse, and its i64 leaf is a builtin type inside om
  // syntax.
  Type types[] = {
      ClassType::get(&context, widget),
      ReferenceType::get(&context),
      ListType::get(ListType::get(builder.getI64Type())),
      SymbolRefType::get(&context),
      OMIntegerType::get(&context),
      StringType::get(&context),
      BasePathType::get(&context),
      PathType::get(&context),
      FrozenBasePathType::get(&context),
      FrozenPathType::get(&context),
      AnyType::get(&context),
  };
  // A failed parse returns a null type, which equals no entry, so failure and a wrong result both
  // show here.
  for (Type type : types)
    EXPECT_EQ(parseType(print(type), &context), type) << print(type);
}

TEST_F(OMTest, PrintedAttributesParseToTheSameObject) {
  auto innerRef = hw::InnerRefAttr::get(builder.getStringAttr("Top"),
                                        builder.getStringAttr("w"));
  // An si8 holding -5, so both the sign and the signedness of the type must survive the text.
  auto i8 = builder.getIntegerAttr(builder.getIntegerType(8, true), -5);
  // The `om::` prefixes are needed because `mlir` has a `SymbolRefAttr` and an `IntegerAttr` too.
  // The module name "my mod" has a space, so the printed path must keep it in one piece.
  Attribute attrs[] = {
      ReferenceAttr::get(&context, innerRef),
      om::SymbolRefAttr::get(builder.getStringAttr("Widget")),
      ListAttr::get(&context, OMIntegerType::get(&context),
                    builder.getArrayAttr({om::IntegerAttr::get(&context, i8)})),
      PathAttr::get(&context, {PathElement(builder.getStringAttr("my mod"),
                                           builder.getStringAttr("u1"))}),
      om::IntegerAttr::get(&context, i8),
  };
  for (Attribute attr : attrs)
    EXPECT_EQ(parseAttribute(print(attr), &context), attr) << print(attr);
}

TEST_F(OMTest, SubElementReplacementRebuildsTypes) {
  auto a = FlatSymbolRefAttr::get(&context, "A");
  auto b = FlatSymbolRefAttr::get(&context, "B");
  Type str = StringType::get(&context);
  Type any = AnyType::get(&context);

  AttrTypeReplacer replacer;
  // Returning nullopt lets the replacer go on into the sub-elements, which is how it reaches the
  // name inside a class type.
  replacer.addReplacement([&](Attribute attr) -> std::optional<Attribute> {
    if (attr == a)
      return b;
    return std::nullopt;
  });
  replacer.addReplacement([&](Type type) -> std::optional<Type> {
    if (type == str)
      return any;
    return std::nullopt;
  });
  EXPECT_EQ(replacer.replace(ClassType::get(&context, a)),
            ClassType::get(&context, b));
  EXPECT_EQ(replacer.replace(ListType::get(ListType::get(str))),
            ListType::get(ListType::get(any)));

  // The element names of a path are not sub-elements.
  auto name = builder.getStringAttr("Top");
  auto path = PathAttr::get(&context, {PathElement(name, name)});
  unsigned visited = 0;
  path.walkImmediateSubElements([&](Attribute) { ++visited; },
                                [&](Type) { ++visited; });
  EXPECT_EQ(visited, 0u);
}

} // namespace

/// Parses `text` as a type or an attribute, which must fail with a single
/// diagnostic, and returns it.
template <typename ParseFn>
static std::string onlyDiagnostic(MLIRContext &context, ParseFn parse) {
  std::vector<std::string> messages;
  // Returning success marks the diagnostic as handled, so it goes to no other handler.
  ScopedDiagnosticHandler handler(&context, [&](Diagnostic &diag) {
    messages.push_back(diag.str());
    return success();
  });
  EXPECT_FALSE(parse());
  EXPECT_EQ(messages.size(), 1u);
  // EXPECT does not stop the function, so the empty case must be caught before `front()`.
  return messages.empty() ? "" : messages.front();
}

TEST_F(OMTest, DeepNestingIsRefused) {
  // Depth 2 with "!om.list<" and "!om.string" gives "!om.list<!om.list<!om.string>>": depth counts
  // the wrappers, and the inner text comes on top.
  auto nest = [](StringRef open, StringRef inner, StringRef close,
                 unsigned depth) {
    std::string text;
    for (unsigned i = 0; i < depth; ++i)
      text += open;
    text += inner;
    for (unsigned i = 0; i < depth; ++i)
      text += close;
    return text;
  };
  const char *message = "om types and attributes nested more than 256 "
                        "levels deep";

  // Deep enough to exhaust the stack if nothing stopped it.
  std::string deepType = nest("!om.list<", "!om.string", ">", 20000);
  EXPECT_EQ(
      onlyDiagnostic(context, [&] { return parseType(deepType, &context); }),
      message);
  std::string deepAttr =
      nest("#om.list<!om.string, [", "", "]>", 20000) + " : !om.string";
  EXPECT_EQ(onlyDiagnostic(context,
                           [&] { return parseAttribute(deepAttr, &context); }),
            message);

  // 256 nested om types are still read, one more is not.
  std::string limit = nest("!om.list<", "!om.string", ">", 255);
  Type type = parseType(limit, &context);
  ASSERT_TRUE(type);
  EXPECT_EQ(print(type), limit);
  EXPECT_EQ(onlyDiagnostic(context,
                           [&] {
                             return parseType(
                                 nest("!om.list<", "!om.string", ">", 256),
                                 &context);
                           }),
            message);
}

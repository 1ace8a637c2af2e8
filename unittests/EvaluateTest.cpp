//===- EvaluateTest.cpp - Evaluation in one call --------------------------===//

#include "om/Evaluator/Evaluate.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Parser/Parser.h"
#include "om/InitAllDialects.h"
#include "om/OMAttributes.h"
#include "gtest/gtest.h"

using namespace mlir;
namespace om = tessark::om;
namespace ev = tessark::om::evaluator;

namespace {

// Checks evaluation of a class in a single call, from parameters given as attributes to the
// resulting object or the reported error. The model is shared: Top passes its integer on to a
// Leaf, which doubles it and asserts a flag, and also returns its tags and a path extended from
// its base path. The fixture parses it for each test, offers helpers that build the parameters,
// and collects diagnostics in `errors`, which the tests compare with the expected text.
constexpr const char *kModel = R"mlir(
om.class @Leaf(%name: !om.string, %n: !om.integer, %ok: i1)
    -> (name: !om.string, twice: !om.integer) {
  %twice = om.integer.add %n, %n : !om.integer
  om.property_assert %ok, "not ok" : i1
  om.class.fields %name, %twice : !om.string, !om.integer
}
om.class @Top(%n: !om.integer, %tags: !om.list<!om.string>,
              %base: !om.frozenbasepath)
    -> (leaf: !om.class.type<@Leaf>, tags: !om.list<!om.string>,
        path: !om.frozenbasepath) {
  %name = om.constant "leaf" : !om.string
  %true = om.constant true
  %leaf = om.object @Leaf(%name, %n, %true)
      : (!om.string, !om.integer, i1) -> !om.class.type<@Leaf>
  %p = om.frozenbasepath_create %base "Core/alu"
  om.class.fields %leaf, %tags, %p
      : !om.class.type<@Leaf>, !om.list<!om.string>, !om.frozenbasepath
}
)mlir";

class EvaluateTest : public ::testing::Test {
protected:
  EvaluateTest() : context(std::make_unique<MLIRContext>()) {
    // Installed before parsing, so that errors in the model are collected too. Returning success
    // marks a diagnostic as handled and keeps it from being passed on.
    handler.emplace(context.get(), [this](Diagnostic &diag) {
      errors.push_back(diag.str());
      return success();
    });
    tessark::registerAllDialects(*context);
    // Registration only makes the dialects available. They must be loaded before the helpers can
    // create their types and attributes directly.
    context->loadAllAvailableDialects();
    module = parseSourceString<ModuleOp>(kModel, context.get());
  }

  Attribute integer(int64_t value) {
    return om::IntegerAttr::get(context.get(), value);
  }
  // The type is given explicitly because a plain StringAttr would not have the om string type.
  Attribute string(StringRef value) {
    return StringAttr::get(value, om::StringType::get(context.get()));
  }
  /// A list of `elementType`; `elements` must have that type.
  Attribute list(Type elementType, ArrayRef<Attribute> elements) {
    return om::ListAttr::get(context.get(), elementType,
                             ArrayAttr::get(context.get(), elements));
  }
  Attribute strings(ArrayRef<Attribute> elements) {
    return list(om::StringType::get(context.get()), elements);
  }

  // Declared before the handler and the module, so it is destroyed after them; both refer to it.
  std::unique_ptr<MLIRContext> context;
  std::optional<ScopedDiagnosticHandler> handler;
  OwningOpRef<ModuleOp> module;
  std::vector<std::string> errors;
};

// Parameters left out at the end are empty when they are paths; the result
// needs neither the module nor the context.
TEST_F(EvaluateTest, EvaluatesWithAttributes) {
  // A constructor cannot use ASSERT_TRUE, so each test checks for itself that the model was
  // parsed.
  ASSERT_TRUE(module);
  auto top = ev::evaluate(*module, "Top",
                          {integer(21), strings({string("a"), string("b")})});
  ASSERT_TRUE(succeeded(top)) << (errors.empty() ? "" : errors[0]);
  // The module and the handler depend on the context and must go first. Everything checked below
  // therefore has to live in the result itself.
  module = nullptr;
  handler.reset();
  context.reset();

  auto *leaf = cast<ev::ObjectValue>((*top)->getField("leaf"));
  EXPECT_EQ(cast<ev::StringValue>(leaf->getField("name"))->getValue(), "leaf");
  // Leaf adds the parameter to itself: 21 + 21.
  EXPECT_EQ(cast<ev::IntegerValue>(leaf->getField("twice"))->getValue(), 42);
  auto *tags = cast<ev::ListValue>((*top)->getField("tags"));
  ASSERT_EQ(tags->getElements().size(), 2u);
  EXPECT_EQ(cast<ev::StringValue>(tags->getElements()[1])->getValue(), "b");
  // %base was left out, so the path consists only of the part that Top appends.
  EXPECT_EQ(cast<ev::BasePathValue>((*top)->getField("path"))->getText(),
            "Core/alu");
}

TEST_F(EvaluateTest, Failures) {
  ASSERT_TRUE(module);
  Attribute tags = strings({});
  // Without parameters only `n` and `tags` are reported, as `base` is a path and may be left out.
  // The null attribute in the list of four still counts as given.
  struct Case {
    const char *cls;
    std::vector<Attribute> params;
    const char *error;
  } cases[] = {
      {"Nope",
       {},
       "unknown class 'Nope'; did you mean 'Top'? (classes: Leaf, Top)"},
      {"Top",
       {integer(1), tags, Attribute(), integer(2)},
       "class 'Top' takes 3 actual parameters, but 4 were given"},
      {"Top",
       {},
       "missing actual parameters of class 'Top': n (!om.integer), "
       "tags (!om.list<!om.string>)"},
      {"Top",
       {TypeAttr::get(om::StringType::get(context.get())), tags},
       "parameter 'n': expected !om.integer, but got !om.string"},
      {"Top",
       {integer(1), list(om::OMIntegerType::get(context.get()), {integer(1)})},
       "parameter 'tags[0]': expected a value of type !om.string, but got an "
       "integer"},
      // A string is read in the text notation of the parameter's type.
      {"Top",
       {string("twelve"), tags},
       "parameter 'n': expected an integer, but got 'twelve'"},
      // Evaluation errors.
      {"Leaf",
       {string("x"), integer(1), BoolAttr::get(context.get(), false)},
       "Leaf: assertion failed: not ok"},
  };
  for (const Case &c : cases) {
    errors.clear();
    EXPECT_TRUE(failed(ev::evaluate(*module, c.cls, c.params))) << c.error;
    // Stops the test here, because errors[0] must not be read from an empty vector.
    ASSERT_FALSE(errors.empty()) << c.error;
    // Only the first diagnostic is compared; more may follow it.
    EXPECT_EQ(errors[0], c.error);
  }

  errors.clear();
  auto fromText = ev::evaluate(*module, "Top", {string("0x10"), tags});
  ASSERT_TRUE(succeeded(fromText));
  auto *leaf = cast<ev::ObjectValue>((*fromText)->getField("leaf"));
  // "0x10" is read as hexadecimal 16, which Leaf doubles to 32.
  EXPECT_EQ(cast<ev::IntegerValue>(leaf->getField("twice"))->getValue(), 32);
}

} // namespace

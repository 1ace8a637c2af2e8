//===- EvaluatorTest.cpp - The evaluator's programming interface ----------===//

#include "om/Evaluator.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Parser/Parser.h"
#include "om/InitAllDialects.h"
#include "om/Tools/EvalMain.h"
#include "om/Tools/LinkMain.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/FileUtilities.h"
#include "llvm/Support/JSON.h"
#include "gtest/gtest.h"
#include <random>

using namespace mlir;
using namespace tessark::om;
namespace ev = tessark::om::evaluator;

namespace {

// Exercises the om evaluator through its C++ interface, from parameter values to finished object
// graphs. Most tests take the same path: a ParameterBuilder reads text, JSON or typed values for
// the formal parameters of a class, `finish` returns them as shared values, `instantiate`
// evaluates the class, and `getField`, `lookupPath` or `writeJSON` read the result. The fixture
// shares the context, the module and the list of collected diagnostics. Two later tests build
// values straight from a ValueOwner, without a module, and the last runs the om-eval entry point
// on this model.
constexpr const char *kModel = R"mlir(
om.class @Leaf(%name: !om.string, %n: !om.integer)
    -> (name: !om.string, n: !om.integer) {
  om.class.fields %name, %n : !om.string, !om.integer
}
om.class @Top(%name: !om.string, %n: !om.integer, %base: !om.frozenbasepath)
    -> (leaf: !om.class.type<@Leaf>, twice: !om.integer,
        path: !om.frozenbasepath) {
  %leaf = om.object @Leaf(%name, %n)
      : (!om.string, !om.integer) -> !om.class.type<@Leaf>
  %twice = om.integer.add %n, %n : !om.integer
  %p = om.frozenbasepath_create %base "Core/alu"
  om.class.fields %leaf, %twice, %p
      : !om.class.type<@Leaf>, !om.integer, !om.frozenbasepath
}
)mlir";

/// Parses `kModel` and collects the diagnostics.
class EvaluatorTest : public ::testing::Test {
protected:
  // The handler goes in before parsing, so parse errors are collected too, and the dialects are
  // loaded before the text that uses them is read. A failed parse leaves `module` null, which is
  // why the tests assert on it first.
  EvaluatorTest() : context(std::make_unique<MLIRContext>()) {
    handler.emplace(context.get(), [this](Diagnostic &diag) {
      errors.push_back(diag.str());
      return success();
    });
    tessark::registerAllDialects(*context);
    context->loadAllAvailableDialects();
    module = parseSourceString<ModuleOp>(kModel, context.get());
  }

  /// Parameter `i` of `cls` read from `text`.
  std::shared_ptr<ev::ValueNode> parse(StringRef cls, unsigned i,
                                       StringRef text) {
    // The evaluator is a temporary that serves only for the lookup; the formals are used after it
    // is gone.
    ev::FormalParameters formals(ev::Evaluator(*module).lookupClass(cls));
    ev::ParameterBuilder builder(formals, {}, module->getLoc());
    EXPECT_TRUE(succeeded(builder.setText(formals.getParams()[i].name, text)));
    // Only parameter `i` has been set, so the others must be allowed to stay unknown or `finish`
    // would report them as missing.
    auto actuals = builder.finish(/*allowUnknown=*/true);
    EXPECT_TRUE(succeeded(actuals));
    // The builder and the actuals die on return, so the shared pointer alone must keep the value
    // alive.
    return actuals->values[i];
  }

  // Declared first so that it is destroyed last: the module and the handler both refer to the
  // context.
  std::unique_ptr<MLIRContext> context;
  std::optional<ScopedDiagnosticHandler> handler;
  OwningOpRef<ModuleOp> module;
  // Grows through the whole test, so a test that counts messages after earlier failures must clear
  // it first.
  std::vector<std::string> errors;
};

} // namespace

// The object graph stays readable after the module and the context are gone,
// and keeps the actual parameters, built in another owner, alive.
TEST_F(EvaluatorTest, ResultsOutliveTheModel) {
  ASSERT_TRUE(module);
  std::shared_ptr<ev::ObjectValue> top;
  {
    ev::Evaluator evaluator(*module);
    // Each call to `parse` uses its own builder, and this vector ends with the block. After that
    // only the result can keep the values alive.
    std::vector<std::shared_ptr<ev::ValueNode>> actuals = {
        parse("Top", 0, "cpu"),
        parse("Top", 1, "340282366920938463463374607431768211455"),
        parse("Top", 2, "Top/core")};
    auto result = evaluator.instantiate("Top", actuals);
    ASSERT_TRUE(succeeded(result));
    top = *result;
  }
  // The order matters: the operations of the module live in the context, and the handler is
  // registered with it, so both go before the context does.
  module = nullptr;
  handler.reset();
  context = nullptr;

  auto *leaf = dyn_cast<ev::ObjectValue>(top->getField("leaf"));
  ASSERT_TRUE(leaf);
  EXPECT_EQ(leaf->getClassName(), "Leaf");
  EXPECT_EQ(cast<ev::StringValue>(leaf->getField("name"))->getValue(), "cpu");
  // Twice 2^128 - 1 is 2^129 - 2, which reads as -2 in 129 signed bits.
  auto *twice = cast<ev::IntegerValue>(top->getField("twice"));
  EXPECT_TRUE(twice->isOMInteger());
  // 2^128 - 1 is read as a 129-bit integer, and the sum wraps at that width.
  EXPECT_EQ(twice->toString(), "-2");
  auto *path = cast<ev::BasePathValue>(top->getField("path"));
  EXPECT_TRUE(path->isFrozen());
  // The base gives the step Top/core and the class appends Core/alu, so index 1 is the appended
  // step. The text joins the steps with a colon.
  ASSERT_EQ(path->getSteps().size(), 2u);
  EXPECT_EQ(path->getSteps()[1].instance, "alu");
  EXPECT_EQ(path->getText(), "Top/core:Core/alu");

  std::string json;
  llvm::raw_string_ostream os(json);
  // An `llvm::Error` converts to true on failure. With indent 0 the output is one line, still
  // ended by a newline, and the 39-digit integer is written as a bare number with no digit lost.
  ASSERT_FALSE(bool(ev::writeJSON(os, *top, {/*indent=*/0})));
  EXPECT_EQ(json,
            R"({"class":"Top","fields":{"leaf":{"class":"Leaf","fields":)"
            R"({"name":"cpu","n":340282366920938463463374607431768211455}},)"
            R"("twice":-2,)"
            R"("path":{"basepath":"Top/core:Core/alu"}}})"
            "\n");
  // The dot steps from the field `leaf` into the object it holds, then to the field `n` of that
  // object.
  auto n = ev::lookupPath(*top, "leaf.n");
  ASSERT_TRUE(bool(n));
  EXPECT_EQ(cast<ev::IntegerValue>(*n)->toString(),
            "340282366920938463463374607431768211455");
}

// Requests that cannot be evaluated fail with a diagnostic naming the fault.
TEST_F(EvaluatorTest, BadRequests) {
  ASSERT_TRUE(module);
  ev::Evaluator evaluator(*module);
  auto name = parse("Top", 0, "x");
  auto n = parse("Top", 1, "1");
  auto base = parse("Top", 2, "");
  // A value built by a client whose kind does not match its type.
  auto owner = ev::ValueOwner::create();
  auto fake = owner->share<ev::ValueNode>(owner->createBuiltinInteger(
      ev::ValueType::getString(), llvm::APSInt(llvm::APInt(8, 1), false)));
  struct Case {
    const char *cls;
    std::vector<std::shared_ptr<ev::ValueNode>> actuals;
    const char *error;
  } cases[] = {
      {"Nope",
       {},
       "unknown class 'Nope'; did you mean 'Top'? (classes: Leaf, Top)"},
      {"Top",
       {name, n},
       "class 'Top' takes 3 actual parameters, but 2 were given"},
      {"Top",
       {name, name, base},
       "actual parameter 'n' of class 'Top' has type !om.string, expected "
       "!om.integer"},
      {"Top",
       {fake, n, base},
       "actual parameter 'name' of class 'Top' is not a value of its type "
       "!om.string"},
  };
  for (const Case &c : cases) {
    errors.clear();
    EXPECT_TRUE(failed(evaluator.instantiate(c.cls, c.actuals)));
    ASSERT_EQ(errors.size(), 1u) << c.error;
    EXPECT_EQ(errors[0], c.error);
  }
}

// The class headers, and the actual parameters read by name.
TEST_F(EvaluatorTest, ClassesAndParameters) {
  ASSERT_TRUE(module);
  ev::Evaluator evaluator(*module);
  std::vector<ev::ClassDescription> classes = evaluator.getClasses();
  ASSERT_EQ(classes.size(), 2u);
  EXPECT_EQ(classes[1].name, "Top");
  EXPECT_FALSE(classes[1].isExtern);
  ASSERT_EQ(classes[1].params.size(), 3u);
  EXPECT_EQ(classes[1].params[2].name, "base");
  EXPECT_EQ(classes[1].params[2].getTypeName(), "!om.frozenbasepath");
  EXPECT_EQ(classes[1].fields[0].getTypeName(), "!om.class.type<@Leaf>");

  ev::FormalParameters formals(evaluator.lookupClass("Top"));
  ev::ParameterBuilder builder(formals, {}, module->getLoc());
  ASSERT_TRUE(succeeded(builder.setText("name", "a")));
  ASSERT_TRUE(
      succeeded(builder.readJSON(R"({"n": 123456789012345678901234567890})")));
  auto actuals = builder.finish(/*allowUnknown=*/false);
  ASSERT_TRUE(succeeded(actuals));
  ASSERT_EQ(actuals->values.size(), 3u);
  EXPECT_EQ(cast<ev::IntegerValue>(actuals->values[1].get())->toString(),
            "123456789012345678901234567890");
  EXPECT_EQ(cast<ev::BasePathValue>(actuals->values[2].get())->getText(), "");
  EXPECT_TRUE(
      succeeded(evaluator.instantiate("Top", actuals->values, actuals->bytes)));

  ev::ParameterBuilder none(formals, {}, module->getLoc());
  EXPECT_TRUE(failed(none.finish(/*allowUnknown=*/false)));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0],
            "missing actual parameters of class 'Top': name (!om.string), n "
            "(!om.integer)");
}

// The cancellation check runs when an evaluation starts and every few
// thousand steps after; its answer true ends the evaluation.
TEST_F(EvaluatorTest, Cancellation) {
  // Classes C0 to C4999 each create an object of the next one, and C5000 ends the chain with no
  // fields. One `instantiate` call thus has thousands of steps to do.
  constexpr unsigned kDepth = 5000;
  std::string text;
  for (unsigned i = 0; i != kDepth; ++i)
    text += "om.class @C" + std::to_string(i) +
            "() -> (next: !om.class.type<@C" + std::to_string(i + 1) +
            ">) {\n  %o = om.object @C" + std::to_string(i + 1) +
            "() : () -> !om.class.type<@C" + std::to_string(i + 1) +
            ">\n  om.class.fields %o : !om.class.type<@C" +
            std::to_string(i + 1) + ">\n}\n";
  text += "om.class @C" + std::to_string(kDepth) +
          "() -> () {\n  om.class.fields\n}\n";
  OwningOpRef<ModuleOp> chain =
      parseSourceString<ModuleOp>(text, context.get());
  ASSERT_TRUE(chain);

  // `calls` is raised before the comparison, so it is at least 1 there, and a `cancelAt` of 0
  // never cancels. The lambda holds references, so the second run can change both without a new
  // evaluator.
  unsigned calls = 0, cancelAt = 0;
  ev::EvaluatorOptions options;
  options.cancelRequested = [&] { return ++calls == cancelAt; };
  ev::Evaluator evaluator(*chain, options);
  ASSERT_TRUE(succeeded(evaluator.instantiate("C0", {})));
  // A check for thousands of steps, not one for each.
  EXPECT_GE(calls, 2u);
  // 5000 / 256 is 19 in integer division, far below one check for each object.
  EXPECT_LE(calls, kDepth / 256);

  errors.clear();
  calls = 0;
  // The first check comes at the start, so answering true to the second stops an evaluation that
  // is already under way.
  cancelAt = 2;
  EXPECT_TRUE(failed(evaluator.instantiate("C0", {})));
  // Exactly two calls: once the answer was true, the evaluator does not ask again.
  EXPECT_EQ(calls, 2u);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "evaluation cancelled");
}

// A 0-bit integer is 0, as an `!om.integer` and as an `si0`.
TEST_F(EvaluatorTest, ZeroBitIntegerParameters) {
  module = parseSourceString<ModuleOp>(
      "om.class @Z(%i: !om.integer, %z: si0) -> () {\n"
      "  om.class.fields\n}\n",
      context.get());
  ASSERT_TRUE(module);
  ev::FormalParameters formals(ev::Evaluator(*module).lookupClass("Z"));
  ev::ParameterBuilder builder(formals, {}, module->getLoc());
  // An APInt of width 0 has no bits at all, so there is no sign bit to look at when the value is
  // converted or printed.
  llvm::APSInt zero(llvm::APInt(0u, uint64_t(0)), /*isUnsigned=*/false);
  for (size_t i : {0, 1}) {
    ev::ParameterBuilder::ParamScope scope(builder, i);
    // The builder returns null for a value it refuses, hence the null-tolerant cast before the
    // assertion.
    auto *value = dyn_cast_or_null<ev::IntegerValue>(
        builder.integer(*formals.getParams()[i].type, zero));
    ASSERT_TRUE(value);
    EXPECT_EQ(value->toString(), "0");
  }
  EXPECT_TRUE(errors.empty());
}

// The typed builders a client such as the Python module uses: integers by
// their signedness, errors naming list elements through the client's
// scopes, objects of other evaluations kept alive, paths by their parts,
// the size limit, and a sink of the client's own.
TEST_F(EvaluatorTest, TypedParameterBuilders) {
  constexpr const char *kParams = R"mlir(
om.class @Leaf(%n: !om.integer) -> (n: !om.integer) {
  om.class.fields %n : !om.integer
}
om.class @Params(%i: !om.integer, %u: ui8, %l: !om.list<!om.list<si8>>,
                 %o: !om.class.type<@Leaf>, %p: !om.frozenpath)
    -> (o: !om.class.type<@Leaf>, p: !om.frozenpath) {
  om.class.fields %o, %p : !om.class.type<@Leaf>, !om.frozenpath
}
)mlir";
  module = parseSourceString<ModuleOp>(kParams, context.get());
  ASSERT_TRUE(module);
  ev::Evaluator evaluator(*module);
  ev::FormalParameters leafFormals(evaluator.lookupClass("Leaf"));
  ev::FormalParameters formals(evaluator.lookupClass("Params"));
  auto type = [&](size_t i) -> const ev::ValueType & {
    return *formals.getParams()[i].type;
  };
  std::vector<std::string> sunk;
  ev::EvaluatorOptions options;
  options.maxTotalBytes = 4096;
  ev::ParameterBuilder builder(
      formals, options, module->getLoc(),
      [&](Diagnostic &diag) { sunk.push_back(diag.str()); });
  using Scope = ev::ParameterBuilder::ParamScope;
  using Element = ev::ParameterBuilder::ElementScope;

  // 2^64 - 1, unsigned, is a positive !om.integer; -1 is no ui8.
  llvm::APSInt max(llvm::APInt::getAllOnes(64), /*isUnsigned=*/true);
  {
    Scope scope(builder, 0);
    auto *i = dyn_cast_or_null<ev::IntegerValue>(builder.integer(type(0), max));
    ASSERT_TRUE(i);
    EXPECT_EQ(i->toString(), "18446744073709551615");
    builder.set(0, i);
  }
  {
    Scope scope(builder, 1);
    EXPECT_FALSE(builder.integer(type(1), llvm::APSInt::get(-1)));
  }
  {
    Scope scope(builder, 2);
    Element outer(builder, 1);
    Element inner(builder, 0);
    EXPECT_FALSE(builder.integer(*type(2).getElement()->getElement(),
                                 llvm::APSInt::get(300)));
  }

  // An object of another evaluation, which the parameters keep alive.
  std::shared_ptr<ev::ObjectValue> leaf;
  {
    ev::ParameterBuilder leafBuilder(leafFormals, {}, module->getLoc());
    ASSERT_TRUE(succeeded(leafBuilder.setText("n", "7")));
    auto leafActuals = leafBuilder.finish(false);
    ASSERT_TRUE(succeeded(leafActuals));
    auto result = evaluator.instantiate("Leaf", leafActuals->values);
    ASSERT_TRUE(succeeded(result));
    leaf = *result;
  }
  {
    Scope scope(builder, 3);
    builder.set(3, builder.object(type(3), leaf));
  }
  std::weak_ptr<ev::ObjectValue> weakLeaf = leaf;
  leaf.reset();
  {
    Scope scope(builder, 4);
    builder.set(4, builder.path(type(4), TargetKind::instance,
                                {{"SoC", "cpu0"}}, "", "", ""));
    EXPECT_FALSE(builder.string(type(4), "x"));
  }
  {
    Scope scope(builder, 1);
    EXPECT_FALSE(builder.boolean(type(1), true));
  }
  auto actuals = builder.finish(/*allowUnknown=*/true);
  ASSERT_TRUE(succeeded(actuals));
  auto result =
      evaluator.instantiate("Params", actuals->values, actuals->bytes);
  ASSERT_TRUE(succeeded(result));
  actuals = failure();
  EXPECT_FALSE(weakLeaf.expired());
  auto *path = cast<ev::PathValue>((*result)->getField("p"));
  EXPECT_EQ(path->getText(), "SoC/cpu0:");
  EXPECT_TRUE(path->isFrozen());
  EXPECT_EQ(cast<ev::ObjectValue>((*result)->getField("o"))->getClassName(),
            "Leaf");

  // The bytes of all values count against the limit.
  {
    Scope scope(builder, 0);
    EXPECT_FALSE(builder.exceededSizeLimit());
    EXPECT_FALSE(builder.integer(
        type(0), llvm::APSInt(llvm::APInt::getAllOnes(40000), true)));
    EXPECT_TRUE(builder.exceededSizeLimit());
  }

  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(sunk, (std::vector<std::string>{
                      "parameter 'u': integer -1 does not fit in ui8",
                      "parameter 'l[1][0]': integer 300 does not fit in si8",
                      "parameter 'p': expected a value of type "
                      "!om.frozenpath, but got a string",
                      "parameter 'u': expected a value of type ui8, but got "
                      "a boolean",
                      "parameter 'i': the parameters exceed the size limit "
                      "of 4096 bytes",
                  }));
}

// Graphs built through the owner write like evaluated ones: shared objects
// get anchors, and past the output limit the writer stops with an error and
// closes what it opened.
TEST(EvaluatorWriterTest, SharedObjectsAndOutputLimit) {
  auto owner = ev::ValueOwner::create();
  ev::ValueTypeRef nodeType = ev::ValueType::getObject("Node");
  const ev::ClassDescription *node = owner->saveClass(
      {"Node", {}, {{"a/b", nodeType.get()}, {"next", nullptr}}, false});
  ev::ObjectValue *root = owner->createObject(node);
  ev::ObjectValue *leaf = owner->createObject(node);
  root->setField(0, leaf);
  root->setField(1, owner->createList(ev::ValueType::getList(node->type).get(),
                                      {leaf, root}));
  leaf->setField(0, owner->createUnknown(node->type));
  leaf->setField(1, owner->createBool(true));

  std::string json;
  llvm::raw_string_ostream os(json);
  ASSERT_FALSE(bool(ev::writeJSON(os, *root, {/*indent=*/0})));
  EXPECT_EQ(json,
            R"({"$anchor":"o1","class":"Node","fields":{"a/b":{"$anchor":"o2",)"
            R"("class":"Node","fields":{"a/b":null,"next":true}},"next":)"
            R"([{"$ref":"#o2"},{"$ref":"#o1"}]}})"
            "\n");

  // Past the limit the stream gets the first `limit` bytes, no more.
  std::string full;
  llvm::raw_string_ostream fullOs(full);
  ASSERT_FALSE(bool(ev::writeJSON(fullOs, *root, {/*indent=*/2})));
  for (uint64_t limit : {10, 60}) {
    std::string limited;
    llvm::raw_string_ostream limitedOs(limited);
    llvm::Error error = ev::writeJSON(limitedOs, *root, {/*indent=*/2, limit});
    EXPECT_EQ(llvm::toString(std::move(error)),
              "the output exceeds the limit of " + std::to_string(limit) +
                  " bytes");
    EXPECT_EQ(limited, full.substr(0, limit));
  }
  ASSERT_FALSE(
      bool(ev::writeJSON(llvm::nulls(), *root, {/*indent=*/2, full.size()})));
}

/// The JSON of `value` on one line, without the final newline.
static std::string compactJSON(const ev::ValueNode &value) {
  std::string json;
  llvm::raw_string_ostream os(json);
  EXPECT_FALSE(bool(ev::writeJSON(os, value, {/*indent=*/0})));
  json.pop_back();
  return json;
}

// Strings and integers are written as `llvm::json` and `APInt` write them:
// random strings of plain runs, escapes and valid and broken UTF-8 cut at
// every position of the writer's eight-byte words, invalid UTF-8 replaced
// as `llvm::json::fixUTF8` replaces it; integers at the edges of 64 bits,
// of zero bits and of hundreds.
TEST(EvaluatorWriterTest, StringsAndIntegersAsLLVMWritesThem) {
  auto owner = ev::ValueOwner::create();
  const char *pieces[] = {"a",
                          "0123456789",
                          "\"",
                          "\\",
                          "\n",
                          "\t",
                          "\r",
                          "\b",
                          "\f",
                          "\x01",
                          "\x1f",
                          "\x7f",
                          "\xc3\xa9",
                          "\xe2\x82\xac",
                          "\xf0\x9f\x98\x80",
                          "\xc3",
                          "\xa9",
                          "\xc0\x80",
                          "\xed\xa0\x80",
                          "\xf4\x90\x80\x80",
                          "\xe0\x80\x80",
                          "\xff",
                          "\xf0\x9f\x98"};
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (int n = random() % 12; n; --n) {
      const char *piece = pieces[random() % std::size(pieces)];
      text += random() % 3 ? std::string(random() % 9, 'x') : "";
      text += piece;
    }
    std::string expected;
    llvm::raw_string_ostream os(expected);
    llvm::json::OStream(os).value(
        llvm::json::isUTF8(text) ? text : llvm::json::fixUTF8(text));
    ASSERT_EQ(compactJSON(*owner->createString(text)), expected)
        << llvm::json::fixUTF8(text);
  }

  // The value as held, also when made from words whose bits above the width
  // are set.
  auto held = [](const ev::IntegerValue &integer, const llvm::APSInt &value) {
    llvm::APSInt back = integer.getValue();
    EXPECT_EQ(back.getBitWidth(), value.getBitWidth());
    EXPECT_EQ(integer.isUnsigned(), value.isUnsigned());
    // A 0-bit integer is zero, which APInt cannot ask for its sign bit.
    EXPECT_EQ(integer.isNegative(),
              value.getBitWidth() != 0 && value.isNegative());
    EXPECT_TRUE(back.getBitWidth() == value.getBitWidth() &&
                static_cast<const llvm::APInt &>(back) == value);
  };
  auto check = [&](const llvm::APSInt &value) {
    llvm::SmallString<64> expected;
    value.toString(expected, 10, value.isSigned());
    ev::IntegerValue *integer = owner->createOMInteger(value);
    EXPECT_EQ(compactJSON(*integer), expected.str());
    held(*integer, value);
    unsigned width = value.getBitWidth();
    if (width == 0 || width > ev::IntegerValue::kInlineBits)
      return;
    llvm::APInt wide = value.sext(128);
    held(*owner->createOMInteger(width, value.isUnsigned(),
                                 wide.getRawData()[0], wide.getRawData()[1]),
         value);
  };
  for (unsigned width : {0u, 1u, 7u, 63u, 64u, 65u, 127u, 128u, 129u, 300u})
    for (bool isUnsigned : {false, true}) {
      if (!width) {
        check(llvm::APSInt(llvm::APInt(0u, uint64_t(0)), isUnsigned));
        continue;
      }
      for (llvm::APInt value :
           {llvm::APInt::getZero(width), llvm::APInt::getAllOnes(width),
            llvm::APInt::getSignedMinValue(width),
            llvm::APInt::getSignedMaxValue(width),
            llvm::APInt::getOneBitSet(width, width - 1) - 1})
        check(llvm::APSInt(value, isUnsigned));
    }
  // Around the 19-digit parts of wide integers.
  llvm::APInt ten(300, 10), power(300, 1);
  for (int digits = 0; digits < 80; ++digits, power *= ten)
    for (llvm::APInt value : {power - 1, power, power + 1, -power}) {
      check(llvm::APSInt(value, /*isUnsigned=*/false));
      check(llvm::APSInt(value, /*isUnsigned=*/true));
    }
}

// Past the writer's buffer, the stream still gets the first `limit` bytes
// of the output, for limits inside a buffer and past a long string.
TEST(EvaluatorWriterTest, OutputLimitPastTheBuffer) {
  auto owner = ev::ValueOwner::create();
  std::vector<ev::ValueNode *> elements;
  for (int i = 0; i < 20000; ++i)
    elements.push_back(owner->createString("element " + std::to_string(i)));
  elements.push_back(owner->createString(std::string(200000, 'y')));
  elements.push_back(owner->createString("last"));
  ev::ListValue *list = owner->createList(
      ev::ValueType::getList(ev::ValueType::getString()).get(), elements);

  std::string full;
  llvm::raw_string_ostream fullOs(full);
  ASSERT_FALSE(bool(ev::writeJSON(fullOs, *list)));
  ASSERT_GT(full.size(), 500000u);
  for (uint64_t limit :
       {uint64_t(40000), uint64_t(400001), uint64_t(full.size() - 1)}) {
    std::string limited;
    llvm::raw_string_ostream limitedOs(limited);
    llvm::Error error = ev::writeJSON(limitedOs, *list, {2, limit});
    EXPECT_EQ(llvm::toString(std::move(error)),
              "the output exceeds the limit of " + std::to_string(limit) +
                  " bytes");
    EXPECT_EQ(limited, full.substr(0, limit));
  }
}

// A bounded stream passes on exactly the first `limit` bytes, whether they
// come in small writes, in one write across the limit or past its buffer,
// and counts every byte written.
TEST(EvaluatorWriterTest, BoundedStream) {
  for (size_t piece : {1, 7, 5000}) {
    std::string out;
    llvm::raw_string_ostream os(out);
    {
      ev::BoundedOStream bounded(os, 100);
      std::string chunk(piece, 'x');
      for (size_t written = 0; written < 10000; written += piece)
        bounded << chunk;
      EXPECT_TRUE(bounded.exceeded());
      EXPECT_GE(bounded.tell(), 10000u);
      EXPECT_EQ(llvm::toString(bounded.checkLimit()),
                "the output exceeds the limit of 100 bytes");
    }
    EXPECT_EQ(out, std::string(100, 'x')) << piece;
  }
  std::string out;
  llvm::raw_string_ostream os(out);
  ev::BoundedOStream exact(os, 3);
  exact << "abc";
  EXPECT_FALSE(exact.exceeded());
  EXPECT_FALSE(bool(exact.checkLimit()));
  exact.flush();
  EXPECT_EQ(out, "abc");
}

// Concatenations share their parts: a cursor, flattening, lookups and the
// writer see the elements in order, and strings flatten to their text.
TEST(EvaluatorValuesTest, SharedConcatenations) {
  auto owner = ev::ValueOwner::create();
  auto integer = [&](int64_t value) -> ev::ValueNode * {
    return owner->createOMInteger(llvm::APSInt(llvm::APInt(64, value), false));
  };
  ev::ValueTypeRef type = ev::ValueType::getList(ev::ValueType::getOMInteger());
  ev::ListValue *ab = owner->createList(type.get(), {integer(1), integer(2)});
  ev::ListValue *empty = owner->createList(type.get(), {});
  ev::ListValue *abab = owner->createConcatenation(type.get(), {ab, empty, ab});
  ev::ListValue *all = owner->createConcatenation(
      type.get(), {abab, owner->createList(type.get(), {integer(3)}), abab});
  EXPECT_EQ(all->getType()->getName(), "!om.list<!om.integer>");

  std::vector<std::string> seen;
  ev::ListCursor cursor(*all);
  while (const ev::ValueNode *element = cursor.next())
    seen.push_back(cast<ev::IntegerValue>(element)->toString());
  std::vector<std::string> expected = {"1", "2", "1", "2", "3",
                                       "1", "2", "1", "2"};
  EXPECT_EQ(seen, expected);
  ASSERT_EQ(all->getElements().size(), 9u);
  EXPECT_EQ(cast<ev::IntegerValue>(all->getElements()[4])->toString(), "3");
  auto element = ev::lookupPath(*all, "5");
  ASSERT_TRUE(bool(element));
  EXPECT_EQ(cast<ev::IntegerValue>(*element)->toString(), "1");
  EXPECT_FALSE(bool(ev::lookupPath(*all, "9")));
  llvm::consumeError(ev::lookupPath(*all, "9").takeError());

  std::string json;
  llvm::raw_string_ostream os(json);
  ASSERT_FALSE(bool(ev::writeJSON(os, *all, {/*indent=*/0})));
  EXPECT_EQ(json, "[1,2,1,2,3,1,2,1,2]\n");

  ev::StringValue *x = owner->createString("x\"");
  ev::StringValue *xx = owner->createStringConcat({x, x}, 4);
  ev::StringValue *text = owner->createStringConcat({xx, x, xx}, 10);
  EXPECT_EQ(text->getSize(), 10u);
  EXPECT_EQ(text->getValue(), "x\"x\"x\"x\"x\"");
}

// The om-eval entry point runs from a config, without a command line.
TEST(EvalMainTest, RunsFromAConfig) {
  DialectRegistry registry;
  tessark::registerAllDialects(registry);
  ev::EvalConfig config;
  config.className = "Top";
  // Each entry is a name and its text. `base` is left out, which the class allows, and 21 + 21
  // gives the 42 expected below.
  config.params = {"name=x", "n=21"};
  // Selects one field, so only its value is written and not the whole object.
  config.fieldPath = "twice";
  std::string output;
  llvm::raw_string_ostream os(output);
  EXPECT_TRUE(succeeded(
      ev::evalMain(os, llvm::MemoryBuffer::getMemBuffer(kModel, "model.mlir"),
                   registry, config)));
  EXPECT_EQ(output, "42\n");

  // A request error fails without output.
  config.className = "Tpo";
  // The stream writes to the same string again, so the "42" of the first run has to go before the
  // check for empty output.
  output.clear();
  EXPECT_TRUE(failed(
      ev::evalMain(os, llvm::MemoryBuffer::getMemBuffer(kModel, "model.mlir"),
                   registry, config)));
  EXPECT_EQ(output, "");
}

// The om-link entry point runs from a config: a declaration in one file is
// resolved by the definition in another; one that disagrees fails without
// output.
TEST(LinkMainTest, RunsFromAConfig) {
  auto writeFile = [](llvm::StringRef text, llvm::SmallString<128> &path) {
    int fd;
    ASSERT_FALSE(llvm::sys::fs::createTemporaryFile("link", "mlir", fd, path));
    llvm::raw_fd_ostream os(fd, /*shouldClose=*/true);
    os << text;
  };
  llvm::SmallString<128> user, definition, other;
  writeFile("om.class.extern @A(%n: !om.integer) -> (n: !om.integer) {}\n"
            "om.class @Top() -> () { om.class.fields }\n",
            user);
  writeFile("om.class @A(%n: !om.integer) -> (n: !om.integer) {\n"
            "  om.class.fields %n : !om.integer\n}\n",
            definition);
  writeFile("om.class @A(%s: !om.string) -> (s: !om.string) {\n"
            "  om.class.fields %s : !om.string\n}\n",
            other);
  llvm::FileRemover removeUser(user), removeDefinition(definition),
      removeOther(other);
  DialectRegistry registry;
  tessark::registerAllDialects(registry);
  tessark::om::LinkConfig config;
  config.inputFilenames = {user.str().str(), definition.str().str()};
  std::string output;
  llvm::raw_string_ostream os(output);
  EXPECT_TRUE(succeeded(tessark::om::linkMain(os, registry, config)));
  EXPECT_NE(output.find("om.class @A(%n: !om.integer)"), std::string::npos)
      << output;
  EXPECT_EQ(output.find("om.class.extern"), std::string::npos) << output;

  config.inputFilenames = {user.str().str(), other.str().str()};
  output.clear();
  EXPECT_TRUE(failed(tessark::om::linkMain(os, registry, config)));
  EXPECT_EQ(output, "");
}

// An evaluator brings its rules to a context that was set up without them;
// an operation that has no rule is an error that names it.
TEST(EvaluationRulesTest, ContextWithoutTheRules) {
  MLIRContext context;
  context.allowUnregisteredDialects();
  context.loadDialect<OMDialect>();
  std::vector<std::string> errors;
  ScopedDiagnosticHandler handler(&context, [&](Diagnostic &diag) {
    errors.push_back(diag.str());
    return success();
  });
  OwningOpRef<ModuleOp> module = parseSourceString<ModuleOp>(R"mlir(
om.class @Top() -> (x: !om.integer) {
  %a = om.constant #om.integer<2 : si8> : !om.integer
  %x = om.integer.shl %a, %a : !om.integer
  om.class.fields %x : !om.integer
}
om.class @Foreign() -> (y: !om.integer) {
  %y = "test.op"() : () -> !om.integer
  om.class.fields %y : !om.integer
}
)mlir",
                                                             &context);
  ASSERT_TRUE(module);
  ev::Evaluator evaluator(*module);
  auto top = evaluator.instantiate("Top", {});
  ASSERT_TRUE(succeeded(top));
  auto *x = dyn_cast<ev::IntegerValue>((*top)->getField("x"));
  ASSERT_TRUE(x);
  EXPECT_EQ(x->toString(), "8");
  EXPECT_TRUE(failed(evaluator.instantiate("Foreign", {})));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Foreign: cannot evaluate operation 'test.op'");
}

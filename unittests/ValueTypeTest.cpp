//===- ValueTypeTest.cpp - The one type of values and parameters ----------===//

#include "mlir/AsmParser/AsmParser.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Parser/Parser.h"
#include "om/Evaluator.h"
#include "om/InitAllDialects.h"
#include "gtest/gtest.h"
#include <thread>

using namespace mlir;
using namespace tessark::om;
namespace ev = tessark::om::evaluator;
using Kind = ev::ValueType::Kind;

namespace {

std::unique_ptr<MLIRContext> makeContext() {
  auto context = std::make_unique<MLIRContext>();
  tessark::registerAllDialects(*context);
  context->loadAllAvailableDialects();
  context->allowUnregisteredDialects();
  return context;
}

std::string print(Type type) {
  std::string text;
  llvm::raw_string_ostream os(text);
  type.print(os);
  return text;
}

// Each type is named as MLIR prints it, also once its context is gone, and
// is the same object whichever context it comes from.
TEST(ValueTypeTest, NamesAndEqualityAcrossContexts) {
  struct Case {
    const char *text;
    Kind kind;
  } cases[] = {
      {"!om.integer", Kind::OMInteger},
      {"i1", Kind::Bool},
      {"si1", Kind::Integer},
      {"ui64", Kind::Integer},
      {"i32", Kind::Integer},
      {"!om.string", Kind::String},
      {"!om.list<!om.list<si8>>", Kind::List},
      {"!om.class.type<@CPU>", Kind::Object},
      {"!om.class.type<@\"a b\\\"c\">", Kind::Object},
      {"!om.list<!om.class.type<@\"0x\">>", Kind::List},
      {"!om.basepath", Kind::BasePath},
      {"!om.frozenbasepath", Kind::BasePath},
      {"!om.path", Kind::Path},
      {"!om.frozenpath", Kind::Path},
      {"!om.ref", Kind::Reference},
      {"!om.sym_ref", Kind::SymbolRef},
      {"!om.any", Kind::Any},
      {"tuple<i1, f32>", Kind::Other},
      {"!om.list<!foo.bar<1>>", Kind::List},
  };
  std::vector<ev::ValueTypeRef> first;
  std::vector<std::string> printed;
  {
    auto context = makeContext();
    for (const Case &c : cases) {
      Type type = parseType(c.text, context.get());
      ASSERT_TRUE(type) << c.text;
      printed.push_back(print(type));
      first.push_back(ev::ValueType::get(type));
      EXPECT_EQ(first.back()->getKind(), c.kind) << c.text;
    }
  }
  // Named only now, after the context that made them is gone.
  for (auto [type, text] : llvm::zip(first, printed))
    EXPECT_EQ(type->getName(), text);
  auto other = makeContext();
  for (auto [c, type] : llvm::zip(cases, first))
    EXPECT_EQ(ev::ValueType::get(parseType(c.text, other.get())).get(),
              type.get())
        << c.text;

  EXPECT_EQ(first[2]->getWidth(), 1u);
  EXPECT_TRUE(first[2]->isSigned());
  EXPECT_TRUE(first[3]->isUnsigned());
  EXPECT_EQ(first[6]->getElement()->getElement()->getWidth(), 8u);
  EXPECT_EQ(first[8]->getClassName(), "a b\"c");
  EXPECT_TRUE(first[11]->isFrozen());
  EXPECT_FALSE(first[10]->isFrozen());
  // Made without a context, they are the same types.
  EXPECT_EQ(ev::ValueType::getList(
                ev::ValueType::getList(
                    ev::ValueType::getInteger(8, true, false).get())
                    .get())
                .get(),
            first[6].get());
  EXPECT_EQ(ev::ValueType::getObject("CPU").get(), first[7].get());
  EXPECT_EQ(ev::ValueType::getInteger(1, false, false).get(),
            ev::ValueType::getBool());
  EXPECT_NE(first[0].get(), first[4].get());
  EXPECT_NE(first[10].get(), first[11].get());
}

constexpr const char *kModel = R"mlir(
om.class @Make(%xs: !om.list<si8>) -> (xs: !om.list<si8>) {
  %x = om.list_concat %xs, %xs : !om.list<si8>
  om.class.fields %x : !om.list<si8>
}
om.class @Take(%xs: !om.list<si8>, %m: !om.class.type<@Make>)
    -> (xs: !om.list<si8>) {
  om.class.fields %xs : !om.list<si8>
}
)mlir";

// Values of one evaluation have the types of another's formal parameters,
// and a value keeps its type after everything else is gone.
TEST(ValueTypeTest, SharedByValuesAndParameters) {
  std::shared_ptr<ev::ObjectValue> made;
  const ev::ValueType *listType;
  {
    auto context = makeContext();
    auto module = parseSourceString<ModuleOp>(kModel, context.get());
    ASSERT_TRUE(module);
    ev::Evaluator evaluator(*module);
    ev::FormalParameters makeFormals(evaluator.lookupClass("Make"));
    ev::ParameterBuilder builder(makeFormals, {}, module->getLoc());
    ASSERT_TRUE(succeeded(builder.setText("xs", "[1, -2]")));
    auto actuals = builder.finish(false);
    ASSERT_TRUE(succeeded(actuals));
    listType = makeFormals.getParams()[0].type;
    EXPECT_EQ(actuals->values[0]->getType(), listType);
    auto result = evaluator.instantiate("Make", actuals->values);
    ASSERT_TRUE(succeeded(result));
    made = *result;

    // The formal types of another class, read separately.
    ev::FormalParameters takeFormals(evaluator.lookupClass("Take"));
    EXPECT_EQ(takeFormals.getParams()[0].type, listType);
    EXPECT_EQ(takeFormals.getParams()[1].type, made->getType());
    EXPECT_EQ(made->getField("xs")->getType(), listType);
    EXPECT_EQ(made->getClass().fields[0].type, listType);
    // The object's type is its class's, from the class or its name.
    EXPECT_EQ(made->getType(), ev::ValueType::getObject("Make").get());

    // Values built without a module or evaluation.
    auto owner = ev::ValueOwner::create();
    ev::ValueNode *list = owner->createList(
        ev::ValueType::getList(ev::ValueType::getInteger(8, true, false).get())
            .get(),
        {});
    EXPECT_EQ(list->getType(), listType);
    EXPECT_EQ(owner->createUnknown(takeFormals.getParams()[1].type)->getType(),
              made->getType());
  }
  // The module, context and formals are gone; the values hold their types.
  EXPECT_EQ(made->getType()->getName(), "!om.class.type<@Make>");
  EXPECT_EQ(made->getField("xs")->getType()->getName(), "!om.list<si8>");
  EXPECT_EQ(made->getField("xs")->getType()->getElement()->getName(), "si8");
}

// Types made, named and dropped on several threads at once are one per type
// (run under ThreadSanitizer by `make tsan`).
TEST(ThreadStress, ValueTypes) {
  constexpr int kThreads = 4, kTypes = 200;
  std::vector<std::vector<const ev::ValueType *>> seen(kThreads);
  std::vector<std::shared_ptr<ev::ValueOwner>> owners(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      owners[t] = ev::ValueOwner::create();
      for (int i = 0; i < kTypes; ++i) {
        ev::ValueTypeRef cls =
            ev::ValueType::getObject("C" + std::to_string(i));
        ev::ValueTypeRef list = ev::ValueType::getList(cls.get());
        // Dropped at once by some threads, held by the others.
        if (t % 2)
          owners[t]->createUnknown(list.get());
        EXPECT_EQ(list->getName(),
                  "!om.list<!om.class.type<@C" + std::to_string(i) + ">>");
        seen[t].push_back(list.get());
      }
    });
  for (std::thread &thread : threads)
    thread.join();
  for (int t = 3; t < kThreads; t += 2)
    EXPECT_EQ(seen[t], seen[1]);
}

} // namespace

//===- PathTest.cpp - Path string parsers and path operations -------------===//

#include "OMTest.h"
#include "mlir/Bytecode/BytecodeImplementation.h"
#include "mlir/IR/Verifier.h"
#include "om/OMOps.h"
#include "om/OMUtils.h"

using namespace mlir;
using namespace tessark::om;

namespace {

/// Records the attributes written for a property record.
class RecordingWriter : public DialectBytecodeWriter {
public:
  // Attributes are kept in call order, which is what BytecodeProperties compares with the expected
  // record.
  void writeAttribute(Attribute attr) override { attrs.push_back(attr); }
  // A null attribute is recorded as well, so an absent optional one still takes up its position.
  void writeOptionalAttribute(Attribute attr) override {
    attrs.push_back(attr);
  }
  // The interface requires the remaining write functions, but what they receive is dropped and
  // does not appear in `attrs`.
  void writeType(Type) override {}
  void writeResourceHandle(const AsmDialectResourceHandle &) override {}
  void writeVarInt(uint64_t) override {}
  void writeSignedVarInt(int64_t) override {}
  void writeAPIntWithKnownWidth(const APInt &) override {}
  void writeAPFloatWithKnownSemantics(const APFloat &) override {}
  void writeOwnedString(StringRef) override {}
  void writeOwnedBlob(ArrayRef<char>) override {}
  void writeOwnedBool(bool) override {}
  // The reader below returns the same number, so a property record that asks for the version gets
  // one answer on both sides.
  int64_t getBytecodeVersion() const override { return 0; }
  FailureOr<const DialectVersion *>
  getDialectVersion(StringRef) const override {
    return failure();
  }

  SmallVector<Attribute> attrs;
};

/// Hands out a fixed sequence of attributes for a property record.
class ReplayingReader : public DialectBytecodeReader {
public:
  // The ArrayRef does not own its elements: the caller's array must outlive the reader.
  ReplayingReader(MLIRContext *context, ArrayRef<Attribute> attrs)
      : context(context), attrs(attrs) {}

  // Reports through the context, so the text ends up in the fixture's `messages`, where the tests
  // look for it.
  InFlightDiagnostic emitError(const Twine &msg) const override {
    return mlir::emitError(UnknownLoc::get(context), msg);
  }
  FailureOr<const DialectVersion *>
  getDialectVersion(StringRef) const override {
    return failure();
  }
  MLIRContext *getContext() const override { return context; }
  uint64_t getBytecodeVersion() const override { return 0; }
  // Hands out the next attribute and counts it. An exhausted sequence fails without a diagnostic
  // and without counting.
  LogicalResult readAttribute(Attribute &result) override {
    if (attrs.empty())
      return failure();
    result = attrs.front();
    attrs = attrs.drop_front();
    ++reads;
    return success();
  }
  // Optional attributes are taken from the same sequence, so a caller has to supply an entry for
  // each of them too.
  LogicalResult readOptionalAttribute(Attribute &attr) override {
    return readAttribute(attr);
  }
  // All other kinds of read fail, so a successful readProperties() shows that the record consists
  // of attributes alone.
  LogicalResult readType(Type &) override { return failure(); }
  LogicalResult readVarInt(uint64_t &) override { return failure(); }
  LogicalResult readSignedVarInt(int64_t &) override { return failure(); }
  FailureOr<APInt> readAPIntWithKnownWidth(unsigned) override {
    return failure();
  }
  FailureOr<APFloat>
  readAPFloatWithKnownSemantics(const llvm::fltSemantics &) override {
    return failure();
  }
  LogicalResult readString(StringRef &) override { return failure(); }
  LogicalResult readBlob(ArrayRef<char> &) override { return failure(); }
  LogicalResult readBool(bool &) override { return failure(); }
  FailureOr<AsmDialectResourceHandle> readResourceHandle() override {
    return failure();
  }

  MLIRContext *context;
  ArrayRef<Attribute> attrs;
  // Counts an attribute as soon as it is handed out, including one that the caller then rejects
  // for its class.
  unsigned reads = 0;
};

class PathTest : public OMTest {
protected:
  // makeValue() creates an operation of a dialect that is not registered, which the context
  // refuses unless told otherwise.
  PathTest() { context.allowUnregisteredDialects(); }

  /// A value of type `type` from an unregistered operation.
  Value makeValue(Type type) {
    // Path operations need a base path operand. A generic operation with a single result supplies
    // one of whatever type is asked for, without building a class around it.
    OperationState state(loc, "test.source");
    state.addTypes(type);
    return builder.create(state)->getResult(0);
  }

  Value frozenBase() { return makeValue(FrozenBasePathType::get(&context)); }

  StringAttr str(StringRef text) { return builder.getStringAttr(text); }

  // Builds the expected attribute from (module, instance) pairs in spelling order. PathAttr is
  // uniqued, so tests can compare it with a parsed one by equality; no steps give the empty path.
  PathAttr path(ArrayRef<std::pair<StringRef, StringRef>> steps) {
    SmallVector<PathElement> elements;
    for (auto [module, instance] : steps)
      elements.emplace_back(str(module), str(instance));
    return PathAttr::get(&context, elements);
  }
};

TEST_F(PathTest, ParseBasePath) {
  struct Case {
    StringRef spelling;
    std::vector<std::pair<StringRef, StringRef>> steps;
  };
  // A slash parts a module from its instance and a colon parts the steps: `Top/a:B/b` is (Top, a),
  // (B, b). The empty string is the valid empty path. The last case shows that a name may hold a
  // tab, while the failures below include a space.
  Case successes[] = {
      {"", {}},
      {"Top/a", {{"Top", "a"}}},
      {"Top/a:B/b", {{"Top", "a"}, {"B", "b"}}},
      {"Top$1/u-0:M#2/x\ty", {{"Top$1", "u-0"}, {"M#2", "x\ty"}}},
  };
  for (const Case &c : successes) {
    PathAttr result;
    ASSERT_TRUE(succeeded(parseBasePath(&context, c.spelling, result)))
        << c.spelling.str();
    EXPECT_EQ(result, path(c.steps)) << c.spelling.str();
  }

  // Every step needs both names, so a trailing module, a trailing colon and an empty name on
  // either side of the slash all fail.
  for (StringRef spelling : {"Top", "Top/a:", "Top/a:B", "/a", "Top/a b", " ",
                             "Top/", "Top/a/b", "Top/a~", "Top|x/a"}) {
    PathAttr result;
    EXPECT_TRUE(failed(parseBasePath(&context, spelling, result)))
        << spelling.str();
  }
  // The parser signals failure through its result alone and emits no diagnostic, which leaves the
  // wording to its caller.
  EXPECT_TRUE(messages.empty());
}

TEST_F(PathTest, ParsePath) {
  struct Case {
    StringRef spelling;
    std::vector<std::pair<StringRef, StringRef>> steps;
    // The part after the last step: the module, an optional target after `>`, and the selectors
    // that follow the target.
    StringRef module, ref, field;
  };
  // Unlike a base path, the spelling ends in a module without an instance.
  // `Top/core:Core/alu:ALU>regs[3].valid` gives two steps, then module `ALU`, target `regs` and
  // field `[3].valid`, whose brackets and dots are kept as text.
  Case successes[] = {
      {"Top", {}, "Top", "", ""},
      {"Top>r", {}, "Top", "r", ""},
      {"Top>r.a[1][2].b", {}, "Top", "r", ".a[1][2].b"},
      {"Top/a:A", {{"Top", "a"}}, "A", "", ""},
      {"Top/core:Core/alu:ALU>regs[3].valid",
       {{"Top", "core"}, {"Core", "alu"}},
       "ALU",
       "regs",
       "[3].valid"},
      {"Top$1/u-0:M#2>x", {{"Top$1", "u-0"}}, "M#2", "x", ""},
      {"T\top/a:A>r[\t]", {{"T\top", "a"}}, "A", "r", "[\t]"},
  };
  for (const Case &c : successes) {
    // Declared inside the loop, so a result left from an earlier case cannot make a later one
    // pass.
    PathAttr resultPath;
    StringAttr module, ref, field;
    ASSERT_TRUE(succeeded(
        parsePath(&context, c.spelling, resultPath, module, ref, field)))
        << c.spelling.str();
    EXPECT_EQ(resultPath, path(c.steps)) << c.spelling.str();
    EXPECT_EQ(module, str(c.module)) << c.spelling.str();
    // An absent target or field comes back as an empty string attribute, not as a null one.
    EXPECT_EQ(ref, str(c.ref)) << c.spelling.str();
    EXPECT_EQ(field, str(c.field)) << c.spelling.str();
  }

  // `Top/a` is a good base path but fails here, as no module follows the step. The others break
  // the selector syntax with an empty, open or nested bracket or text right after `]`, or have a
  // missing name, a second `>` or a stray character.
  for (StringRef spelling :
       {"", " ", "Top ", "Top/a", "Top:a", "Top/a:", "Top>", "Top>r.", "Top>r[",
        "Top>r[]", "Top>r[0", "Top>r[[0]]", "Top>r[0]x", "Top>r>s", "Top~",
        "Top>r|x", "/a:A", "Top/a:A b"}) {
    PathAttr resultPath;
    StringAttr module, ref, field;
    EXPECT_TRUE(
        failed(parsePath(&context, spelling, resultPath, module, ref, field)))
        << spelling.str();
  }
  EXPECT_TRUE(messages.empty());
}

TEST_F(PathTest, LongSelectorText) {
  // Selector text longer than the inline buffer is kept whole.
  std::string selectors;
  // Ten pieces of 6 characters, such as `[0].f0`, and ten of 8, such as `[10].f10`, make 140
  // characters.
  for (int i = 0; i < 20; ++i)
    selectors += "[" + std::to_string(i) + "].f" + std::to_string(i);
  // Guards the test's own input: with 64 characters or fewer it would not reach the case it is
  // meant for.
  ASSERT_GT(selectors.size(), 64u);
  PathAttr resultPath;
  StringAttr module, ref, field;
  ASSERT_TRUE(succeeded(parsePath(&context, "Top>r" + selectors, resultPath,
                                  module, ref, field)));
  EXPECT_EQ(field.getValue(), selectors);
}

TEST_F(PathTest, FrozenPathBuildersAndAccessors) {
  Value base = frozenBase();
  // No result type is passed; the operation infers it, as the next line checks.
  auto op = FrozenPathCreateOp::create(builder, loc, TargetKind::instance, base,
                                       path({{"Top", "a"}}), "A", "x", ".f");
  EXPECT_EQ(op.getType(), FrozenPathType::get(&context));
  EXPECT_EQ(op.getTargetKind(), TargetKind::instance);
  EXPECT_EQ(op.getModule(), "A");
  EXPECT_EQ(op.getRef(), "x");
  EXPECT_EQ(op.getField(), ".f");
  EXPECT_NE(print(op).find("om.frozenpath_create instance %0 \"Top/a:A>x.f\""),
            std::string::npos)
      << print(op);

  // With the target and the field both empty, the printed path ends at the module and has no `>`.
  op.setTargetKind(TargetKind::member_reference);
  op.setRef("");
  op.setField("");
  EXPECT_EQ(op.getTargetKindAttr(),
            TargetKindAttr::get(&context, TargetKind::member_reference));
  EXPECT_NE(print(op).find("member_reference %0 \"Top/a:A\""),
            std::string::npos)
      << print(op);

  // Values that no path string spells verify and print as a properties
  // dictionary instead: steps without a module, a field without a target.
  op.setModule("");
  EXPECT_TRUE(succeeded(verify(op)));
  EXPECT_NE(print(op).find("%0 <{field = \"\", module = \"\", path = "
                           "#om<path[Top:a]>, ref = \"\"}>"),
            std::string::npos)
      << print(op);
  // The module is restored first, so that the selector without a target is the sole reason for the
  // dictionary form.
  op.setModule("A");
  op.setField("[0]");
  EXPECT_NE(print(op).find("%0 <{field = \"[0]\", module = \"A\", path = "
                           "#om<path[Top:a]>, ref = \"\"}>"),
            std::string::npos)
      << print(op);
  PathAttr resultPath;
  StringAttr module, ref, field;
  // These are the strings that the two states above would print as. Neither parses, so printing
  // them as paths could not be read back.
  EXPECT_TRUE(
      failed(parsePath(&context, "Top/a:", resultPath, module, ref, field)));
  EXPECT_TRUE(failed(
      parsePath(&context, "Top/a:A[0]", resultPath, module, ref, field)));

  auto basePathOp =
      FrozenBasePathCreateOp::create(builder, loc, base, path({}));
  EXPECT_EQ(basePathOp.getType(), FrozenBasePathType::get(&context));
  EXPECT_EQ(basePathOp.getPath(), path({}));
  // An empty path still prints its quotes, matching the empty spelling that parseBasePath()
  // accepts.
  EXPECT_NE(print(basePathOp).find("om.frozenbasepath_create %0 \"\""),
            std::string::npos);
  EXPECT_EQ(FrozenEmptyPathOp::create(builder, loc).getType(),
            FrozenPathType::get(&context));
}

TEST_F(PathTest, PathBuildersAndAccessors) {
  Value base = makeValue(BasePathType::get(&context));
  auto basePathOp = BasePathCreateOp::create(builder, loc, base, "cpu");
  EXPECT_EQ(basePathOp.getType(), BasePathType::get(&context));
  EXPECT_EQ(basePathOp.getTarget(), "cpu");
  // The string setter wraps the bare name in a flat symbol reference. Nothing in this test defines
  // or looks up the target symbols.
  basePathOp.setTarget("gpu");
  EXPECT_EQ(basePathOp.getTargetAttr(),
            FlatSymbolRefAttr::get(&context, "gpu"));

  auto pathOp =
      PathCreateOp::create(builder, loc, TargetKind::reference, base, "cpu");
  EXPECT_EQ(pathOp.getType(), PathType::get(&context));
  EXPECT_EQ(pathOp.getTargetKind(), TargetKind::reference);
  EXPECT_EQ(pathOp.getTarget(), "cpu");
  pathOp.setTargetKind(TargetKind::dont_touch);
  // Compares the stored number, so renumbering the enumerators would fail here even if their names
  // stayed the same.
  EXPECT_EQ(pathOp.getTargetKindAttr().getInt(), 0);
  EXPECT_EQ(EmptyPathOp::create(builder, loc).getType(),
            PathType::get(&context));
}

TEST_F(PathTest, InferredTypeMismatch) {
  SmallVector<Type> types = {FrozenPathType::get(&context)};
  // Called directly with a frozen path type in place of the `!om.path` that the operation infers.
  // The operand, attribute, property and region arguments can stay empty because the inferred type
  // does not depend on them.
  EXPECT_TRUE(failed(PathCreateOp::refineReturnTypes(
      &context, loc, {}, DictionaryAttr::get(&context, {}), nullptr, {},
      types)));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "'om.path_create' op inferred type(s) '!om.path' are "
                         "incompatible with return type(s) of operation "
                         "'!om.frozenpath'");
}

TEST_F(PathTest, BytecodeProperties) {
  Value base = frozenBase();
  auto op =
      FrozenPathCreateOp::create(builder, loc, TargetKind::reference, base,
                                 path({{"Top", "a"}}), "A", "r", "[0]");
  // Storage order, nothing but the attributes.
  RecordingWriter writer;
  op.writeProperties(writer);
  // The order is field, module, path, target, target kind. A record carries no names, so writer
  // and reader have to agree on this order exactly.
  SmallVector<Attribute> expected = {str("[0]"), str("A"), path({{"Top", "a"}}),
                                     str("r"), op.getTargetKindAttr()};
  EXPECT_EQ(writer.attrs, expected);

  OperationState state(loc, FrozenPathCreateOp::getOperationName());
  // Replays what the writer has just been shown to produce, which closes the round trip.
  ReplayingReader reader(&context, expected);
  ASSERT_TRUE(succeeded(FrozenPathCreateOp::readProperties(reader, state)));
  // readProperties() fills in the properties of the operation state; no operation is created from
  // it.
  auto &props = state.getOrAddProperties<FrozenPathCreateOp::Properties>();
  EXPECT_EQ(props.path, expected[2]);
  EXPECT_EQ(props.targetKind, expected[4]);

  // A wrong class stops the reading at that attribute.
  struct Case {
    SmallVector<Attribute> attrs;
    unsigned reads;
    std::string message;
  };
  // An integer attribute of 64 bits, which is not accepted as a target kind. It ends all three
  // records but is reached in the last one alone, where the four attributes before it are of the
  // right class.
  Attribute wideKind = builder.getI64IntegerAttr(4);
  Case cases[] = {
      {{str("[0]"), str("A"), str("Top/a"), str("r"), wideKind},
       3,
       "expected tessark::om::PathAttr, but got: \"Top/a\""},
      {{str("[0]"), path({}), path({}), str("r"), wideKind},
       2,
       "expected mlir::StringAttr, but got: #om<path[]>"},
      {{str("[0]"), str("A"), path({}), str("r"), wideKind},
       5,
       "expected tessark::om::TargetKindAttr, but got: 4 : i64"},
  };
  for (const Case &c : cases) {
    // Clearing per case lets the size check below demand exactly one diagnostic from each failure.
    messages.clear();
    OperationState badState(loc, FrozenPathCreateOp::getOperationName());
    ReplayingReader badReader(&context, c.attrs);
    EXPECT_TRUE(
        failed(FrozenPathCreateOp::readProperties(badReader, badState)));
    // Shows where reading stopped. In the first case the field and the module are accepted and the
    // string in the path's place is the third read, so the count is 3 and the last two entries
    // stay unread.
    EXPECT_EQ(badReader.reads, c.reads);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], c.message);
  }

  messages.clear();
  // A reference with a nested part is a SymbolRefAttr but not a flat one. One entry is enough,
  // because the target is read first and rejected.
  SmallVector<Attribute> nested = {
      mlir::SymbolRefAttr::get(str("a"), {FlatSymbolRefAttr::get(str("b"))})};
  OperationState pathState(loc, PathCreateOp::getOperationName());
  ReplayingReader pathReader(&context, nested);
  EXPECT_TRUE(failed(PathCreateOp::readProperties(pathReader, pathState)));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "expected mlir::FlatSymbolRefAttr, but got: @a::@b");
}

} // namespace

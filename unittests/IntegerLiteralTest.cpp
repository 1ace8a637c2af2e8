//===- IntegerLiteralTest.cpp - The reader of om integer literals ---------===//
//
// `#om.integer<...>` bodies are read by the dialect, builtin integer
// attributes by MLIR: the two must agree on every value and diagnostic.
//
//===----------------------------------------------------------------------===//

#include "OMTest.h"
#include "mlir/AsmParser/AsmParser.h"
#include "om/OMAttributes.h"
#include "llvm/ADT/SmallString.h"
#include <random>

using namespace mlir;
using namespace tessark;

namespace {

// Parses a literal twice in one context, bare through MLIR and wrapped in `#om.integer<...>`
// through the dialect, and compares attributes and diagnostics. check() does the comparison and
// takes one of three paths: both readers fail, the builtin one alone accepts an unsigned type, or
// both give the same value. The tests below mostly feed it literals, generated or spelled by hand.
class IntegerLiteralTest : public om::OMTest {
protected:
  // Message and position are copied out because a Diagnostic lives no longer than the handler call
  // that receives it.
  struct Diag {
    std::string message;
    unsigned line, column;
    bool operator==(const Diag &other) const {
      return message == other.message && line == other.line &&
             column == other.column;
    }
    // GoogleTest finds this by argument-dependent lookup and uses it to show both sides of a
    // failed comparison.
    friend void PrintTo(const Diag &diag, std::ostream *os) {
      *os << diag.line << ":" << diag.column << ": " << diag.message;
    }
  };

  /// Parses `text`, recording its diagnostics in `diags`.
  Attribute parse(const std::string &text, std::vector<Diag> &diags) {
    // The newest handler runs first, and one that returns void counts as having handled the
    // diagnostic, so nothing from here reaches the fixture's `messages`. It is unregistered when
    // parse() returns.
    ScopedDiagnosticHandler record(&context, [&](Diagnostic &diag) {
      auto loc = cast<FileLineColLoc>(diag.getLocation());
      diags.push_back({diag.str(), loc.getLine(), loc.getColumn()});
    });
    return mlir::parseAttribute(text, &context);
  }

  /// Checks `#om.integer<literal>` against the builtin `literal`.
  void check(const std::string &literal) {
    SCOPED_TRACE(literal.size() > 200 ? literal.substr(0, 200) : literal);
    const std::string prefix = "#om.integer<";
    std::vector<Diag> builtinDiags, omDiags;
    Attribute builtin = parse(literal, builtinDiags);
    Attribute om = parse(prefix + literal + ">", omDiags);
    // Positions on the first line move by the prefix.
    auto shift = [&](Diag diag) {
      if (diag.line == 1)
        diag.column += prefix.size();
      return diag;
    };
    unsigned lines = llvm::count(literal, '\n');
    unsigned lastColumn =
        literal.size() - (lines ? literal.rfind('\n') + 1 : 0) + 1;
    Diag greater{"", lines + 1,
                 (lines ? 0 : unsigned(prefix.size())) + lastColumn};
    // A literal that MLIR rejects must give two diagnostics in the dialect: MLIR's own, shifted,
    // then one for the parameter at the `>`. The size assertions leave check() early, so the
    // indexing below them stays in range.
    if (!builtin) {
      ASSERT_FALSE(om);
      ASSERT_EQ(builtinDiags.size(), 1u);
      ASSERT_EQ(omDiags.size(), 2u);
      EXPECT_EQ(omDiags[0], shift(builtinDiags[0]));
      greater.message = "failed to parse OMIntegerAttr parameter 'value' "
                        "which is to be a `mlir::IntegerAttr`";
      EXPECT_EQ(omDiags[1], greater);
      return;
    }
    auto value = cast<mlir::IntegerAttr>(builtin);
    // True for `ui` types but not for signless ones or `index`. The builtin reader accepts these
    // literals, so the one diagnostic is the dialect's own, at column 12, the `<`.
    if (value.getType().isUnsignedInteger()) {
      EXPECT_FALSE(om);
      Diag expected{"integers must be signed", 1, unsigned(prefix.size())};
      ASSERT_EQ(omDiags.size(), 1u);
      EXPECT_EQ(omDiags[0], expected);
      return;
    }
    EXPECT_TRUE(omDiags.empty());
    ASSERT_TRUE(om);
    // Attributes are uniqued within a context, so this one comparison covers both type and value.
    EXPECT_EQ(cast<om::IntegerAttr>(om).getValue(), value);
  }

  // Reads the bits as unsigned and leaves the minus sign to the caller. The C literal form
  // supplies the `0x` that a hexadecimal literal needs.
  static std::string text(const APInt &value, bool hex) {
    SmallString<64> digits;
    value.toString(digits, hex ? 16 : 10, /*Signed=*/false,
                   /*formatAsCLiteral=*/hex);
    return std::string(digits);
  }
};

TEST_F(IntegerLiteralTest, AgreesWithBuiltinIntegers) {
  // The fixed seed makes a failing value come back on the next run.
  std::mt19937_64 random(24);
  const std::vector<std::string> types = {"", " : i", " : si", " : ui",
                                          " : index"};
  for (unsigned width :
       {0u, 1u, 2u, 7u, 8u, 9u, 63u, 64u, 65u, 127u, 128u, 129u, 300u}) {
    // Values around the limits of each reading of the width.
    std::vector<APInt> values;
    // Two spare bits hold the largest value, 2^(width+1) + 1. Width 8 gives 10-bit numbers around
    // 128, 256 and 512.
    unsigned wide = width + 2;
    // Width 0 is handled apart because `width - 1` would wrap around; it tests bit 0 twice
    // instead.
    for (unsigned bits : {width ? width - 1 : 0, width, width + 1}) {
      APInt power = APInt::getOneBitSet(wide, bits);
      values.push_back(power);
      values.push_back(power - 1);
      values.push_back(power + 1);
    }
    values.push_back(APInt(wide, 0));
    SmallVector<uint64_t> words;
    // Rounds up to whole 64-bit words: a `wide` of 66 needs two. APInt drops the excess high bits,
    // and the shift varies the magnitude.
    for (unsigned i = 0; i < (wide + 63) / 64; ++i)
      words.push_back(random());
    values.push_back(APInt(wide, words).lshr(random() % wide));

    for (const std::string &type : types) {
      std::string typeText = type;
      // A bare `i`, `si` or `ui` still needs its width. The empty suffix is tried at width 64
      // alone, while `index` takes the values of all widths.
      if (type.size() > 3 && type != " : index")
        typeText += std::to_string(width);
      else if (type.empty() && width != 64)
        continue;
      for (const APInt &value : values)
        for (bool hex : {false, true})
          for (const char *sign : {"", "-"})
            check(sign + text(value, hex) + typeText);
    }
  }
}

// Covers what the generated literals lack: leading zeros, negative zero, mixed-case hex digits,
// and whitespace or comments between tokens. Those with a newline exercise the line arithmetic in
// check().
TEST_F(IntegerLiteralTest, AgreesOnSpellings) {
  for (const char *literal :
       {"000000000000000000000000000000000000000000000000000000042 : si8", "00",
        "-000 : si8", "-0", "0x0000000000FF : i8", "-0x0 : si8", "0xfF",
        "42:si64", "- 42 : si64", "-\t42 // c\n: si8",
        "42 // c\n : // d\n si64", "42 : si007", "42 :\n\r i1"})
    check(literal);
}

TEST_F(IntegerLiteralTest, ReadsTheForm) {
  // The whole attribute, in both dialect forms, with a type alias.
  std::vector<Diag> diags;
  // parse() appends to `diags` without clearing it, so the one emptiness check after both calls
  // covers both forms.
  Attribute a = parse("#om.integer<-7 : si8>", diags);
  Attribute b = parse("#om<integer<-7:si8>>", diags);
  EXPECT_TRUE(diags.empty());
  ASSERT_TRUE(a);
  EXPECT_EQ(a, b);
  EXPECT_EQ(cast<om::IntegerAttr>(a).getValue().getInt(), -7);
  // Not the attributes whose mnemonic only starts the same.
  EXPECT_FALSE(parse("#om.integerx<1>", diags));
  ASSERT_FALSE(diags.empty());
  EXPECT_EQ(diags.back().message,
            "unknown attribute `integerx` in dialect `om`");
}

} // namespace

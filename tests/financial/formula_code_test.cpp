#include "financial/formula_code.h"

#include <gtest/gtest.h>

#include <string>

namespace kps {
namespace {

// The stored code: the text given, then spaces up to 50 characters, then the "~" that
// end it (counted from the right).
std::string code(const std::string& text, size_t endMarks = 0) {
  std::string stored = text;
  stored.resize(kFormulaWidth - endMarks, ' ');
  return stored + std::string(endMarks, '~');
}

TEST(FormulaCode, TheExamplesEncodeByteForByte) {
  struct Case {
    std::string typed;
    std::string stored;
  };
  const Case cases[] = {
      {"D01+D02", code(" D01+D02")},
      {"D01>=5", code(" D01\xF2"
                      "5")},
      {"(D01+D02)*D03", code(" (D01+D02)*D03")},
      {"D05 IN 'A,B'", code(" D05\xF0   'A,B'")},
      {"A<=1 AND B<=2", code(" A\xF3"
                             "1\xEF    B\xF3"
                             "2",
                             1)},
      {"D01<>0 AND D02>=3", code(" D01\xD8"
                                 "0\xEF    D02\xF2"
                                 "3",
                                 1)},
      {"A<>1 OR B<>2 OR C<>3", code(" A\xD8"
                                    "1\xE9   B\xD8"
                                    "2\xE9   C\xD8"
                                    "3",
                                    2)},
      {"D01='X<>Y'", code(" D01='X<>Y'")},
      {"D03=1 OR NONE", code(" D03=1\xE9   NONE")},
      // Each spelling of a comparison, and the word operators only between single spaces.
      {"A><B", code(" A\xD8"
                    "B")},
      {"A=<B", code(" A\xF3"
                    "B")},
      {"A=>B", code(" A\xF2"
                    "B")},
      {"BAND C", code(" BAND C")},
      {"A  AND B", code(" A \xEF    B")},
      {"A OR(B)", code(" A OR(B)")},
      // A quote without its partner masks as many characters as stand before it.
      {"D1 'A<>B", code(" D1 'A<>B")},
      {"D10<>1 'A<>B", code(" D10\xD8"
                            "1 'A<>B")},
      {"'<>", code(" '\xD8")},
  };
  for (const Case& c : cases) {
    std::optional<std::string> stored = encodeFormula(c.typed);
    ASSERT_TRUE(stored.has_value()) << c.typed;
    EXPECT_EQ(*stored, c.stored) << c.typed;
  }
}

TEST(FormulaCode, AFullFormulaWithoutComparisonsLosesItsLastCharacter) {
  const std::string full = std::string(49, '1') + "9";
  EXPECT_EQ(*encodeFormula(full), " " + std::string(49, '1'));
  // One comparison makes room for it again.
  const std::string compared = "A<>B" + std::string(45, '1') + "9";
  EXPECT_EQ(*encodeFormula(compared),
            " A\xD8"
            "B" +
                std::string(45, '1') + "9");
}

TEST(FormulaCode, ParenthesesBalance) {
  struct Case {
    const char* text;
    bool balances;
  };
  const Case
      cases[] =
          {
              {"", true},           {"(A(B))", true}, {"(A)(B)", true}, {")(", false},
              {"(()", false},       {"())", false},   {"(", false},     {")", false},
              {"'(' + D01", false},  // quotes do not protect a parenthesis
          };
  for (const Case& c : cases) {
    EXPECT_EQ(parenthesesBalance(c.text), c.balances) << c.text;
    EXPECT_EQ(encodeFormula(c.text).has_value(), c.balances) << c.text;
  }
}

TEST(FormulaCode, NoneAnywhereMeansNoCondition) {
  EXPECT_TRUE(meansNoCondition("NONE"));
  EXPECT_TRUE(meansNoCondition("D03=1 OR NONE"));
  EXPECT_FALSE(meansNoCondition("D03=1 OR NON"));
}

}  // namespace
}  // namespace kps

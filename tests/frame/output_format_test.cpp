/*
 * Checks the printing of numbers and text through templates, partly against literal expected
 * strings and partly by comparing two routes to the same result. The table tests pass a template
 * and its values to formatUsing, many of them through expectFormats. The comparisons set the
 * single-field functions against formatUsing, numberTextValue against reading the printed text
 * back, and appendNumberField against appendNumberFieldByDecimals. The random sweeps start from
 * fixed seeds, so a failing value turns up again when the same build is rerun.
 */
#include "frame/output_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "frame/numeric_value.h"
#include "platform/error.h"

namespace kps {
namespace {

struct TemplateCase {
  std::string templ;
  std::vector<FormatValue> values;
  std::string expected;
};

// The trace names the template, because a failed comparison alone would show only the two texts.
// EXPECT_EQ lets the remaining cases run after a failure.
void expectFormats(const std::vector<TemplateCase>& cases) {
  for (const TemplateCase& c : cases) {
    SCOPED_TRACE("template \"" + c.templ + "\"");
    EXPECT_EQ(formatUsing(c.templ, c.values), c.expected);
  }
}

// Rounding comes before the test for width: 999.999 in "###.##" becomes 1000.00, seven characters
// for six places, and prints as "%1000.00". A field that is too narrow gives a percent sign and
// the whole number, with no digits cut. The minus sign takes a place of its own, so -99 fits "###"
// and -100 does not.
TEST(OutputFormatNumericField, RoundsAlignsAndOverflows) {
  expectFormats({
      {"###", {6.0}, "  6"},
      {"###", {-5.0}, " -5"},
      {"###", {1234.0}, "%1234"},
      {"###", {1000.0}, "%1000"},
      {"###", {-100.0}, "%-100"},
      {"###", {999.0}, "999"},
      {"###", {-99.0}, "-99"},
      {"###", {0.0}, "  0"},
      {"###", {0.4}, "  0"},
      {"###.##", {3.14159}, "  3.14"},
      {"###.##", {0.5}, "  0.50"},
      {"###.##", {-0.5}, " -0.50"},
      {"###.##", {999.999}, "%1000.00"},
      {"#####", {290.0}, "  290"},
      {"######.##", {12345.678}, " 12345.68"},
      {"######.##", {-0.001}, "     0.00"},  // rounds to zero: no sign
      {"####.##", {1234.5}, "1234.50"},
      {"###.###", {2.5}, "  2.500"},
      {".##", {0.25}, ".25"},
      {".##", {-0.25}, "%-.25"},
      {"#.#", {9.96}, "%10.0"},
  });
}

// The half is judged on a short decimal form of the value, not on its binary expansion. 0.145 *
// 100 is held just below 14.5 and still has to print as 15, so plain binary rounding would fail
// here.
TEST(OutputFormatNumericField, HalvesRoundAwayFromZero) {
  expectFormats({
      {"#.##", {0.125}, "0.13"},
      {"##.##", {-0.125}, "-0.13"},
      {"###", {2.5}, "  3"},
      {"###", {-2.5}, " -3"},
      {"###", {0.5}, "  1"},
      {"#.##", {1.005}, "1.01"},                        // held as 1.00499999...
      {"#.##", {static_cast<double>(2.675f)}, "2.68"},  // a single's 2.675
      {"###", {0.145 * 100}, " 15"},                    // 14.499999999999998
      {"##.#", {static_cast<double>(0.05f)}, " 0.1"},
  });
}

// The arguments after the value are the full width, the decimals and whether a digit place stands
// before the point. The width counts the point as well: ".50" fills 3 places, and "0.50" needs 4.
TEST(OutputFormatNumericField, DirectCall) {
  EXPECT_EQ(formatNumberField(0.5, 3, 2, false), ".50");
  EXPECT_EQ(formatNumberField(0.5, 4, 2, true), "0.50");
  EXPECT_EQ(formatNumberField(7, 5, 0, true), "    7");
  EXPECT_EQ(formatNumberField(1e20, 3, 0, true), "%100000000000000000000");
}

// Both backslashes count towards a text field's width, so two of them side by side make a field of
// 2 and "XYZ" is cut to "XY". A "!" takes one character, and an empty string still fills its place
// with a space.
TEST(OutputFormatTextField, CutsPadsAndTakesFirstCharacter) {
  expectFormats({
      {"\\  \\", {std::string("AB")}, "AB  "},
      {"\\  \\", {std::string("ABCDEFG")}, "ABCD"},
      {"\\\\", {std::string("XYZ")}, "XY"},
      {"\\        \\", {std::string("12-21-1988")}, "12-21-1988"},
      {"\\      \\", {std::string("12-21-1988")}, "12-21-19"},
      {"!", {std::string("Yes")}, "Y"},
      {"!", {std::string()}, " "},
      {"\\                      \\ !",
       {std::string("INVENTORY"), std::string("N")},
       "INVENTORY                N"},
      {"## \\ \\", {12.0, std::string("ABCD")}, "12 ABC"},
  });
}

// A template of one field prints through its shape exactly as through the template, for a
// value that fits, one that overflows it and one padded far, laid out by binary digits or
// the decimal way; any other template has none.
TEST(OutputFormatTemplate, ASoleFieldPrintsAsItsTemplate) {
  // This field is 74 characters wide: 71 number signs, the point and two decimals. The -3.25
  // printed in it below takes five of them, which leaves 69 spaces of padding.
  const std::string wide = "#" + std::string(70, '#') + ".##";
  const std::vector<std::tuple<std::string, FormatValue>> cases = {
      {"###.##", 12.345},
      {"###.##", -0.004},
      {"###", 123456.0},
      {".##", 0.5},
      {"#########", 1.0},
      {"#########", 0.0},
      {"###", 999.5},
      {"##.##", 0.125},
      {"###.##", 1e20},
      {"#.########", 1.0 / 3},
      {"###.##", std::numeric_limits<double>::infinity()},
      {"###.##", std::numeric_limits<double>::quiet_NaN()},
      {"####", -7.0},
      {wide, -3.25},
      {"\\  \\", std::string("AB")},
      {"\\  \\", std::string("ABCDEFG")},
      {"\\\\", std::string("")},
      {"\\" + std::string(60, ' ') + "\\", std::string("NAME")},
  };
  for (const auto& [templ, value] : cases) {
    std::string shortcut;
    // The type of the value decides which of the two lookups must recognise the template; the
    // other must refuse it. The ASSERT comes before the dereference because an empty result has no
    // shape or width to use.
    if (const auto* number = std::get_if<double>(&value)) {
      const auto shape = soleNumberField(templ);
      ASSERT_TRUE(shape) << templ;
      EXPECT_FALSE(soleTextField(templ)) << templ;
      appendNumberField(shortcut, *number, *shape);
    } else {
      const auto width = soleTextField(templ);
      ASSERT_TRUE(width) << templ;
      EXPECT_FALSE(soleNumberField(templ)) << templ;
      appendTextField(shortcut, std::get<std::string>(value), *width);
    }
    EXPECT_EQ(shortcut, formatUsing(templ, {value})) << templ;
  }
  // These fail for different reasons: no field at all, literal text after or before the field, two
  // fields in a row, a lone "!", which counts as neither kind here, plain text, and a backslash
  // that is never closed.
  for (std::string_view other : {"", "## ", " \\ \\", "\\ \\!", "!", "x", "\\  "}) {
    EXPECT_FALSE(soleNumberField(other)) << other;
    EXPECT_FALSE(soleTextField(other)) << other;
  }
}

TEST(OutputFormatTemplate, ErrorLogLine) {
  const std::string templ =
      "PROG \\      \\  ERROR  ###  LINE  #####  DATE  \\        \\  TIME  \\      \\";
  EXPECT_EQ(formatUsing(templ, {std::string("KP0DMAN1"), 6.0, 290.0, std::string("12-21-1988"),
                                std::string("02:15:33")}),
            "PROG KP0DMAN1  ERROR    6  LINE    290  DATE  12-21-1988  TIME  02:15:33");
  // The seven-letter name leaves one place of its eight-wide field empty, so three spaces stand
  // before ABEND, where the eight-letter name above leaves two before ERROR. The later columns
  // stay aligned.
  const std::string abend =
      "PROG \\      \\  ABEND  ###  LINE  #####  DATE  \\        \\  TIME  \\      \\";
  EXPECT_EQ(formatUsing(abend, {std::string("KP0FIN1"), 53.0, 12345.0, std::string("01-02-1990"),
                                std::string("23:59:59")}),
            "PROG KP0FIN1   ABEND   53  LINE  12345  DATE  01-02-1990  TIME  23:59:59");
}

// An overflowing number makes the line longer instead of eating into the text after it: 4500 in
// "###   " gives "%4500" and still all three spaces. The 14-wide text field cuts "CHICKEN BATCH
// X" after the first space following BATCH.
TEST(OutputFormatTemplate, ProgramTemplates) {
  expectFormats({
      {"Processing line ### of ###", {7.0, 120.0}, "Processing line   7 of 120"},
      {"Processing line ### of ###", {1000.0, 1200.0}, "Processing line %1000 of %1200"},
      {"###  \\            \\   ####.##",
       {12.0, std::string("CHICKEN BATCH  X"), 123.456},
       " 12  CHICKEN BATCH     123.46"},
      {"#### \\                \\  ###.###",
       {1234.0, std::string("CHEESEBURGER"), 0.4567},
       "1234 CHEESEBURGER          0.457"},
      {"###   ", {45.0}, " 45   "},
      {"###   ", {4500.0}, "%4500   "},
  });
}

// Output stops at the first field that has no value, but the literal text before that field is
// still printed. With values left over the template starts again, so "[###]" with three values
// prints three bracketed numbers and no fourth opening bracket.
TEST(OutputFormatTemplate, ValuesRunningOutOrLeftOver) {
  expectFormats({
      {"Processing line ### of ###", {7.0}, "Processing line   7 of "},
      {"Processing line ### of ###", {}, "Processing line "},
      {"no fields here", {}, "no fields here"},
      {"[###]", {1.0, 2.0, 3.0}, "[  1][  2][  3]"},
      {"## items.", {5.0}, " 5 items."},
      {"a \\ b ##", {1.0}, "a \\ b  1"},  // unclosed backslash is literal
  });
}

// The text form keeps a leading place for the sign, so 5 enters the field as " 5" and is then
// padded on the right to six characters. For the same reason "!" shows only the minus sign of -7.
TEST(OutputFormatTemplate, NumberInTextFieldUsesItsTextForm) {
  expectFormats({
      {"\\    \\|", {5.0}, " 5    |"},
      {"\\  \\|", {-2.5}, "-2.5|"},
      {"!", {-7.0}, "-"},
  });
}

// Text in a numeric field is error 13, and values given to a template without fields are error 5;
// the same kind of template with no values is accepted above. FAIL returns from the test, so the
// second check runs only if the first call threw.
TEST(OutputFormatTemplate, BadValuesAreErrors) {
  try {
    formatUsing("###", {std::string("12")});
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.number(), 13);
  }
  try {
    formatUsing("literal only", {1.0});
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.number(), 5);
  }
}

TEST(OutputFormatPlainNumber, ScreenAndTextForms) {
  struct Case {
    double value;
    std::string printed;
  };
  // Seven significant digits are kept, and the choice of form follows the rounded number: 9999999
  // prints plainly, but 9999999.6 rounds up to an eighth digit and becomes 1E+07. At the small end
  // .01 is still plain while .001 is already 1E-03.
  const Case cases[] = {
      {6, " 6 "},
      {-2.5, "-2.5 "},
      {0.25, " .25 "},
      {-0.25, "-.25 "},
      {0, " 0 "},
      {-0.0, " 0 "},
      {5, " 5 "},
      {-5, "-5 "},
      {100, " 100 "},
      {1234567, " 1234567 "},
      {9999999, " 9999999 "},
      {12345678, " 1.234568E+07 "},
      {10000000, " 1E+07 "},
      {9999999.6, " 1E+07 "},
      {-12345678, "-1.234568E+07 "},
      {0.1, " .1 "},  // the single nearest 0.1, not its binary expansion
      {1.0 / 3, " .3333333 "},
      {2.0 / 3, " .6666667 "},
      {123.456, " 123.456 "},
      {0.01, " .01 "},
      {0.0123456, " .0123456 "},
      {0.001, " 1E-03 "},
      {0.00125, " 1.25E-03 "},
      {1e-20, " 1E-20 "},
      {3e38, " 3E+38 "},
      {1e300, " 1E+300 "},
      {1234567.5, " 1234568 "},  // halves away from zero
      {1234568.5, " 1234569 "},
      {-1234568.5, "-1234569 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(printNumber(c.value), c.printed);
    // The printed form is the text form plus one trailing space, so a single table serves both by
    // dropping the last character.
    EXPECT_EQ(numberToText(c.value), c.printed.substr(0, c.printed.size() - 1));
  }
  EXPECT_EQ(numberToText(5).size(), 2u);
}

// The three letters of NAN would fit a field three wide, yet the percent sign is expected, so a
// value that is not a number is marked as an overflow whatever the width.
TEST(OutputFormatPlainNumber, NonFiniteValuesDoNotCrash) {
  EXPECT_EQ(numberToText(std::numeric_limits<double>::infinity()), " INF");
  EXPECT_EQ(numberToText(-std::numeric_limits<double>::infinity()), "-INF");
  EXPECT_EQ(formatUsing("###", {std::numeric_limits<double>::quiet_NaN()}), "%NAN");
}

// The value a number has once it is handed on as its text.
TEST(OutputFormatPlainNumber, TheValueOfTheText) {
  // Only the seven printed digits survive: 12345678 prints as 1.234568E+07 and so comes back as
  // 12345680. The comparison is exact, but it cannot tell -0.0 from 0; the comparison of bits in
  // the next test can.
  const std::pair<double, double> cases[] = {
      {12345.678, 12345.68},
      {12.99F * 3.0, 38.97},  // a single's price times 3, not 38.9699993
      {-12.99F * 3.0, -38.97},
      {1.0 / 3, 0.3333333},
      {123456.78, 123456.8},
      {12345678, 12345680},   // " 1.234568E+07"
      {9999999.6, 10000000},  // " 1E+07"
      {1234567.5, 1234568},   // halves away from zero
      {-1234567.5, -1234568},
      {0.001, 0.001},  // " 1E-03"
      {0.1, 0.1},      // the single nearest 0.1 is " .1"
      {-0.0, 0},
      {0, 0},
      {-1, -1},
      {std::numeric_limits<double>::infinity(), 0},  // " INF" has no number
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(numberTextValue(value), text) << value;
}

// The shortcut gives what reading the text back gives, over every magnitude of a single.
TEST(OutputFormatPlainNumber, TheTextsValueWithoutTheText) {
#ifdef NDEBUG
  constexpr int kRounds = 200000;
#else
  constexpr int kRounds = 20000;
#endif
  std::mt19937_64 random(2424);
  // Comparing bits tells -0 from 0 and would let two identical NaNs match, which == does not do.
  // The ASSERT returns from the lambda only, so the sweep goes on after a mismatch.
  auto check = [](double value) {
    ASSERT_EQ(std::bit_cast<std::uint64_t>(numberTextValue(value)),
              std::bit_cast<std::uint64_t>(leadingNumber(numberToText(value))))
        << std::hexfloat << value << " \"" << numberToText(value) << "\"";
  };
  for (int i = 0; i < kRounds; ++i) {
    // Whole cents up to 99999999 give amounts up to 999999.99, which are then rounded to single
    // precision as a stored price would be. The checks further down use the same number in double
    // precision, without that rounding.
    const auto cents = static_cast<double>(random() % 100000000);
    const double single = static_cast<float>(cents / 100);
    check(single);
    check(-single);
    check(single * static_cast<double>(random() % 1000));
    check(cents / 1000);
    // The shift leaves 53 random bits, and scaling by 2^-53 turns them into a fraction from 0 up
    // to but not including 1. The powers run from 10^-45 to 10^44, past a single's range at the
    // top.
    check(static_cast<double>(random() >> 11) * 0x1p-53 *
          std::pow(10.0, static_cast<double>(random() % 90) - 45));
    check(std::bit_cast<double>(random()));
    check(std::bit_cast<float>(static_cast<std::uint32_t>(random())));
  }
  // Halves and the edges of the 7 digits in every decade.
  for (int decade = -40; decade <= 38; ++decade) {
    // Dividing by 1e6 puts the first of the seven digits in this decade. For decade 2, 1234567.5
    // becomes 123.45675, a half just after the seventh digit. The loop ends at 38 because 10^39 is
    // too large to convert to a float below.
    const double power = std::pow(10.0, decade);
    for (double digits : {1000000.0, 1000000.5, 1234567.5, 9999999.0, 9999999.5, 9999999.49})
      check(digits * power / 1e6);
    // The float arguments matter: they make nextafter move by one single-precision step, not by
    // the far smaller step of a double.
    check(std::nextafter(static_cast<float>(power), 0.0F));
    check(static_cast<float>(power));
    check(std::nextafter(static_cast<float>(power), std::numeric_limits<float>::infinity()));
  }
}

// The last case needs a half that survives in binary: doubles near 1e15 are 0.125 apart, so 1e15 +
// 0.5 is held exactly and must go up to the next whole number.
TEST(OutputFormatRounding, WholeNumbersHalvesAwayFromZero) {
  const std::pair<double, double> cases[] = {{2.5, 3}, {-2.5, -3}, {2.4999, 2},
                                             {0.5, 1}, {-0.5, -1}, {3.5, 4},
                                             {7, 7},   {-7.6, -8}, {1e15 + 0.5, 1e15 + 1}};
  for (const auto& [value, whole] : cases) EXPECT_EQ(roundToWhole(value), whole) << value;
}

// A field of 14 decimals shows the 15 digits a double starts from: the host's own
// correctly rounded conversion must agree for values a single does not hold.
TEST(OutputFormatNumericField, FifteenDigitsAgreeWithTheHostsConversion) {
  std::mt19937_64 random(1225);
  for (int i = 0; i < 200000; ++i) {
    // The values run from 1 to 10, so one digit before the point and 14 after it make the 15
    // digits. With the point that is 16 characters, the width passed to formatNumberField below.
    const double value = 1 + static_cast<double>(random() >> 11) * 0x1p-53 * 9;
    // A value that a single holds exactly starts from the single's own short decimal: 2.675f
    // counts as 2.675, while the host would print 2.67499995231628. Such values would differ for
    // that reason alone, so they are left out.
    if (static_cast<double>(static_cast<float>(value)) == value) continue;
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.14f", value);
    ASSERT_EQ(formatNumberField(value, 16, 14, true), expected) << std::hexfloat << value;
  }
}

// Numbers with a few decimals next to a half of their last digit, either side of it,
// from a double and from a single: the decimal the field starts from decides, not the
// binary value (1234.565 is held as 1234.56499999...).
TEST(OutputFormatNumericField, NearAHalfTheDecimalDecides) {
  // A carry can add a digit. In the last case it fills the twelfth place before the point exactly,
  // while 0.995 in ".##" becomes 1.00 with no place for the 1 and overflows. -0.0049 rounds to
  // zero and loses its sign, but -0.005 keeps it.
  const std::tuple<std::string_view, double, std::string_view> cases[] = {
      {"#####.##", 1234.565, " 1234.57"},
      {"#####.##", 1234.5649, " 1234.56"},
      {"#####.##", 1234.5651, " 1234.57"},
      {"###.##", static_cast<double>(12.345f), " 12.35"},
      {"###.##", static_cast<double>(12.344f), " 12.34"},
      {"###.##", -0.005, " -0.01"},
      {"###.##", -0.0049, "  0.00"},
      {"#.###", 1.0005, "1.001"},
      {"#.#", 0.25, "0.3"},
      {".##", 0.995, "%1.00"},
      {"##.######", 0.0000005, " 0.000001"},
      {"########.##", static_cast<double>(static_cast<float>(12.99f * 297.0f)), "    3858.03"},
      {"############.##", 99999999999.995, "100000000000.00"},
  };
  for (const auto& [templ, value, expected] : cases)
    EXPECT_EQ(formatUsing(templ, {value}), expected) << templ << " " << value;
}

// The field writer lays most values out by binary arithmetic; it must give the text of the
// exact decimal way for every value, in every shape the reports use and at each edge: near
// halves (2.675, 0.125, singles with three decimals), rounding carries (9.995), overflow,
// magnitudes at each width's edge, huge and tiny values, -0, NaN and infinities.
class NumberFieldAgreement {
 public:
  // The template must be one numeric field and nothing else, since the shape is taken from
  // soleNumberField without a check.
  explicit NumberFieldAgreement(std::string_view templ) : templ_(templ) {
    shape_ = *soleNumberField(templ);
  }

  // Both writers append, so the two strings are emptied first; as members they can keep their
  // storage from one call to the next. The counter goes up only on a mismatch and stops the
  // messages after five, so one broken rule does not flood the log in a sweep of this size.
  void check(double value) {
    fast_.clear();
    exact_.clear();
    appendNumberField(fast_, value, shape_);
    appendNumberFieldByDecimals(exact_, value, shape_.width, shape_.decimals,
                                shape_.hasDigitBeforePoint);
    if (fast_ != exact_ && ++failures_ <= 5) {
      ADD_FAILURE() << templ_ << " " << std::hexfloat << value << std::defaultfloat << " (" << value
                    << "): \"" << fast_ << "\", the exact way \"" << exact_ << "\"";
    }
  }
  // Negating also turns 0 into -0 and uses up a place for the minus sign, so a number that just
  // fits can overflow with its sign.
  void checkBothSigns(double value) {
    check(value);
    check(-value);
  }

 private:
  std::string templ_;
  NumberFieldShape shape_;
  std::string fast_;
  std::string exact_;
  int failures_ = 0;
};

std::vector<double> edgeValues(const NumberFieldShape& shape) {
  std::vector<double> values = {0.0,
                                0.5,
                                0.125,
                                0.005,
                                0.0049,
                                0.05,
                                0.25,
                                0.995,
                                1.005,
                                2.5,
                                2.675,
                                static_cast<double>(2.675f),
                                static_cast<double>(12.34f),
                                static_cast<double>(0.1f),
                                static_cast<double>(0.05f),
                                0.145 * 100,
                                9.995,
                                99.995,
                                999.995,
                                999.5,
                                999.4999,
                                1234.565,
                                99999999999.995,
                                static_cast<double>(2097152.25f),  // a single whose shortest
                                static_cast<double>(8388607.5f),   // decimal is not itself
                                static_cast<double>(16777217.0f),
                                1e7 + 0.5,
                                1e14 + 0.5,
                                1e15 - 1,
                                1e15,
                                1e15 + 2,
                                9007199254740993.0,
                                1e20,
                                1e300,
                                1e-300,
                                std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::max(),
                                static_cast<double>(std::numeric_limits<float>::min()),
                                static_cast<double>(1e-40f),
                                std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
  // Each power of ten and its neighbours, and the halves around the field's last digit.
  const double unit = std::pow(10.0, -shape.decimals);
  // For "###.##" the unit is 0.01, and at 1000 this gives 999.99, the half 999.995, and
  // 999.9949995 and 999.9950005 on either side of it. At the highest powers the unit is lost in a
  // double's precision and several entries become the same number, which only repeats a check.
  for (int exponent = -8; exponent <= 17; ++exponent) {
    const double power = std::pow(10.0, exponent);
    for (double near :
         {power, std::nextafter(power, 0.0), std::nextafter(power, 2 * power), power - unit,
          power - unit / 2, power + unit / 2, power - unit / 2 * 1.0001, power - unit / 2 * 0.9999})
      values.push_back(near);
  }
  return values;
}

TEST(OutputFormatNumericField, TheBinaryWayGivesTheExactWaysText) {
#ifdef NDEBUG
  constexpr int kRounds = 100000;  // each round checks 15 values
#else
  constexpr int kRounds = 5000;  // the sanitizer build runs the same kinds of value, fewer
#endif
  std::mt19937_64 random(1414);
  auto below = [&](std::uint64_t n) { return random() % n; };
  // The shapes of the sales report's detail line in full, a few others more briefly.
  const std::pair<std::string_view, int> shapes[] = {
      {"###.##", kRounds},       {"#########", kRounds},        {"############.##", kRounds},
      {"###", kRounds},          {".##", kRounds / 5},          {"#.#", kRounds / 5},
      {"##.###", kRounds / 5},   {"#####.######", kRounds / 5}, {"#", kRounds / 5},
      {"####.####", kRounds / 5}};
  for (const auto& [templ, rounds] : shapes) {
    SCOPED_TRACE(templ);
    // A new object for each shape starts the count of reported mismatches again, so one failing
    // shape does not hide the next.
    NumberFieldAgreement agreement(templ);
    const NumberFieldShape shape = *soleNumberField(templ);
    for (double value : edgeValues(shape)) agreement.checkBothSigns(value);
    // The width includes the point, so "###.##" gives 10^(6-2-1) = 1000, the first number too wide
    // for it. "###" has no point and gives 100, where the number fits but its negative no longer
    // does.
    const double fieldEdge = std::pow(10.0, shape.width - shape.decimals - 1);
    for (int i = 0; i < rounds; ++i) {
      // These three draws are shared by several checks below. They reach 99999.99, 99999.999 and
      // just under 10^10, so some have more digits than a single can hold.
      const auto cents = static_cast<double>(below(10000000));
      const auto thousandths = static_cast<double>(below(100000000));
      const auto whole = static_cast<double>(below(10000000000));
      // Prices and amounts as read from single fields, in hundredths and thousandths.
      agreement.checkBothSigns(static_cast<double>(static_cast<float>(cents / 100)));
      agreement.checkBothSigns(static_cast<double>(static_cast<float>(thousandths / 1000)));
      // The same computed in double, and a single's price times a quantity.
      agreement.checkBothSigns(thousandths / 1000);
      agreement.checkBothSigns(static_cast<double>(static_cast<float>(cents / 100)) *
                               static_cast<double>(below(1000)));
      // Whole numbers (counts, record numbers), values at the field's edge, any magnitude.
      agreement.checkBothSigns(whole);
      // Steps of a thousandth from the edge down to 0.999 below it include the edge itself and
      // values that reach it only by rounding, such as 999.995 with two decimals.
      agreement.checkBothSigns(fieldEdge - static_cast<double>(below(1000)) / 1000);
      agreement.checkBothSigns(static_cast<double>(random() >> 11) * 0x1p-53 *
                               std::pow(10.0, static_cast<double>(below(24)) - 8));
      // Any bit pattern: huge, tiny, not finite.
      agreement.check(std::bit_cast<double>(random()));
    }
  }
}

}  // namespace
}  // namespace kps

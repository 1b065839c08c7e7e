#pragma once
// Text output of numbers: formatting through a template, the plain (screen) number form
// and rounding to a whole number.
//
// Template characters:
//   #          a digit position; a run of # with at most one "." between them, or a "."
//              followed by #, is one numeric field of width (# count + 1 for the point)
//   \  \       two backslashes with n spaces between: a text field of n + 2 characters
//   !          a one-character field
//   otherwise  copied literally, spaces included
//
// Numeric fields: the value is rounded to as many decimals as there are # after the point,
// halves away from zero (0.125 in "#.##" gives "0.13"). Before rounding, a value that a
// single holds exactly (and that is not whole) is taken as the shortest decimal of that
// single, and any other value to 15 significant digits, so 2.675 read from a single or
// computed in double still rounds to 2.68. A value below 1 in size gets "0" before the
// point when the field has # before the point. A negative value gets "-" directly before
// its first digit, using one position; a value that rounds to zero prints without a sign.
// The number is right-aligned; when it needs more positions than the field has, it is
// printed whole with a "%" in front, making the line longer.
//
// Text fields: the text is cut to the field width or padded with spaces on the right; "!"
// takes the first character, or a space for an empty text.
//
// Values fill the fields from left to right, with the literal text between them. When the
// values run out, output stops at the next field (the literal tail after the last field is
// printed). Values beyond the last field start the template again from the beginning.
// A number given for a text field is printed in its numberToText() form; a text given for
// a numeric field throws Error(13, type mismatch). Values for a template without any field
// throw Error(5, illegal function call), as no value could ever be printed.

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kps {

using FormatValue = std::variant<double, std::string>;

std::string formatUsing(std::string_view templ, std::span<const FormatValue> values);
std::string formatUsing(std::string_view templ, const std::vector<FormatValue>& values);
// The values of one line, without copying them into a vector.
std::string formatUsing(std::string_view templ, std::initializer_list<FormatValue> values);
// formatUsing() appending to `out`: a batch job reuses one buffer for all its lines.
void appendUsing(std::string& out, std::string_view templ, std::span<const FormatValue> values);
void appendUsing(std::string& out, std::string_view templ,
                 std::initializer_list<FormatValue> values);

// One numeric field: `width` positions including the point, `decimals` digits after it
// (0: no point is printed), `hasDigitBeforePoint` when the field has # before the point.
std::string formatNumberField(double value, int width, int decimals, bool hasDigitBeforePoint);

// The same field appended to `out`, always by rounding the value's decimal digits as above.
// Field writers take a binary short cut where it gives the same text; this way is the one
// they are checked against.
void appendNumberFieldByDecimals(std::string& out, double value, int width, int decimals,
                                 bool hasDigitBeforePoint);

// A template that is one numeric field and nothing else ("###.##"): a number goes through
// it as through appendUsing(), without the template being read again for every line.
struct NumberFieldShape {
  int width = 0;
  int decimals = 0;
  bool hasDigitBeforePoint = false;
};
// The two digits of `pair` (0 to 99) written at `out`: numbers are laid out two digits
// at a time, as reports print and sort millions of them.
inline void writeDigitPair(char* out, unsigned pair) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  std::memcpy(out, kPairs + 2 * pair, 2);
}

std::optional<NumberFieldShape> soleNumberField(std::string_view templ);
void appendNumberField(std::string& out, double value, const NumberFieldShape& shape);

// The same for a template that is one text field and nothing else ("\    \"): its width.
std::optional<size_t> soleTextField(std::string_view templ);
// A text through such a template: cut to `width` or padded with spaces.
void appendTextField(std::string& out, std::string_view text, size_t width);

// The plain number form. The value is taken at single precision (as the number it stands
// for in a single field) and printed as: a sign position (space, or "-" for a negative
// value), up to 7 significant digits without trailing zeros and without a 0 before the
// point, then one space. 6 -> " 6 ", -2.5 -> "-2.5 ", 0.25 -> " .25 ".
// Rounding to 7 digits takes halves away from zero. Values whose 7-digit rounding is at
// least 1E+07 or below .01 in size print in exponent form: one digit, the further digits
// after a point without trailing zeros, "E", the exponent's sign and at least two digits:
// 12345678 -> " 1.234568E+07 ", 0.001 -> " 1E-03 ". Values beyond single range keep their
// own size in the same form.
std::string printNumber(double value);

// printNumber() without the trailing space: 5 -> " 5", -5 -> "-5".
std::string numberToText(double value);

// The numeric value of numberToText(value) by writing the text and reading it back: what
// numberTextValue() below gives, the way it is checked against and falls back on.
double numberTextValueByText(double value);

namespace number_text {

inline constexpr int kExactPowers = 22;  // 10^22: the largest power of ten a double holds
inline constexpr int kDigits = 7;        // significant digits of the text

// 10^n for n from -kExactPowers to kExactPowers, each the double nearest it.
inline constexpr auto kPowersOfTen = [] {
  std::array<double, 2 * kExactPowers + 1> powers{};
  double power = 1;
  for (int n = 0; n <= kExactPowers; ++n) {
    powers[static_cast<std::size_t>(kExactPowers + n)] = power;
    powers[static_cast<std::size_t>(kExactPowers - n)] = 1 / power;
    power *= 10;
  }
  return powers;
}();

constexpr double powerOfTenNear(int n) {
  return kPowersOfTen[static_cast<std::size_t>(kExactPowers + n)];
}

// For each biased exponent of a single: the scale that brings a single of that exponent to
// 7 whole digits, and the power of ten from which it takes one less (at most one lies
// between 2^e and 2^(e+1)). The exponents whose scales would go beyond the exact powers
// (and those of zero, of the singles below the normal range and of the non-finite ones)
// keep their size, which lies outside the 7 digits.
struct DecadeOfExponent {
  double nextPower = std::numeric_limits<double>::infinity();
  int scale = 0;
};

inline constexpr auto kDecadesOfExponents = [] {
  std::array<DecadeOfExponent, 256> decades{};
  for (int biased = 1; biased < 255; ++biased) {
    double power = 1;  // 2^e, exactly
    for (int e = biased - 127; e > 0; --e) power *= 2;
    for (int e = biased - 127; e < 0; ++e) power /= 2;
    // The largest n with 10^n <= 2^e (2^e is never within a rounding of a power of ten).
    int n = -kExactPowers;
    while (n < kExactPowers && powerOfTenNear(n + 1) <= power) ++n;
    const int scale = kDigits - 1 - n;
    if (n <= -kExactPowers || n >= kExactPowers || scale > kExactPowers ||
        scale - 1 < -kExactPowers)
      continue;
    decades[static_cast<std::size_t>(biased)] = {powerOfTenNear(n + 1), scale};
  }
  return decades;
}();

// The value of the 7 significant digits of a positive single by binary arithmetic, or
// false when the text must decide. The single scaled to 7 whole digits (at most two
// roundings) lies within a few parts in 10^9 of the exact product, so away from a half its
// nearest whole number is the digits the text keeps; at the edges of a decade (a scaled
// value outside the 7 digits) the text decides. The digits and the power of ten are exact
// doubles, so their quotient (or product) is the double nearest the decimal, as reading
// the text gives it.
inline bool sevenDigitValue(float single, double& value) {
  constexpr double kLowest = 1e6;  // 7 whole digits
  constexpr double kBeyond = 1e7;
  constexpr double kNearHalf = 1e-6;
  const auto biased = std::bit_cast<std::uint32_t>(single) >> 23 & 0xff;
  const DecadeOfExponent& decade = kDecadesOfExponents[biased];
  const double exact = single;
  const int scale = decade.scale - (exact >= decade.nextPower ? 1 : 0);
  const double scaled = exact * powerOfTenNear(scale);
  if (!(scaled >= kLowest && scaled < kBeyond)) return false;
  const auto below = static_cast<std::uint32_t>(scaled);  // its whole part: scaled is positive
  const double fraction = scaled - static_cast<double>(below);
  if (std::fabs(fraction - 0.5) < kNearHalf) return false;
  const auto digits = static_cast<double>(below + (fraction > 0.5 ? 1 : 0));
  value = scale >= 0 ? digits / powerOfTenNear(scale) : digits * powerOfTenNear(-scale);
  return true;
}

}  // namespace number_text

// The numeric value of numberToText(value), as a caller handed a number as its text reads
// it back: the value at single precision rounded to 7 significant digits (12345.678 ->
// 12345.68, 12.99f x 3 -> 38.97). Found by binary arithmetic where that gives the same
// value, without writing the text; inline, as a report takes it for every computed value
// of millions of records.
inline double numberTextValue(double value) {
  const double magnitude = std::fabs(value);
  // A whole number below 10^7 (a count, a quantity) is its own text's value.
  constexpr double kWholeLimit = 1e7;
  if (magnitude < kWholeLimit && static_cast<double>(static_cast<std::int32_t>(value)) == value)
    return value + 0.0;  // 0 for -0, as " 0" reads
  if (magnitude <= std::numeric_limits<float>::max()) {
    double kept = 0;
    if (number_text::sevenDigitValue(static_cast<float>(magnitude), kept))
      return std::copysign(kept, value);
  }
  return numberTextValueByText(value);
}

// n written in exactly `width` digits with leading zeros (7, 2 -> "07"). A number with
// more digits keeps its last `width` digits, so a fixed-width layout never grows; a
// negative number is written by its size.
std::string zeroPad(long long n, int width);

// The nearest whole number; halves away from zero (2.5 -> 3, -2.5 -> -3).
double roundToWhole(double value);

}  // namespace kps

#include "frame/output_format.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

#include "frame/numeric_value.h"
#include "platform/error.h"

namespace kps {

namespace {

constexpr int kScreenDigits = 7;         // significant digits of the plain number form
constexpr int kDoubleDigits = 15;        // digits a double holds reliably
constexpr int kExactSingleDigits = 120;  // enough for every single's exact expansion

// Decimal digits in place (no allocation: lines are formatted by the hundred thousand).
class Digits {
 public:
  static constexpr std::size_t kCapacity = kExactSingleDigits + 16;
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  char& operator[](std::size_t i) { return text_[i]; }
  char operator[](std::size_t i) const { return text_[i]; }
  char back() const { return text_[size_ - 1]; }
  void pop_back() { --size_; }
  void push_back(char c) { text_[size_++] = c; }
  void resize(std::size_t size) { size_ = size; }
  void prependOne() {
    std::memmove(text_.data() + 1, text_.data(), size_++);
    text_[0] = '1';
  }
  std::string_view view(std::size_t from) const { return {text_.data() + from, size_ - from}; }

 private:
  std::array<char, kCapacity> text_;  // only the first size_ are ever read
  std::size_t size_ = 0;
};

// A non-negative decimal number: 0.digits x 10^pointPosition, no trailing zeros in
// `digits`; no digits at all is the value 0.
struct Decimal {
  Digits digits;
  int pointPosition = 0;
};

void dropTrailingZeros(Decimal& number) {
  while (!number.digits.empty() && number.digits.back() == '0') number.digits.pop_back();
  if (number.digits.empty()) number.pointPosition = 0;
}

// Reads the scientific form "d.ddde+xx" (or "de+xx") of a positive number.
Decimal fromScientific(std::string_view text) {
  Decimal number;
  const std::size_t e = text.find('e');
  for (char c : text.substr(0, e)) {
    if (c != '.') number.digits.push_back(c);
  }
  int exponent = 0;
  std::string_view written = text.substr(e + 1);
  if (!written.empty() && written[0] == '+') written.remove_prefix(1);
  std::from_chars(written.data(), written.data() + written.size(), exponent);
  number.pointPosition = exponent + 1;
  dropTrailingZeros(number);
  return number;
}

// The first `significant` digits of `magnitude` (rounded by the host's conversion).
Decimal decimalDigits(double magnitude, int significant) {
  if (magnitude == 0) return {};
  char text[kExactSingleDigits + 16];
  const auto result = std::to_chars(text, text + sizeof text, magnitude,
                                    std::chars_format::scientific, significant - 1);
  return fromScientific(std::string_view(text, static_cast<std::size_t>(result.ptr - text)));
}

void roundToDigits(Decimal& number, int keep);

bool holdsSingleExactly(double magnitude) {
  return magnitude <= std::numeric_limits<float>::max() &&
         static_cast<double>(static_cast<float>(magnitude)) == magnitude;
}

// The decimal a numeric field starts from: a fractional value a single holds exactly is
// the shortest decimal of that single; anything else is cut to the digits a double holds,
// which drops the noise of binary fractions (1.005 is held as 1.00499999999999989...).
//
// Short cuts give the same digits faster: a whole number below 10^15 is its own digits,
// and when the shortest decimal that reads back as the same double has at most 15 digits
// it is the 15-digit rounding too (it lies within half a unit of the double's last bit,
// far inside half a unit of the 15th digit); longer ones round to it (see below).
Decimal fieldDecimal(double magnitude) {
  constexpr double kWholeDigitsLimit = 1e15;
  const bool whole = magnitude == std::floor(magnitude);
  char text[48];
  if (whole && magnitude < kWholeDigitsLimit) {
    const auto result =
        std::to_chars(text, text + sizeof text, static_cast<std::uint64_t>(magnitude));
    Decimal number;
    for (const char* c = text; c != result.ptr; ++c) number.digits.push_back(*c);
    number.pointPosition = static_cast<int>(result.ptr - text);
    dropTrailingZeros(number);
    return number;
  }
  if (!whole && holdsSingleExactly(magnitude)) {
    const auto result = std::to_chars(text, text + sizeof text, static_cast<float>(magnitude),
                                      std::chars_format::scientific);
    return fromScientific(std::string_view(text, static_cast<std::size_t>(result.ptr - text)));
  }
  const auto result =
      std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific);
  Decimal shortest =
      fromScientific(std::string_view(text, static_cast<std::size_t>(result.ptr - text)));
  const auto length = static_cast<int>(shortest.digits.size());
  if (length <= kDoubleDigits) return shortest;
  // With 16 or 17 digits no 15-digit rounding boundary lies between the double and its
  // shortest decimal (a boundary has 16 digits and would itself be a shorter or nearer
  // decimal of the double), so rounding the shortest gives the same digits, unless the
  // shortest is that boundary (16 digits ending in 5): then the double decides.
  if (!(length == kDoubleDigits + 1 && shortest.digits.back() == '5')) {
    roundToDigits(shortest, kDoubleDigits);
    return shortest;
  }
  return decimalDigits(magnitude, kDoubleDigits);
}

// Keeps the first `keep` digits, rounding halves away from zero.
void roundToDigits(Decimal& number, int keep) {
  if (keep >= static_cast<int>(number.digits.size())) return;
  if (keep < 0) {
    number = {};
    return;
  }
  const bool up = number.digits[static_cast<std::size_t>(keep)] >= '5';
  number.digits.resize(static_cast<std::size_t>(keep));
  if (up) {
    int i = keep - 1;
    for (; i >= 0 && number.digits[static_cast<std::size_t>(i)] == '9'; --i) {
      number.digits[static_cast<std::size_t>(i)] = '0';
    }
    if (i >= 0) {
      ++number.digits[static_cast<std::size_t>(i)];
    } else {
      number.digits.prependOne();
      ++number.pointPosition;
    }
  }
  dropTrailingZeros(number);
}

// Digit `i` counted from the first significant one (negative: zeros before it).
char digitAt(const Decimal& number, int i) {
  if (i < 0 || i >= static_cast<int>(number.digits.size())) return '0';
  return number.digits[static_cast<std::size_t>(i)];
}

std::string wholeDigits(const Decimal& number) {
  std::string text;
  for (int i = 0; i < number.pointPosition; ++i) text += digitAt(number, i);
  return text;
}

std::string digitsFrom(const Decimal& number, int from, int to) {
  std::string text;
  for (int i = from; i < to; ++i) text += digitAt(number, i);
  return text;
}

std::string nonFiniteText(double value) {
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

// The digits of the plain number form, without the sign position.
std::string plainDigits(const Decimal& number) {
  if (number.digits.empty()) return "0";
  const int exponent = number.pointPosition - 1;
  const int length = static_cast<int>(number.digits.size());
  if (exponent >= -2 && exponent < kScreenDigits) {
    std::string text = wholeDigits(number);
    if (length > number.pointPosition) {
      text += '.' + digitsFrom(number, number.pointPosition, length);
    }
    return text;
  }
  std::string text(1, number.digits[0]);
  if (length > 1) {
    text += '.';
    text += number.digits.view(1);
  }
  text += 'E';
  text += exponent < 0 ? '-' : '+';
  const int size = std::abs(exponent);
  if (size < 10) text += '0';
  text += std::to_string(size);
  return text;
}

struct Field {
  enum class Kind { kNumeric, kText, kFirstCharacter };
  Kind kind = Kind::kText;
  int length = 0;  // characters of the template, also the field's width
  int decimals = 0;
  bool hasDigitBeforePoint = false;
};

int countRun(std::string_view templ, std::size_t from, char c) {
  std::size_t end = from;
  while (end < templ.size() && templ[end] == c) ++end;
  return static_cast<int>(end - from);
}

bool isDigitPosition(std::string_view templ, std::size_t at) {
  return at < templ.size() && templ[at] == '#';
}

std::optional<Field> numericFieldAt(std::string_view templ, std::size_t at) {
  const int before = countRun(templ, at, '#');
  const std::size_t point = at + static_cast<std::size_t>(before);
  Field field;
  field.kind = Field::Kind::kNumeric;
  field.hasDigitBeforePoint = before > 0;
  field.length = before;
  if (point < templ.size() && templ[point] == '.' && isDigitPosition(templ, point + 1)) {
    field.decimals = countRun(templ, point + 1, '#');
    field.length += 1 + field.decimals;
  }
  if (field.length == 0) return std::nullopt;
  return field;
}

// The field starting at `at`, or nothing when the character there is literal.
std::optional<Field> fieldAt(std::string_view templ, std::size_t at) {
  switch (templ[at]) {
    case '#':
      return numericFieldAt(templ, at);
    case '.':
      if (isDigitPosition(templ, at + 1)) return numericFieldAt(templ, at);
      return std::nullopt;
    case '!':
      return Field{Field::Kind::kFirstCharacter, 1, 0, false};
    case '\\': {
      const std::size_t close = at + 1 + static_cast<std::size_t>(countRun(templ, at + 1, ' '));
      if (close < templ.size() && templ[close] == '\\') {
        return Field{Field::Kind::kText, static_cast<int>(close - at + 1), 0, false};
      }
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

// The two characters of each pair 0 to 99 as a 16-bit word, the first in the low byte: a
// table read, so that a field's digits wait only on the pair's division.
constexpr auto kPairCharacters = [] {
  std::array<std::uint16_t, 100> pairs{};
  for (unsigned pair = 0; pair < 100; ++pair)
    pairs[pair] = static_cast<std::uint16_t>(('0' + pair / 10) | ('0' + pair % 10) << 8);
  return pairs;
}();

// The four digits of `value` (below 10^4, leading zeros included) as the characters of a
// 32-bit word, the first digit in its lowest byte.
std::uint32_t fourDigitCharacters(std::uint32_t value) {
  static_assert(std::endian::native == std::endian::little, "digits are stored lowest byte first");
  const std::uint32_t hundreds = value * 5243 >> 19;  // value / 100
  return kPairCharacters[hundreds] |
         static_cast<std::uint32_t>(kPairCharacters[value - hundreds * 100]) << 16;
}

// The same for eight digits (`value` below 10^8) in a 64-bit word.
std::uint64_t eightDigitCharacters(std::uint32_t value) {
  const std::uint32_t high = value / 10000;
  return fourDigitCharacters(high) |
         static_cast<std::uint64_t>(fourDigitCharacters(value - high * 10000)) << 32;
}

// Stores the last `count` (0 to 8) digits of `value` at `at` in one 8-byte store (4-byte
// for a value below 10^4); the bytes after them are overwritten by what follows or lie in
// the room beyond the field.
void storeLastDigits(char* at, std::uint32_t value, int count) {
  if (count == 0) return;
  if (value < 10000 && count <= 4) {
    const std::uint32_t characters = fourDigitCharacters(value) >> (8 * (4 - count));
    std::memcpy(at, &characters, sizeof characters);
    return;
  }
  const std::uint64_t characters = eightDigitCharacters(value) >> (8 * (8 - count));
  std::memcpy(at, &characters, sizeof characters);
}

// The decimal digits of `value`; 0 for 0. Below 10^8 by comparisons made side by side.
int digitCount(std::uint64_t value) {
  if (value < 100000000) {
    return (value > 0) + (value >= 10) + (value >= 100) + (value >= 1000) + (value >= 10000) +
           (value >= 100000) + (value >= 1000000) + (value >= 10000000);
  }
  static constexpr std::array<std::uint64_t, 20> kPowers = {1ULL,
                                                            10ULL,
                                                            100ULL,
                                                            1000ULL,
                                                            10000ULL,
                                                            100000ULL,
                                                            1000000ULL,
                                                            10000000ULL,
                                                            100000000ULL,
                                                            1000000000ULL,
                                                            10000000000ULL,
                                                            100000000000ULL,
                                                            1000000000000ULL,
                                                            10000000000000ULL,
                                                            100000000000000ULL,
                                                            1000000000000000ULL,
                                                            10000000000000000ULL,
                                                            100000000000000000ULL,
                                                            1000000000000000000ULL,
                                                            10000000000000000000ULL};
  // bits x log10(2), at most one too many: the power then says which.
  const auto estimate = static_cast<int>((std::bit_width(value | 1) * 1233) >> 12);
  return estimate + (value >= kPowers[static_cast<std::size_t>(estimate)] ? 1 : 0);
}

constexpr int kMostBinaryDecimals = 6;

constexpr std::uint64_t powerOfTen(int exponent) {
  std::uint64_t power = 1;
  for (int i = 0; i < exponent; ++i) power *= 10;
  return power;
}

// The binary way: a value whose scaled size (its size x 10^decimals) lies below 10^15 and
// not near a half has as the field's digits the scaled value's nearest whole number. The
// decimal the exact way rounds lies within a few parts in 10^8 of the value: a whole number
// is its own decimal; a single's shortest decimal lies within half a unit of the single's
// last bit (2^-24 of its size; for a single below the normal range, below 10^-37, so both
// ways give 0); a 15-digit decimal within 5 parts in 10^15. When the scaled value lies
// farther than that from a half, both ways round alike.
constexpr double kBinaryLimit = 1e15;  // below: the whole part and the fraction are exact
constexpr double kSingleDecimalError = 1e-7;
constexpr double kDoubleDecimalError = 1e-14;

double decimalError(double magnitude) {
  const bool whole = static_cast<double>(static_cast<std::int64_t>(magnitude)) == magnitude;
  const bool single = static_cast<double>(static_cast<float>(magnitude)) == magnitude;
  return whole ? 0 : single ? kSingleDecimalError : kDoubleDecimalError;
}

// Whether the exact way could round `scaled` (at `distance` from a half) the other way. The
// bound for a single holds for every value and settles most at once.
bool nearAHalf(double distance, double scaled, double magnitude) {
  return distance <= scaled * kSingleDecimalError && distance <= scaled * decimalError(magnitude);
}

// A field's digits: the value x 10^decimals rounded, split at the point.
struct FieldDigits {
  std::uint64_t whole = 0;
  std::uint64_t fraction = 0;
};

// The field's digits by binary arithmetic, or false when the value needs the exact way (too
// large, near a half, not finite).
template <int kDecimals>
bool roundedByBinary(double magnitude, FieldDigits& digits) {
  constexpr std::uint64_t kUnit = powerOfTen(kDecimals);
  const double scaled = magnitude * static_cast<double>(kUnit);
  if (!(scaled < kBinaryLimit)) return false;
  const auto below = static_cast<std::uint64_t>(static_cast<std::int64_t>(scaled));
  const double fraction = scaled - static_cast<double>(below);
  if (nearAHalf(std::fabs(fraction - 0.5), scaled, magnitude)) return false;
  // Away from a half, adding it cannot carry the sum across a whole number by rounding; this
  // way the digits do not wait for the fraction.
  const auto rounded = static_cast<std::uint64_t>(static_cast<std::int64_t>(scaled + 0.5));
  digits.whole = rounded / kUnit;
  digits.fraction = rounded - digits.whole * kUnit;
  return true;
}

bool roundedByBinary(double magnitude, int decimals, FieldDigits& digits) {
  static_assert(kMostBinaryDecimals == 6);
  switch (decimals) {
    case 0:
      return roundedByBinary<0>(magnitude, digits);
    case 1:
      return roundedByBinary<1>(magnitude, digits);
    case 2:
      return roundedByBinary<2>(magnitude, digits);
    case 3:
      return roundedByBinary<3>(magnitude, digits);
    case 4:
      return roundedByBinary<4>(magnitude, digits);
    case 5:
      return roundedByBinary<5>(magnitude, digits);
    case 6:
      return roundedByBinary<6>(magnitude, digits);
    default:
      return false;
  }
}

// The whole digits (`count` of them) at `at`.
void storeWholeDigits(char* at, std::uint64_t whole, int count) {
  constexpr std::uint64_t kEightDigits = 100000000;
  if (whole < kEightDigits) return storeLastDigits(at, static_cast<std::uint32_t>(whole), count);
  storeLastDigits(at, static_cast<std::uint32_t>(whole / kEightDigits), count - 8);
  storeLastDigits(at + count - 8, static_cast<std::uint32_t>(whole % kEightDigits), 8);
}

// The point and the fraction's `decimals` digits at `point`.
void storeFraction(char* point, std::uint64_t fraction, int decimals) {
  if (decimals == 2) {
    const std::uint32_t characters = '.' | std::uint32_t{kPairCharacters[fraction]} << 8;
    std::memcpy(point, &characters, sizeof characters);
  } else if (decimals == 1) {
    point[0] = '.';
    point[1] = static_cast<char>('0' + fraction);
  } else {
    point[0] = '.';
    storeLastDigits(point + 1, static_cast<std::uint32_t>(fraction), decimals);
  }
}

// Room after a field for the 8-byte stores of its last digits.
constexpr int kStoreRoom = 8;
// The most padding laid out with the field; more is appended before it.
constexpr int kMostPadding = 48;
constexpr int kMostFieldText = 1 + 15 + 1 + kMostBinaryDecimals + 1;  // "%-", digits, point
constexpr int kUsualRun = 32;
constexpr auto kSpaceRun = [] {
  std::array<char, kMostPadding + kMostFieldText + kStoreRoom> spaces{};
  spaces.fill(' ');
  return spaces;
}();

// Lays out the field straight onto the line: its positions as spaces (with room for the
// digits' whole-word stores, cut off afterwards), then the digits, the point, the sign and
// the overflow mark stored over them. Nothing just stored is read back.
void appendFieldDigits(std::string& out, FieldDigits digits, bool negative, int width, int decimals,
                       bool hasDigitBeforePoint) {
  const std::uint64_t whole = digits.whole;
  const bool zeroBeforePoint = whole == 0 && (hasDigitBeforePoint || decimals == 0);
  const int count = zeroBeforePoint ? 1 : digitCount(whole);
  const int fractionLength = decimals > 0 ? decimals + 1 : 0;
  const int length = (negative ? 1 : 0) + count + fractionLength;
  const bool overflow = length > width;
  int padding = overflow ? 0 : width - length;
  if (padding > kMostPadding) {
    out.append(static_cast<std::size_t>(padding), ' ');
    padding = 0;
  }
  const int total = padding + (overflow ? 1 : 0) + length;
  const std::size_t at = out.size();
  // Spaces of a fixed length for most fields: a copy of constant size is a few moves.
  if (total + kStoreRoom <= kUsualRun)
    out.append(kSpaceRun.data(), kUsualRun);
  else
    out.append(kSpaceRun.data(), static_cast<std::size_t>(total + kStoreRoom));
  char* const field = out.data() + at;
  char* const first = field + total - fractionLength - count;
  storeWholeDigits(first, whole, count);
  if (decimals > 0) storeFraction(first + count, digits.fraction, decimals);
  if (negative) first[-1] = '-';
  if (overflow) *field = '%';
  out.erase(at + static_cast<std::size_t>(total));
}

// Appends one numeric field (see formatNumberField) to `out`: the binary way where it gives
// the exact way's text, else the exact way.
inline void appendNumberField(std::string& out, double value, int width, int decimals,
                              bool hasDigitBeforePoint) {
  FieldDigits digits;
  if (!roundedByBinary(std::fabs(value), decimals, digits))
    return appendNumberFieldByDecimals(out, value, width, decimals, hasDigitBeforePoint);
  const bool negative = value < 0 && (digits.whole > 0 || digits.fraction > 0);
  appendFieldDigits(out, digits, negative, width, decimals, hasDigitBeforePoint);
}

void appendField(std::string& out, const Field& field, const FormatValue& value,
                 std::string_view templ) {
  const auto* text = std::get_if<std::string>(&value);
  switch (field.kind) {
    case Field::Kind::kNumeric:
      if (text != nullptr) {
        throw Error(err::kTypeMismatch,
                    "text given for a numeric field of template \"" + std::string(templ) + "\"");
      }
      appendNumberField(out, std::get<double>(value), field.length, field.decimals,
                        field.hasDigitBeforePoint);
      return;
    case Field::Kind::kFirstCharacter: {
      const std::string shown = text != nullptr ? *text : numberToText(std::get<double>(value));
      out += shown.empty() ? ' ' : shown[0];
      return;
    }
    case Field::Kind::kText:
      break;
  }
  const auto width = static_cast<std::size_t>(field.length);
  if (text != nullptr)
    appendTextField(out, *text, width);
  else
    appendTextField(out, numberToText(std::get<double>(value)), width);
}

}  // namespace

void appendUsing(std::string& out, std::string_view templ, std::span<const FormatValue> values) {
  auto mayStartField = [](char c) { return c == '#' || c == '.' || c == '!' || c == '\\'; };
  std::size_t next = 0;
  bool hasField = false;
  std::size_t at = 0;
  for (;;) {
    if (at == templ.size()) {
      if (!hasField || next == values.size()) break;
      at = 0;  // more values: the template starts again
    }
    // Characters that cannot start a field are copied as one run.
    std::size_t special = at;
    while (special < templ.size() && !mayStartField(templ[special])) ++special;
    if (special > at) {
      out.append(templ.substr(at, special - at));
      at = special;
      continue;
    }
    const std::optional<Field> field = fieldAt(templ, at);
    if (!field) {
      out += templ[at++];
      continue;
    }
    hasField = true;
    if (next == values.size()) break;
    appendField(out, *field, values[next++], templ);
    at += static_cast<std::size_t>(field->length);
  }
  if (!hasField && !values.empty()) {
    throw Error(err::kIllegalFunctionCall, "template \"" + std::string(templ) + "\" has no field");
  }
}

void appendUsing(std::string& out, std::string_view templ,
                 std::initializer_list<FormatValue> values) {
  appendUsing(out, templ, std::span<const FormatValue>(values.begin(), values.size()));
}

std::string formatUsing(std::string_view templ, std::span<const FormatValue> values) {
  std::string out;
  out.reserve(templ.size() + 16);
  appendUsing(out, templ, values);
  return out;
}

std::string formatUsing(std::string_view templ, const std::vector<FormatValue>& values) {
  return formatUsing(templ, std::span<const FormatValue>(values));
}

std::string formatUsing(std::string_view templ, std::initializer_list<FormatValue> values) {
  return formatUsing(templ, std::span<const FormatValue>(values.begin(), values.size()));
}

namespace {

// The field of a template that is one field of `kind` and nothing else.
std::optional<Field> soleField(std::string_view templ, Field::Kind kind) {
  if (templ.empty()) return std::nullopt;
  const std::optional<Field> field = fieldAt(templ, 0);
  if (!field || field->kind != kind || static_cast<std::size_t>(field->length) != templ.size())
    return std::nullopt;
  return field;
}

}  // namespace

std::optional<NumberFieldShape> soleNumberField(std::string_view templ) {
  const std::optional<Field> field = soleField(templ, Field::Kind::kNumeric);
  if (!field) return std::nullopt;
  return NumberFieldShape{field->length, field->decimals, field->hasDigitBeforePoint};
}

void appendNumberField(std::string& out, double value, const NumberFieldShape& shape) {
  appendNumberField(out, value, shape.width, shape.decimals, shape.hasDigitBeforePoint);
}

std::optional<size_t> soleTextField(std::string_view templ) {
  const std::optional<Field> field = soleField(templ, Field::Kind::kText);
  if (!field) return std::nullopt;
  return static_cast<size_t>(field->length);
}

void appendTextField(std::string& out, std::string_view text, size_t width) {
  out.append(text.substr(0, width));
  if (text.size() < width) out.append(width - text.size(), ' ');
}

void appendNumberFieldByDecimals(std::string& out, double value, int width, int decimals,
                                 bool hasDigitBeforePoint) {
  if (!std::isfinite(value)) {
    out += "%" + nonFiniteText(value);
    return;
  }
  decimals = std::max(decimals, 0);
  Decimal number = fieldDecimal(std::fabs(value));
  roundToDigits(number, number.pointPosition + decimals);
  const bool negative = value < 0 && !number.digits.empty();
  const int whole = std::max(number.pointPosition, 0);
  const bool zeroBeforePoint = whole == 0 && (hasDigitBeforePoint || decimals == 0);
  const int length =
      (negative ? 1 : 0) + whole + (zeroBeforePoint ? 1 : 0) + (decimals > 0 ? 1 + decimals : 0);
  if (length > width)
    out += '%';
  else
    out.append(static_cast<std::size_t>(width - length), ' ');
  if (negative) out += '-';
  for (int i = 0; i < whole; ++i) out += digitAt(number, i);
  if (zeroBeforePoint) out += '0';
  if (decimals > 0) {
    out += '.';
    for (int i = number.pointPosition; i < number.pointPosition + decimals; ++i)
      out += digitAt(number, i);
  }
}

std::string formatNumberField(double value, int width, int decimals, bool hasDigitBeforePoint) {
  std::string out;
  appendNumberField(out, value, width, decimals, hasDigitBeforePoint);
  return out;
}

std::string numberToText(double value) {
  if (!std::isfinite(value)) return (value < 0 ? "" : " ") + nonFiniteText(value);
  const double magnitude = std::fabs(value);
  Decimal number = magnitude <= std::numeric_limits<float>::max()
                       ? decimalDigits(static_cast<float>(magnitude), kExactSingleDigits)
                       : decimalDigits(magnitude, kExactSingleDigits);
  roundToDigits(number, kScreenDigits);
  const bool negative = value < 0 && !number.digits.empty();
  return (negative ? "-" : " ") + plainDigits(number);
}

double numberTextValueByText(double value) {
  if (static_cast<float>(std::fabs(value)) == 0) return 0;
  return leadingNumber(numberToText(value));
}

std::string printNumber(double value) {
  return numberToText(value) + " ";
}

double roundToWhole(double value) {
  return std::round(value);
}

std::string zeroPad(long long n, int width) {
  if (width <= 0) return {};
  const unsigned long long size =
      n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
  std::string digits = std::to_string(size);
  const size_t w = static_cast<size_t>(width);
  if (digits.size() >= w) return digits.substr(digits.size() - w);
  return std::string(w - digits.size(), '0') + digits;
}

}  // namespace kps

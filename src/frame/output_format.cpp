#include "frame/output_format.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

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

// Most decimals a field laid out from binary digits has (a longer one takes the decimal
// way, which is right for any length).
constexpr int kMostFieldDecimals = 32;

// Writes the two digits of `pair` (0-99) before `at`; returns where they start.
char* putDigitPair(char* at, std::uint64_t pair) {
  at -= 2;
  writeDigitPair(at, static_cast<unsigned>(pair));
  return at;
}

// The digits of a field laid out from binary digits: whether it is negative, the whole
// part (0: no digits before the point) and the `decimals` digits of `fraction`.
struct FieldDigits {
  bool negative = false;
  std::uint64_t whole = 0;
  std::uint64_t fraction = 0;
};

// The most characters digitsBefore() writes.
constexpr int kMostFieldDigits = kMostFieldDecimals + 32;

// Writes the field's text (without padding) so that it ends at `end`; returns where it
// starts.
char* digitsBefore(char* end, FieldDigits digits, int decimals, bool hasDigitBeforePoint) {
  char* at = end;
  int left = decimals;
  std::uint64_t fraction = digits.fraction;
  for (; left >= 2; left -= 2, fraction /= 100) at = putDigitPair(at, fraction % 100);
  if (left == 1) *--at = static_cast<char>('0' + fraction % 10);
  if (decimals > 0) *--at = '.';
  std::uint64_t whole = digits.whole;
  if (whole == 0 && (hasDigitBeforePoint || decimals == 0)) *--at = '0';
  for (; whole >= 10; whole /= 100) at = putDigitPair(at, whole % 100);
  if (whole > 0) *--at = static_cast<char>('0' + whole);
  if (digits.negative) *--at = '-';
  return at;
}

// Lays out a field whose digits are known: `whole` before the point (0: no digits there)
// and the `decimals` digits of `fraction` after it. The text is written from the right
// into a buffer and goes onto the line with its padding at once.
void appendFieldFromRight(std::string& out, FieldDigits digits, int decimals, int width,
                          bool hasDigitBeforePoint) {
  static constexpr int kMostPadding = 48;  // a field padded more takes a second append
  char text[kMostFieldDigits + kMostPadding];
  char* const end = text + sizeof text;
  char* at = digitsBefore(end, digits, decimals, hasDigitBeforePoint);
  const auto length = static_cast<int>(end - at);
  if (length > width) {
    *--at = '%';
  } else if (width - length <= kMostPadding) {
    std::memset(at - kMostPadding, ' ', kMostPadding);  // a fixed size: no call
    at -= width - length;
  } else {
    out.append(static_cast<std::size_t>(width - length), ' ');
  }
  out.append(at, static_cast<std::size_t>(end - at));
}

// A whole number below 10^15 (counts, record numbers) needs no decimal conversion: its
// digits are the integer's and every decimal is 0. False for any other value.
bool wholeFieldDigits(double value, int decimals, FieldDigits& digits) {
  constexpr double kWholeDigitsLimit = 1e15;
  const double magnitude = std::fabs(value);
  if (!(magnitude < kWholeDigitsLimit) || decimals > kMostFieldDecimals) return false;
  const auto whole = static_cast<std::int64_t>(magnitude);  // cut toward 0: the floor
  if (static_cast<double>(whole) != magnitude) return false;
  digits = {value < 0 && whole > 0, static_cast<std::uint64_t>(whole), 0};
  return true;
}

// A value with a few decimals (prices, amounts) rounded by binary arithmetic: the scaled
// value's nearest whole number is the field's digits, unless the scaled value lies so near
// a half that the decimal the field starts from (the single's shortest decimal or 15
// digits, both within a few parts in 10^8 of the value) could round the other way. False
// when the value needs the decimal way.
// `scaled` / 10^decimals (decimals 0 to 6), each divisor a constant the compiler turns into
// a multiplication.
std::uint64_t wholeOf(std::uint64_t scaled, int decimals) {
  switch (decimals) {
    case 0:
      return scaled;
    case 1:
      return scaled / 10;
    case 2:
      return scaled / 100;
    case 3:
      return scaled / 1000;
    case 4:
      return scaled / 10000;
    case 5:
      return scaled / 100000;
    default:
      return scaled / 1000000;
  }
}

bool scaledFieldDigits(double value, int decimals, FieldDigits& digits) {
  constexpr int kMostDecimals = 6;
  constexpr double kScaledLimit = 1e14;
  constexpr double kNearHalf = 2e-7;  // relative: well beyond a single's precision
  static constexpr std::array<double, kMostDecimals + 1> kPowers = {1,   1e1, 1e2, 1e3,
                                                                    1e4, 1e5, 1e6};
  static constexpr std::array<std::uint64_t, kMostDecimals + 1> kWholePowers = {
      1, 10, 100, 1000, 10000, 100000, 1000000};
  if (decimals > kMostDecimals) return false;
  const double scaled = std::fabs(value) * kPowers[static_cast<std::size_t>(decimals)];
  if (!(scaled < kScaledLimit)) return false;
  // The floor; below 1e14 it fits a signed integer, which the processor converts directly.
  const auto below = static_cast<double>(static_cast<std::int64_t>(scaled));
  if (std::fabs(scaled - below - 0.5) <= scaled * kNearHalf + 1e-9) return false;
  const auto rounded = static_cast<std::uint64_t>(
      static_cast<std::int64_t>(scaled - below > 0.5 ? below + 1 : below));
  const std::uint64_t power = kWholePowers[static_cast<std::size_t>(decimals)];
  const std::uint64_t whole = wholeOf(rounded, decimals);
  digits = {value < 0 && rounded > 0, whole, rounded - whole * power};
  return true;
}

// The digits of a finite value by binary arithmetic, where that is exact. Where both ways
// apply they give the same digits (a whole number scaled stays whole), so the way most
// values take goes first.
bool binaryFieldDigits(double value, int decimals, FieldDigits& digits) {
  return scaledFieldDigits(value, decimals, digits) || wholeFieldDigits(value, decimals, digits);
}

// Appends one numeric field (see formatNumberField) to `out`.
void appendNumberField(std::string& out, double value, int width, int decimals,
                       bool hasDigitBeforePoint) {
  if (!std::isfinite(value)) {
    out += "%" + nonFiniteText(value);
    return;
  }
  decimals = std::max(decimals, 0);
  if (FieldDigits digits; binaryFieldDigits(value, decimals, digits))
    return appendFieldFromRight(out, digits, decimals, width, hasDigitBeforePoint);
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

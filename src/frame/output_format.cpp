#include "frame/output_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

#include "platform/error.h"

namespace kps {

namespace {

constexpr int kScreenDigits = 7;         // significant digits of the plain number form
constexpr int kDoubleDigits = 15;        // digits a double holds reliably
constexpr int kExactSingleDigits = 120;  // enough for every single's exact expansion

// A non-negative decimal number: 0.digits x 10^pointPosition, no trailing zeros in
// `digits`; no digits at all is the value 0.
struct Decimal {
  std::string digits;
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
    if (c != '.') number.digits += c;
  }
  number.pointPosition = std::atoi(std::string(text.substr(e + 1)).c_str()) + 1;
  dropTrailingZeros(number);
  return number;
}

// The first `significant` digits of `magnitude` (rounded by the host's conversion).
Decimal decimalDigits(double magnitude, int significant) {
  if (magnitude == 0) return {};
  char text[kExactSingleDigits + 16];
  std::snprintf(text, sizeof text, "%.*e", significant - 1, magnitude);
  return fromScientific(text);
}

bool holdsSingleExactly(double magnitude) {
  return magnitude <= std::numeric_limits<float>::max() &&
         static_cast<double>(static_cast<float>(magnitude)) == magnitude;
}

// The decimal a numeric field starts from: a fractional value a single holds exactly is
// the shortest decimal of that single; anything else is cut to the digits a double holds,
// which drops the noise of binary fractions (1.005 is held as 1.00499999999999989...).
Decimal fieldDecimal(double magnitude) {
  if (magnitude != std::floor(magnitude) && holdsSingleExactly(magnitude)) {
    char text[48];
    const auto result = std::to_chars(text, text + sizeof text, static_cast<float>(magnitude),
                                      std::chars_format::scientific);
    return fromScientific(std::string_view(text, static_cast<std::size_t>(result.ptr - text)));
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
      number.digits.insert(0, "1");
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
  if (length > 1) text += '.' + number.digits.substr(1);
  char exponentText[16];
  std::snprintf(exponentText, sizeof exponentText, "E%c%02d", exponent < 0 ? '-' : '+',
                std::abs(exponent));
  return text + exponentText;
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

std::string textOf(const FormatValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  return numberToText(std::get<double>(value));
}

std::string formatField(const Field& field, const FormatValue& value, std::string_view templ) {
  switch (field.kind) {
    case Field::Kind::kNumeric:
      if (!std::holds_alternative<double>(value)) {
        throw Error(err::kTypeMismatch,
                    "text given for a numeric field of template \"" + std::string(templ) + "\"");
      }
      return formatNumberField(std::get<double>(value), field.length, field.decimals,
                               field.hasDigitBeforePoint);
    case Field::Kind::kFirstCharacter: {
      const std::string text = textOf(value);
      return text.empty() ? " " : text.substr(0, 1);
    }
    case Field::Kind::kText:
      break;
  }
  std::string text = textOf(value);
  text.resize(static_cast<std::size_t>(field.length), ' ');
  return text;
}

}  // namespace

std::string formatUsing(std::string_view templ, const std::vector<FormatValue>& values) {
  std::string out;
  std::size_t next = 0;
  bool hasField = false;
  std::size_t at = 0;
  for (;;) {
    if (at == templ.size()) {
      if (!hasField || next == values.size()) break;
      at = 0;  // more values: the template starts again
    }
    const std::optional<Field> field = fieldAt(templ, at);
    if (!field) {
      out += templ[at++];
      continue;
    }
    hasField = true;
    if (next == values.size()) break;
    out += formatField(*field, values[next++], templ);
    at += static_cast<std::size_t>(field->length);
  }
  if (!hasField && !values.empty()) {
    throw Error(err::kIllegalFunctionCall, "template \"" + std::string(templ) + "\" has no field");
  }
  return out;
}

std::string formatNumberField(double value, int width, int decimals, bool hasDigitBeforePoint) {
  if (!std::isfinite(value)) return "%" + nonFiniteText(value);
  decimals = std::max(decimals, 0);
  Decimal number = fieldDecimal(std::fabs(value));
  roundToDigits(number, number.pointPosition + decimals);
  std::string text = wholeDigits(number);
  if (text.empty() && (hasDigitBeforePoint || decimals == 0)) text = "0";
  if (decimals > 0) {
    text += '.' + digitsFrom(number, number.pointPosition, number.pointPosition + decimals);
  }
  if (value < 0 && !number.digits.empty()) text.insert(0, "-");
  if (static_cast<int>(text.size()) > width) return "%" + text;
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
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

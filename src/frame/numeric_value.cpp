#include "frame/numeric_value.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

namespace kps {
namespace {

bool isDigit(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// The value of a number text beyond the range of a double: infinite when its decimal
// exponent is positive, else 0.
double tooLargeOrSmall(std::string_view number) {
  const size_t exponentAt = number.find('E');
  long long exponent = 0;
  if (exponentAt != std::string_view::npos) {
    const std::string_view digits = number.substr(exponentAt + 1);
    const bool down = !digits.empty() && digits[0] == '-';
    // Only the size matters: a long exponent is clamped rather than overflowing.
    for (char c : digits) {
      if (isDigit(c) && exponent < 100000) exponent = exponent * 10 + (c - '0');
    }
    if (down) exponent = -exponent;
  }
  const std::string_view mantissa = number.substr(0, exponentAt);
  const size_t first = mantissa.find_first_not_of("0.");
  const size_t point = std::min(mantissa.find('.'), mantissa.size());
  const long long magnitude = first == std::string_view::npos
                                  ? 0
                                  : static_cast<long long>(point) - static_cast<long long>(first);
  return magnitude + exponent > 0 ? HUGE_VAL : 0.0;
}

}  // namespace

double leadingNumber(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  std::string number;
  size_t digits = 0;
  while (at < text.size() && isDigit(text[at])) number += text[at++], ++digits;
  if (at < text.size() && text[at] == '.') {
    number += text[at++];
    while (at < text.size() && isDigit(text[at])) number += text[at++], ++digits;
  }
  if (digits == 0) return 0;
  // An exponent counts only when digits follow its letter (and sign).
  if (at < text.size() && std::string_view("EeDd").find(text[at]) != std::string_view::npos) {
    size_t next = at + 1;
    std::string exponent = "E";
    if (next < text.size() && (text[next] == '+' || text[next] == '-')) exponent += text[next++];
    if (next < text.size() && isDigit(text[next])) {
      while (next < text.size() && isDigit(text[next])) exponent += text[next++];
      number += exponent;
    }
  }
  // from_chars ignores the locale that the terminal front end may have set.
  double value = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec == std::errc::result_out_of_range) value = tooLargeOrSmall(number);
  return negative ? -value : value;
}

}  // namespace kps

#include "dataout/field_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/cp437.h"

namespace kps::dataout {
namespace {

// Below this a single's value is an amount of cents in the float's exact range, and the
// only decimal of two places within half a unit of it is its shortest form (see
// centsOfSingle()).
constexpr double kCentsLimit = 131072.0;  // 2^17: a unit of the single is below 0.01

// The single's value in cents when a decimal of at most two places reads back to it; -1
// when it needs more (the general conversion then finds its shortest form). Below 2^17 a
// unit of the single is smaller than a cent, so at most one such decimal lies within its
// rounding interval, and every shorter decimal is one of those: that one is the shortest.
// The margins keep away from the interval's ends, where the general conversion decides.
int64_t centsOfSingle(double value) {
  const double magnitude = std::fabs(value);
  if (!(magnitude < kCentsLimit) ||
      magnitude < static_cast<double>(std::numeric_limits<float>::min()))
    return -1;
  const double scaled = magnitude * 100.0;
  const double cents = std::nearbyint(scaled);
  const double unit = static_cast<double>(std::nextafter(static_cast<float>(magnitude),
                                                         std::numeric_limits<float>::infinity())) -
                      magnitude;
  // A unit below a power of two is half the unit above it: a fifth of the unit above is
  // inside the interval on both sides.
  if (std::fabs(scaled - cents) >= 0.2 * unit * 100.0) return -1;
  return static_cast<int64_t>(cents);
}

void appendCents(std::string& out, bool negative, int64_t cents) {
  char digits[32];
  char* end = std::to_chars(digits, digits + sizeof digits, cents / 100).ptr;
  const int fraction = static_cast<int>(cents % 100);
  if (fraction != 0) {
    *end++ = '.';
    *end++ = static_cast<char>('0' + fraction / 10);
    if (fraction % 10 != 0) *end++ = static_cast<char>('0' + fraction % 10);
  }
  if (negative) out += '-';
  out.append(digits, end);
}

std::string_view withoutTrailingBlanks(std::string_view stored) {
  size_t end = stored.size();
  while (end > 0 && (stored[end - 1] == ' ' || stored[end - 1] == '\0')) --end;
  return stored.substr(0, end);
}

}  // namespace

void appendDouble(std::string& out, double value) {
  char digits[40];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

void appendSingle(std::string& out, double value) {
  if (value == 0) {
    out += '0';
    return;
  }
  const int64_t cents = centsOfSingle(value);
  if (cents >= 0) return appendCents(out, value < 0, cents);
  // A single too small for a normal float is no float: the double's shortest form.
  if (std::fabs(value) < static_cast<double>(std::numeric_limits<float>::min()))
    return appendDouble(out, value);
  char digits[40];
  const auto result = std::to_chars(digits, digits + sizeof digits, static_cast<float>(value));
  out.append(digits, result.ptr);
}

double singleAsDecimal(double value) {
  std::string text;
  appendSingle(text, value);
  double decimal = 0;
  std::from_chars(text.data(), text.data() + text.size(), decimal);
  return decimal;
}

void appendText(std::string& out, std::string_view stored) {
  stored = withoutTrailingBlanks(stored);
  for (char byte : stored) {
    const auto code = static_cast<unsigned char>(byte);
    if (code >= 0x20 && code < 0x7F)
      out += byte;
    else
      cp437::appendUtf8(out, cp437::toUnicode(code));
  }
}

std::string textOf(std::string_view stored) {
  std::string out;
  appendText(out, stored);
  return out;
}

void appendField(std::string& out, RecordView record, const FieldView& view) {
  switch (view.kind) {
    case 'A':
      return appendText(out, record.text(view.offset, view.size));
    case 'S':
      return appendSingle(out, record.single(view.offset));
    case 'D':
      return appendDouble(out, record.dbl(view.offset));
    case 'I': {
      char digits[8];
      const auto result =
          std::to_chars(digits, digits + sizeof digits, record.integer(view.offset));
      out.append(digits, result.ptr);
      return;
    }
    default:
      return appendDouble(out, numericTextValue(record.text(view.offset, view.size)));
  }
}

}  // namespace kps::dataout

#include "dataout/field_text.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/cp437.h"

namespace kps::dataout {
namespace {

// Below this a single's value has units smaller than a cent (2^16 to 2^17: 2^-7).
constexpr double kCentsLimit = 131072.0;
constexpr double kSmallestFloat = static_cast<double>(std::numeric_limits<float>::min());

// The single's value in cents when a decimal of at most two places reads back to it; -1
// when it needs more (the general conversion then finds its shortest form). Below 2^17 a
// unit of the single is smaller than a cent, so at most one such decimal lies within its
// rounding interval, and every shorter decimal is one of those: that one is the shortest.
// The interval reaches half a unit up and half a unit down, a quarter down at a power of
// two (the unit below is half); a decimal within a hair of its ends is left to the
// general conversion.
int64_t centsOfSingle(double magnitude) {
  if (!(magnitude < kCentsLimit) || magnitude < kSmallestFloat) return -1;
  const double scaled = magnitude * 100.0;
  const auto cents = static_cast<int64_t>(scaled + 0.5);
  // The single's unit in cents: 100 x 2^(exponent - 23), from the double's exponent bits.
  const uint64_t bits = std::bit_cast<uint64_t>(magnitude);
  const double unit = 100.0 * std::bit_cast<double>(((bits >> 52) - 23) << 52);
  const bool powerOfTwo = (bits & ((uint64_t{1} << 52) - 1)) == 0;
  const double off = scaled - static_cast<double>(cents);  // above 0: the decimal is below
  const double reach = off > 0 ? (powerOfTwo ? 0.24 : 0.49) * unit : 0.49 * unit;
  if (off >= reach || -off >= reach) return -1;
  return cents;
}

// UTF-8 of each code page 437 byte, its length in the last byte.
struct Glyph {
  std::array<char, 4> bytes;
};
const std::array<Glyph, 256>& glyphs() {
  static const std::array<Glyph, 256> table = [] {
    std::array<Glyph, 256> built{};
    for (int byte = 0; byte < 256; ++byte) {
      std::string utf8;
      cp437::appendUtf8(utf8, cp437::toUnicode(static_cast<uint8_t>(byte)));
      Glyph& glyph = built[static_cast<size_t>(byte)];
      std::memcpy(glyph.bytes.data(), utf8.data(), utf8.size());
      glyph.bytes[3] = static_cast<char>(utf8.size());
    }
    return built;
  }();
  return table;
}

std::string_view withoutTrailingBlanks(std::string_view stored) {
  size_t end = stored.size();
  while (end > 0 && (stored[end - 1] == ' ' || stored[end - 1] == '\0')) --end;
  return stored.substr(0, end);
}

}  // namespace

char* writeDouble(char* out, double value) {
  return std::to_chars(out, out + kMaxNumberChars, value).ptr;
}

char* writeSingle(char* out, double value) {
  if (value == 0) {
    *out = '0';
    return out + 1;
  }
  const double magnitude = std::fabs(value);
  const int64_t cents = centsOfSingle(magnitude);
  if (cents >= 0) {
    // Built from its end: the cents (without a trailing zero), the point, the whole part.
    char digits[16];
    char* const end = digits + sizeof digits;
    char* at = end;
    auto whole = static_cast<uint32_t>(cents / 100);
    const auto fraction = static_cast<uint32_t>(cents % 100);
    if (fraction != 0) {
      if (fraction % 10 != 0) *--at = static_cast<char>('0' + fraction % 10);
      *--at = static_cast<char>('0' + fraction / 10);
      *--at = '.';
    }
    do {
      *--at = static_cast<char>('0' + whole % 10);
      whole /= 10;
    } while (whole != 0);
    if (value < 0) *--at = '-';
    std::memcpy(out, at, static_cast<size_t>(end - at));
    return out + (end - at);
  }
  // A single too small for a normal float is no float: the double's shortest form.
  if (magnitude < kSmallestFloat) return writeDouble(out, value);
  return std::to_chars(out, out + kMaxNumberChars, static_cast<float>(value)).ptr;
}

char* writeText(char* out, std::string_view stored, bool forCsv) {
  stored = withoutTrailingBlanks(stored);
  const bool quoted = forCsv && stored.find_first_of(",\"") != std::string_view::npos;
  if (quoted) *out++ = '"';
  const std::array<Glyph, 256>& table = glyphs();
  for (char byte : stored) {
    const auto code = static_cast<unsigned char>(byte);
    if (code >= 0x20 && code < 0x7F) {
      if (quoted && byte == '"') *out++ = '"';
      *out++ = byte;
      continue;
    }
    const Glyph& glyph = table[code];
    std::memcpy(out, glyph.bytes.data(), 3);
    out += glyph.bytes[3];
  }
  if (quoted) *out++ = '"';
  return out;
}

char* writeField(char* out, RecordView record, const FieldView& view, bool forCsv) {
  switch (view.kind) {
    case 'A':
      return writeText(out, record.text(view.offset, view.size), forCsv);
    case 'S':
      return writeSingle(out, record.single(view.offset));
    case 'D':
      return writeDouble(out, record.dbl(view.offset));
    case 'I':
      return std::to_chars(out, out + kMaxNumberChars, record.integer(view.offset)).ptr;
    default:
      return writeDouble(out, numericTextValue(record.text(view.offset, view.size)));
  }
}

void appendSingle(std::string& out, double value) {
  char digits[kMaxNumberChars];
  out.append(digits, writeSingle(digits, value));
}

double singleAsDecimal(double value) {
  char digits[kMaxNumberChars];
  char* end = writeSingle(digits, value);
  double decimal = 0;
  std::from_chars(digits, end, decimal);
  return decimal;
}

std::string textOf(std::string_view stored) {
  std::string out(3 * stored.size() + 2, '\0');
  out.resize(static_cast<size_t>(writeText(out.data(), stored, false) - out.data()));
  return out;
}

}  // namespace kps::dataout

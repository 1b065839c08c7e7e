#include "frame/mbf.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/error.h"

namespace kps::mbf {

namespace {

constexpr int kBias = 129;
constexpr int kMaxExponent = 255;
constexpr int kSingleMantissaBits = 23;
constexpr int kDoubleMantissaBits = 55;
constexpr unsigned char kSignBit = 0x80;

// A number split into the fields of the stored form; exponent 0 is the value 0.
struct Fields {
  bool negative = false;
  int exponent = 0;
  std::uint64_t mantissa = 0;  // without the hidden leading 1
};

// The stored fields for `value`, or nothing when it is too large (or not finite).
std::optional<Fields> toFields(double value, int mantissaBits) {
  if (!std::isfinite(value)) return std::nullopt;
  if (value == 0) return Fields{};
  int binaryExponent = 0;
  const double fraction = std::frexp(std::fabs(value), &binaryExponent);  // in [0.5, 1)
  const double hiddenBit = std::ldexp(1.0, mantissaBits);
  // Significand with its hidden bit, in [2^k, 2^(k+1)], rounded to nearest.
  double significand = std::nearbyint(std::ldexp(fraction, mantissaBits + 1));
  int exponent = binaryExponent + kBias - 1;
  if (significand >= 2 * hiddenBit) {  // rounding carried into the exponent
    significand = hiddenBit;
    ++exponent;
  }
  if (exponent > kMaxExponent) return std::nullopt;
  if (exponent < 1) return Fields{};
  Fields fields;
  fields.negative = value < 0;
  fields.exponent = exponent;
  fields.mantissa = static_cast<std::uint64_t>(significand - hiddenBit);
  return fields;
}

void store(const Fields& fields, int size, unsigned char* bytes) {
  std::uint64_t mantissa = fields.mantissa;
  for (int i = 0; i < size - 1; ++i) {
    bytes[i] = static_cast<unsigned char>(mantissa & 0xFF);
    mantissa >>= 8;
  }
  if (fields.negative) bytes[size - 2] = static_cast<unsigned char>(bytes[size - 2] | kSignBit);
  bytes[size - 1] = static_cast<unsigned char>(fields.exponent);
}

void encode(double value, int mantissaBits, int size, unsigned char* bytes) {
  const std::optional<Fields> fields = toFields(value, mantissaBits);
  if (!fields) {
    throw Error(err::kOverflow, "number too large for the stored form: " + std::to_string(value));
  }
  store(*fields, size, bytes);
}

double decode(const unsigned char* bytes, int mantissaBits, int size) {
  const int exponent = bytes[size - 1];
  if (exponent == 0) return 0;
  std::uint64_t mantissa = bytes[size - 2] & 0x7F;
  for (int i = size - 3; i >= 0; --i) mantissa = (mantissa << 8) | bytes[i];
  const std::uint64_t significand = (std::uint64_t{1} << mantissaBits) | mantissa;
  // Exact for a single; for a double the 56-bit significand rounds to the nearest double.
  double magnitude = std::ldexp(static_cast<double>(significand), exponent - kBias - mantissaBits);
  // The largest doubles would round up to 2^127, which the stored form cannot hold, so a
  // value read could not be written back: they keep the double just below it instead.
  const double beyondRange = std::ldexp(1.0, kMaxExponent - kBias + 1);
  if (magnitude >= beyondRange) magnitude = std::nextafter(beyondRange, 0.0);
  return (bytes[size - 2] & kSignBit) != 0 ? -magnitude : magnitude;
}

}  // namespace

double decodeSingle(const unsigned char* bytes) {
  return decode(bytes, kSingleMantissaBits, kSingleSize);
}

double decodeDouble(const unsigned char* bytes) {
  return decode(bytes, kDoubleMantissaBits, kDoubleSize);
}

void encodeSingle(double value, unsigned char* bytes) {
  encode(value, kSingleMantissaBits, kSingleSize, bytes);
}

void encodeDouble(double value, unsigned char* bytes) {
  encode(value, kDoubleMantissaBits, kDoubleSize, bytes);
}

bool fitsSingle(double value) {
  return toFields(value, kSingleMantissaBits).has_value();
}

}  // namespace kps::mbf

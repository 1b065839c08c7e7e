#include "frame/mbf.h"

#include <bit>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/error.h"

namespace kps::mbf {

namespace {

using detail::kBias;
using detail::kHostBias;
using detail::kHostFractionBits;
using detail::kSignBit;
using detail::roundedShift;

constexpr int kMaxExponent = 255;
constexpr int kSingleMantissaBits = 23;
constexpr int kDoubleMantissaBits = 55;
constexpr std::uint64_t kHostFractionMask = (std::uint64_t{1} << kHostFractionBits) - 1;
constexpr int kHostExponentMask = 0x7FF;

// A number split into the fields of the stored form; exponent 0 is the value 0.
struct Fields {
  bool negative = false;
  int exponent = 0;
  std::uint64_t mantissa = 0;  // without the hidden leading 1
};

// The stored fields for `value`, or nothing when it is too large (or not finite).
std::optional<Fields> toFields(double value, int mantissaBits) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const int hostExponent = static_cast<int>(bits >> kHostFractionBits) & kHostExponentMask;
  if (hostExponent == kHostExponentMask) return std::nullopt;  // infinity or NaN
  // Zero, and the host's subnormals, lie far below the smallest stored value.
  if (hostExponent == 0) return Fields{};
  std::uint64_t mantissa = bits & kHostFractionMask;
  int exponent = hostExponent - kHostBias + kBias;
  if (mantissaBits < kHostFractionBits) {
    mantissa = roundedShift(mantissa, kHostFractionBits - mantissaBits);
    if (mantissa >> mantissaBits != 0) {  // rounding carried into the exponent
      mantissa = 0;
      ++exponent;
    }
  } else {
    mantissa <<= mantissaBits - kHostFractionBits;
  }
  if (exponent > kMaxExponent) return std::nullopt;
  if (exponent < 1) return Fields{};
  return Fields{(bits >> 63) != 0, exponent, mantissa};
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

}  // namespace

void encodeSingle(double value, unsigned char* bytes) {
  encode(value, kSingleMantissaBits, kSingleSize, bytes);
}

void encodeDouble(double value, unsigned char* bytes) {
  encode(value, kDoubleMantissaBits, kDoubleSize, bytes);
}

double asSingle(double value) {
  unsigned char bytes[kSingleSize];
  encodeSingle(value, bytes);
  return decodeSingle(bytes);
}

}  // namespace kps::mbf

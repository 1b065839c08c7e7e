// The MBF conversions against the first, floating-point implementation kept here as the
// reference: every edge value and a sweep of random bit patterns must give the same
// doubles, the same bytes and the same overflows.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "frame/mbf.h"
#include "platform/error.h"

namespace kps::mbf {
namespace {

// --- The reference: frexp/ldexp arithmetic ---------------------------------------------

namespace reference {

constexpr int kBias = 129;
constexpr int kMaxExponent = 255;

struct Fields {
  bool negative = false;
  int exponent = 0;
  std::uint64_t mantissa = 0;
};

std::optional<Fields> toFields(double value, int mantissaBits) {
  if (!std::isfinite(value)) return std::nullopt;
  if (value == 0) return Fields{};
  int binaryExponent = 0;
  const double fraction = std::frexp(std::fabs(value), &binaryExponent);
  const double hiddenBit = std::ldexp(1.0, mantissaBits);
  double significand = std::nearbyint(std::ldexp(fraction, mantissaBits + 1));
  int exponent = binaryExponent + kBias - 1;
  if (significand >= 2 * hiddenBit) {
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

// The stored bytes, or nothing for an overflow.
template <int kSize>
std::optional<std::array<unsigned char, kSize>> encode(double value) {
  const std::optional<Fields> fields = toFields(value, kSize == 4 ? 23 : 55);
  if (!fields) return std::nullopt;
  std::array<unsigned char, kSize> bytes{};
  std::uint64_t mantissa = fields->mantissa;
  for (int i = 0; i < kSize - 1; ++i) {
    bytes[i] = static_cast<unsigned char>(mantissa & 0xFF);
    mantissa >>= 8;
  }
  if (fields->negative) bytes[kSize - 2] = static_cast<unsigned char>(bytes[kSize - 2] | 0x80);
  bytes[kSize - 1] = static_cast<unsigned char>(fields->exponent);
  return bytes;
}

double decode(const unsigned char* bytes, int mantissaBits, int size) {
  const int exponent = bytes[size - 1];
  if (exponent == 0) return 0;
  std::uint64_t mantissa = bytes[size - 2] & 0x7F;
  for (int i = size - 3; i >= 0; --i) mantissa = (mantissa << 8) | bytes[i];
  const std::uint64_t significand = (std::uint64_t{1} << mantissaBits) | mantissa;
  double magnitude = std::ldexp(static_cast<double>(significand), exponent - kBias - mantissaBits);
  // The largest doubles would round up to 2^127, which cannot be written back: they keep
  // the double just below it.
  const double beyondRange = std::ldexp(1.0, kMaxExponent - kBias + 1);
  if (magnitude >= beyondRange) magnitude = std::nextafter(beyondRange, 0.0);
  return (bytes[size - 2] & 0x80) != 0 ? -magnitude : magnitude;
}

}  // namespace reference

// --- Comparisons ------------------------------------------------------------------------

// Doubles compared bit for bit (so -0 and 0 differ).
::testing::AssertionResult sameBits(double expected, double actual) {
  if (std::bit_cast<std::uint64_t>(expected) == std::bit_cast<std::uint64_t>(actual))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << std::hexfloat << "expected " << expected << ", got " << actual;
}

template <int kSize>
std::optional<std::array<unsigned char, kSize>> encodedNow(double value) {
  std::array<unsigned char, kSize> bytes;
  bytes.fill(0xA5);
  try {
    if constexpr (kSize == 4)
      encodeSingle(value, bytes.data());
    else
      encodeDouble(value, bytes.data());
  } catch (const Error& error) {
    EXPECT_EQ(error.number(), err::kOverflow);
    for (unsigned char b : bytes) EXPECT_EQ(b, 0xA5) << "an overflow must leave the bytes";
    return std::nullopt;
  }
  return bytes;
}

void expectEncodesAsReference(double value) {
  SCOPED_TRACE(::testing::Message() << std::hexfloat << value);
  EXPECT_EQ(encodedNow<4>(value), reference::encode<4>(value));
  EXPECT_EQ(encodedNow<8>(value), reference::encode<8>(value));
  EXPECT_EQ(fitsSingle(value), reference::encode<4>(value).has_value());
}

void expectDecodesAsReference(const std::array<unsigned char, 8>& bytes) {
  EXPECT_TRUE(sameBits(reference::decode(bytes.data(), 23, 4), decodeSingle(bytes.data())));
  EXPECT_TRUE(sameBits(reference::decode(bytes.data(), 55, 8), decodeDouble(bytes.data())));
}

std::vector<double> edgeValues() {
  using limits = std::numeric_limits<double>;
  const double smallest = std::ldexp(1.0, -128);  // exponent byte 1, mantissa 0
  const double largestSingle = std::ldexp(2.0 - std::ldexp(1.0, -23), 126);
  const double largestDouble = std::ldexp(2.0 - std::ldexp(1.0, -52), 126);
  std::vector<double> values = {
      0.0,
      1.0,
      0.5,
      2.0,
      0.1,
      1.0 / 3,
      365,
      2.675,
      1e-10,
      1e10,
      12345678.9,
      smallest,
      std::nextafter(smallest, 0.0),
      std::nextafter(smallest, 1.0),
      smallest * (1 - std::ldexp(1.0, -25)),  // rounds up to the smallest
      smallest * (1 - std::ldexp(1.0, -24)),  // exactly half below: ties to even
      smallest / 2,
      std::ldexp(1.0, -129),
      std::ldexp(1.5, -130),
      largestSingle,
      largestDouble,
      std::ldexp(1.0, 127),
      std::ldexp(1.0, 126),
      largestSingle + std::ldexp(1.0, 102),  // halfway past the largest single: overflows
      std::nextafter(largestSingle + std::ldexp(1.0, 102), 0.0),
      static_cast<double>(std::numeric_limits<float>::max()),
      1.0 + std::ldexp(1.0, -24),                         // a tie, stays even (down)
      1.0 + std::ldexp(3.0, -24),                         // a tie, goes to even (up)
      1.0 + std::ldexp(1.0, -24) + std::ldexp(1.0, -52),  // just past a tie
      2.0 - std::ldexp(1.0, -25),                         // carries into the exponent
      2.0 - std::ldexp(1.0, -52),
      limits::min(),
      limits::denorm_min(),
      limits::max(),
      limits::infinity(),
      limits::quiet_NaN(),
      limits::epsilon()};
  std::vector<double> withSigns;
  for (double v : values) {
    withSigns.push_back(v);
    withSigns.push_back(-v);
  }
  return withSigns;
}

TEST(MbfAgainstReference, EdgeValuesEncodeAlike) {
  for (double value : edgeValues()) expectEncodesAsReference(value);
}

TEST(MbfAgainstReference, EdgeBytesDecodeAlike) {
  const std::array<unsigned char, 8> cases[] = {
      {0, 0, 0, 0, 0, 0, 0, 0},
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00},
      {0, 0, 0, 0, 0, 0, 0, 1},
      {0, 0, 0x80, 1, 0, 0, 0x80, 1},
      {0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF},
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
      {0x07, 0, 0, 0x81, 0, 0, 0, 0x81},                 // low 3 bits of a double: rounds up
      {0x04, 0, 0, 0x81, 0, 0, 0, 0x81},                 // a tie: stays even
      {0x0C, 0, 0, 0x81, 0, 0, 0, 0x81},                 // a tie: goes to even
      {0xFC, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x81},  // carries into the exponent
  };
  for (const auto& bytes : cases) expectDecodesAsReference(bytes);
}

TEST(MbfAgainstReference, RandomBitPatternsAgree) {
  std::mt19937_64 random(20261225);
  for (int i = 0; i < 100000; ++i) {
    std::uint64_t bits = random();
    std::array<unsigned char, 8> bytes;
    std::memcpy(bytes.data(), &bits, sizeof bits);
    expectDecodesAsReference(bytes);
    // Every double, including the ones far outside the stored range, and the values the
    // stored forms hold (which must round-trip).
    expectEncodesAsReference(std::bit_cast<double>(bits));
    expectEncodesAsReference(reference::decode(bytes.data(), 23, 4));
    expectEncodesAsReference(reference::decode(bytes.data(), 55, 8));
    // Random significands at exponents around the stored range, where the rounding and
    // the limits are decided.
    const double significand =
        std::bit_cast<double>((bits & 0x800FFFFFFFFFFFFFULL) | 0x3FF0000000000000ULL);
    expectEncodesAsReference(std::ldexp(significand, static_cast<int>(bits >> 52) % 280 - 140));
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace kps::mbf

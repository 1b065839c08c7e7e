#include "frame/mbf.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>

#include "platform/error.h"

namespace kps::mbf {
namespace {

using Single = std::array<unsigned char, 4>;
using Double = std::array<unsigned char, 8>;

Single encodedSingle(double value) {
  Single bytes{};
  bytes.fill(0xAA);  // every byte must be written
  encodeSingle(value, bytes.data());
  return bytes;
}

Double encodedDouble(double value) {
  Double bytes{};
  bytes.fill(0xAA);
  encodeDouble(value, bytes.data());
  return bytes;
}

struct SingleCase {
  double value;
  Single bytes;
};

TEST(MbfSingle, KnownValuesEncodeAndDecode) {
  const SingleCase cases[] = {
      {365, {0x00, 0x80, 0x36, 0x89}},  {1, {0x00, 0x00, 0x00, 0x81}},
      {-1, {0x00, 0x00, 0x80, 0x81}},   {0.5, {0x00, 0x00, 0x00, 0x80}},
      {2, {0x00, 0x00, 0x00, 0x82}},    {-2.5, {0x00, 0x00, 0xA0, 0x82}},
      {10, {0x00, 0x00, 0x20, 0x84}},   {100, {0x00, 0x00, 0x48, 0x87}},
      {0.1, {0xCD, 0xCC, 0x4C, 0x7D}},  {0, {0x00, 0x00, 0x00, 0x00}},
      {-0.0, {0x00, 0x00, 0x00, 0x00}},
  };
  for (const SingleCase& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(encodedSingle(c.value), c.bytes);
    EXPECT_EQ(decodeSingle(c.bytes.data()), static_cast<double>(static_cast<float>(c.value)));
  }
}

TEST(MbfSingle, ExponentZeroReadsZeroWhateverTheOtherBytes) {
  const Single cases[] = {
      {0x00, 0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF, 0x00}, {0x00, 0x80, 0x36, 0x00}};
  for (const Single& bytes : cases) EXPECT_EQ(decodeSingle(bytes.data()), 0.0);
  const Double doubleBytes = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  EXPECT_EQ(decodeDouble(doubleBytes.data()), 0.0);
}

TEST(MbfSingle, ExtremesOfTheRange) {
  const Single largest = {0xFF, 0xFF, 0x7F, 0xFF};
  EXPECT_EQ(decodeSingle(largest.data()), std::ldexp(2.0 - std::ldexp(1.0, -23), 126));
  EXPECT_EQ(encodedSingle(std::ldexp(2.0 - std::ldexp(1.0, -23), 126)), largest);
  const Single smallest = {0x00, 0x00, 0x00, 0x01};
  EXPECT_EQ(decodeSingle(smallest.data()), std::ldexp(1.0, -128));
  EXPECT_EQ(encodedSingle(std::ldexp(1.0, -128)), smallest);
}

TEST(MbfSingle, MantissaRoundsToNearestAndMayCarryIntoTheExponent) {
  const SingleCase cases[] = {
      // Just below 1: the mantissa rounds up to 2^23 and the exponent goes up by one.
      {1 - std::ldexp(1.0, -30), {0x00, 0x00, 0x00, 0x81}},
      {-(1 - std::ldexp(1.0, -30)), {0x00, 0x00, 0x80, 0x81}},
      // Exactly halfway cases go to the even mantissa.
      {1 + std::ldexp(1.0, -24), {0x00, 0x00, 0x00, 0x81}},
      {1 + 3 * std::ldexp(1.0, -24), {0x02, 0x00, 0x00, 0x81}},
      // Above halfway rounds up.
      {1 + std::ldexp(1.0, -24) + std::ldexp(1.0, -40), {0x01, 0x00, 0x00, 0x81}},
      // Just below the smallest stored value rounds up into E = 1.
      {std::ldexp(1 - std::ldexp(1.0, -30), -128), {0x00, 0x00, 0x00, 0x01}},
  };
  for (const SingleCase& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(encodedSingle(c.value), c.bytes);
  }
}

TEST(MbfSingle, ValuesTooSmallBecomeAllZeroBytes) {
  const double cases[] = {std::ldexp(1.0, -129), -std::ldexp(1.0, -129), std::ldexp(1.5, -140),
                          std::numeric_limits<double>::denorm_min(), 1e-300};
  for (double value : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(encodedSingle(value), (Single{0, 0, 0, 0}));
    EXPECT_EQ(encodedDouble(value), (Double{0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(fitsSingle(value));
  }
}

TEST(MbfOverflow, TooLargeThrowsErrorSixAndLeavesTheBytesAlone) {
  const double cases[] = {std::ldexp(1.0, 127),
                          -std::ldexp(1.0, 127),
                          std::ldexp(2 - std::ldexp(1.0, -30), 126),  // rounds up past E = 255
                          3e38,
                          1e300,
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()};
  for (double value : cases) {
    SCOPED_TRACE(value);
    EXPECT_FALSE(fitsSingle(value));
    EXPECT_THROW(asSingle(value), Error);
    Single single = {1, 2, 3, 4};
    try {
      encodeSingle(value, single.data());
      ADD_FAILURE() << "no error";
    } catch (const Error& error) {
      EXPECT_EQ(error.number(), err::kOverflow);
    }
    EXPECT_EQ(single, (Single{1, 2, 3, 4}));
  }
  for (double value : {std::ldexp(1.0, 127), 1e300, std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(value);
    Double bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    try {
      encodeDouble(value, bytes.data());
      ADD_FAILURE() << "no error";
    } catch (const Error& error) {
      EXPECT_EQ(error.number(), err::kOverflow);
    }
    EXPECT_EQ(bytes, (Double{1, 2, 3, 4, 5, 6, 7, 8}));
  }
  EXPECT_TRUE(fitsSingle(std::ldexp(2.0 - std::ldexp(1.0, -23), 126)));
  // Around the first value that rounds up past the largest exponent.
  const double firstTooLarge = std::ldexp(2.0 - std::ldexp(1.0, -24), 126);
  for (double value : {firstTooLarge, -firstTooLarge, std::nextafter(firstTooLarge, 0.0),
                       -std::nextafter(firstTooLarge, 0.0)}) {
    SCOPED_TRACE(value);
    Single bytes{};
    bool encodes = true;
    try {
      encodeSingle(value, bytes.data());
    } catch (const Error&) {
      encodes = false;
    }
    EXPECT_EQ(fitsSingle(value), encodes);
    EXPECT_EQ(encodes, std::fabs(value) < firstTooLarge);
  }
}

struct DoubleCase {
  double value;
  Double bytes;
};

TEST(MbfDouble, KnownValuesEncodeAndDecode) {
  const DoubleCase cases[] = {
      {1, {0, 0, 0, 0, 0, 0, 0x00, 0x81}},
      {-1, {0, 0, 0, 0, 0, 0, 0x80, 0x81}},
      {365, {0, 0, 0, 0, 0, 0x80, 0x36, 0x89}},
      {100, {0, 0, 0, 0, 0, 0, 0x48, 0x87}},
      {-2.5, {0, 0, 0, 0, 0, 0, 0xA0, 0x82}},
      // The double nearest 0.1 holds 53 bits: the 3 low mantissa bits stay 0.
      {0.1, {0xD0, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x4C, 0x7D}},
      {0, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const DoubleCase& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(encodedDouble(c.value), c.bytes);
    EXPECT_EQ(decodeDouble(c.bytes.data()), c.value);
  }
}

TEST(MbfDouble, FiftyFiveBitMantissaRoundsToNearestDouble) {
  const DoubleCase cases[] = {
      // 0.1 to 55 bits reads as the double nearest 0.1.
      {0.1, {0xCD, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x4C, 0x7D}},
      // Low bits 100: halfway, to even (down here, up in the next case).
      {1, {0x04, 0, 0, 0, 0, 0, 0, 0x81}},
      {1 + std::ldexp(1.0, -51), {0x0C, 0, 0, 0, 0, 0, 0, 0x81}},
      // Low bits 101 and 011 round to the nearer neighbour.
      {1 + std::ldexp(1.0, -52), {0x05, 0, 0, 0, 0, 0, 0, 0x81}},
      {1, {0x03, 0, 0, 0, 0, 0, 0, 0x81}},
      // All mantissa bits set: rounds up to the next power of two.
      {2, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x81}},
  };
  for (const DoubleCase& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(decodeDouble(c.bytes.data()), c.value);
  }
}

TEST(MbfDouble, TheLargestStoredValuesReadAsNumbersThatCanBeWrittenBack) {
  // All mantissa bits set at the highest exponent would round to 2^127, beyond the form.
  const Double largest = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const double value = decodeDouble(largest.data());
  EXPECT_EQ(value, -std::nextafter(std::ldexp(1.0, 127), 0.0));
  const Double back = encodedDouble(value);
  EXPECT_EQ(decodeDouble(back.data()), value);
}

// Pseudo-random doubles across the whole range a stored number can hold.
std::vector<double> sampleValues() {
  std::mt19937_64 random(20240611);
  std::uniform_int_distribution<int> exponent(-127, 125);
  std::uniform_real_distribution<double> fraction(1.0, 2.0);
  std::vector<double> values;
  for (int i = 0; i < 20000; ++i) {
    const double magnitude = std::ldexp(fraction(random), exponent(random));
    values.push_back((random() & 1) != 0 ? -magnitude : magnitude);
  }
  return values;
}

TEST(MbfRoundTrip, SingleKeepsTwentyFourBits) {
  for (double value : sampleValues()) {
    const Single bytes = encodedSingle(value);
    const double back = decodeSingle(bytes.data());
    ASSERT_LE(std::fabs(back - value), std::ldexp(std::fabs(value), -24)) << value;
    ASSERT_EQ(asSingle(value), back) << value;
    // The same rounding as the host's own single precision, where that has all its bits.
    if (std::fabs(value) >= std::numeric_limits<float>::min()) {
      ASSERT_EQ(back, static_cast<double>(static_cast<float>(value))) << value;
    }
  }
}

TEST(MbfRoundTrip, DoubleIsExact) {
  for (double value : sampleValues()) {
    const Double bytes = encodedDouble(value);
    ASSERT_EQ(decodeDouble(bytes.data()), value) << value;
    ASSERT_EQ(bytes[0] & 0x07, 0) << value;  // a double has no bits for the lowest three
  }
}

}  // namespace
}  // namespace kps::mbf

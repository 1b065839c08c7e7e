#pragma once
// Numbers in record files are kept in the old binary floating-point format: a single is
// 4 bytes and a double 8 bytes, little-endian, with the biased exponent E in the last byte.
// E = 0 stands for the value 0 whatever the other bytes hold; otherwise the value is
//   (-1)^s * (1 + m / 2^k) * 2^(E - 129)
// where s is bit 7 of the byte below the exponent and m is the k lower bits (k = 23 for a
// single, 55 for a double), high bits in that byte, low bits in byte 0.
//
// In memory every number is a native double. The conversions move bits (no floating-point
// arithmetic), so they are exact and cost a few instructions.
//  - decodeSingle is exact.
//  - decodeDouble rounds the 56-bit significand to the 53 bits a double holds (nearest,
//    ties to even): the 3 lowest mantissa bits cannot be kept. The largest values, which
//    would round up to 2^127 where the stored form ends, decode to the double just below
//    it, so that every value read can be written back.
//  - encodeSingle/encodeDouble round the mantissa to nearest (ties to even, as the host's
//    own conversions do), so encodeSingle(x) holds exactly the value of float(x) wherever
//    both ranges allow. Rounding may carry into the exponent. A value too small for E >= 1
//    after rounding is stored as 0 (all bytes zero, also for -0). A value too large for
//    E = 255, or an infinity or NaN, throws Error(err::kOverflow) and leaves `bytes` as
//    they were. encodeDouble is exact for every double in range.

#include <bit>
#include <cstdint>

namespace kps::mbf {

inline constexpr int kSingleSize = 4;
inline constexpr int kDoubleSize = 8;

void encodeSingle(double value, unsigned char* bytes);
void encodeDouble(double value, unsigned char* bytes);

// True when encodeSingle(value, ...) would succeed (it does not overflow): a magnitude
// below (2 - 2^-24) * 2^126, the first value that rounds up to 2^127 (a tie, rounded to
// the even mantissa); never an infinity or NaN. Inline: jobs check every cost they store.
inline bool fitsSingle(double value) {
  constexpr double kFirstTooLarge = 0x1.ffffffp126;
  return value < kFirstTooLarge && value > -kFirstTooLarge;
}
// The value a single field holds once `value` is stored in it (encodeSingle, then
// decodeSingle); Error(err::kOverflow) as from encodeSingle.
double asSingle(double value);

// The decoders are inline, as scans decode millions of fields. They work on the bits of
// the host's double (1 sign bit, 11 exponent bits biased by 1023, 52 fraction bits): both
// forms have a hidden leading 1, so only the exponent's bias changes and the fraction is
// widened, or rounded when it shrinks.
namespace detail {

inline constexpr int kBias = 129;
inline constexpr int kHostBias = 1023;
inline constexpr int kHostFractionBits = 52;
inline constexpr unsigned char kSignBit = 0x80;

// Shifts `fraction` right by `drop` bits, rounding to nearest with ties to even.
inline std::uint64_t roundedShift(std::uint64_t fraction, int drop) {
  const std::uint64_t kept = fraction >> drop;
  const std::uint64_t rest = fraction & ((std::uint64_t{1} << drop) - 1);
  const std::uint64_t half = std::uint64_t{1} << (drop - 1);
  return rest > half || (rest == half && (kept & 1) != 0) ? kept + 1 : kept;
}

// Every stored exponent lies well inside the host's range, so the value is always a
// normal double.
template <int kSize, int kMantissaBits>
double decode(const unsigned char* bytes) {
  int exponent = bytes[kSize - 1];
  if (exponent == 0) return 0;
  std::uint64_t mantissa = bytes[kSize - 2] & 0x7F;
  for (int i = kSize - 3; i >= 0; --i) mantissa = (mantissa << 8) | bytes[i];
  if constexpr (kMantissaBits > kHostFractionBits) {
    mantissa = roundedShift(mantissa, kMantissaBits - kHostFractionBits);
    if (mantissa >> kHostFractionBits != 0) {  // rounding carried into the exponent
      if (exponent == 255) {
        // The largest doubles would round up to 2^127, which the stored form cannot hold,
        // so a value read could not be written back: they keep the double just below it.
        mantissa = (std::uint64_t{1} << kHostFractionBits) - 1;
      } else {
        mantissa = 0;
        ++exponent;
      }
    }
  } else {
    mantissa <<= kHostFractionBits - kMantissaBits;
  }
  const std::uint64_t sign = (bytes[kSize - 2] & kSignBit) != 0 ? std::uint64_t{1} << 63 : 0;
  const auto hostExponent = static_cast<std::uint64_t>(exponent - kBias + kHostBias);
  return std::bit_cast<double>(sign | (hostExponent << kHostFractionBits) | mantissa);
}

}  // namespace detail

// A single as one 32-bit word (the exponent its top byte, the sign bit 23), moved into a
// double's bits without a branch: E = 0 clears them all.
inline double decodeSingle(const unsigned char* bytes) {
  using detail::kBias, detail::kHostBias, detail::kHostFractionBits;
  const std::uint32_t word = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                             std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24;
  const std::uint32_t exponent = word >> 24;
  const std::uint64_t sign = std::uint64_t{word & 0x800000u} << 40;
  const std::uint64_t mantissa = std::uint64_t{word & 0x7FFFFFu} << (kHostFractionBits - 23);
  const std::uint64_t hostExponent = std::uint64_t{exponent} - kBias + kHostBias;
  const std::uint64_t bits = sign | (hostExponent << kHostFractionBits) | mantissa;
  return std::bit_cast<double>(exponent == 0 ? 0 : bits);
}

inline double decodeDouble(const unsigned char* bytes) {
  return detail::decode<kDoubleSize, 55>(bytes);
}

}  // namespace kps::mbf

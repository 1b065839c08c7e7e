#pragma once
// Numbers in record files are kept in the old binary floating-point format: a single is
// 4 bytes and a double 8 bytes, little-endian, with the biased exponent E in the last byte.
// E = 0 stands for the value 0 whatever the other bytes hold; otherwise the value is
//   (-1)^s * (1 + m / 2^k) * 2^(E - 129)
// where s is bit 7 of the byte below the exponent and m is the k lower bits (k = 23 for a
// single, 55 for a double), high bits in that byte, low bits in byte 0.
//
// In memory every number is a native double.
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

namespace kps::mbf {

inline constexpr int kSingleSize = 4;
inline constexpr int kDoubleSize = 8;

double decodeSingle(const unsigned char* bytes);
double decodeDouble(const unsigned char* bytes);

void encodeSingle(double value, unsigned char* bytes);
void encodeDouble(double value, unsigned char* bytes);

// True when encodeSingle(value, ...) would succeed (it does not overflow).
bool fitsSingle(double value);

}  // namespace kps::mbf

// MBF numbers as record files hold them: any 4 or 8 bytes decode to a finite value, which
// encodes again and decodes to the same value.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "frame/mbf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 4) {
    unsigned char bytes[4];
    std::memcpy(bytes, data, 4);
    const double value = kps::mbf::decodeSingle(bytes);
    if (!std::isfinite(value)) std::abort();
    if (!kps::mbf::fitsSingle(value)) std::abort();
    unsigned char again[4];
    kps::mbf::encodeSingle(value, again);
    if (kps::mbf::decodeSingle(again) != value) std::abort();
  }
  if (size >= 8) {
    unsigned char bytes[8];
    std::memcpy(bytes, data, 8);
    const double value = kps::mbf::decodeDouble(bytes);
    if (!std::isfinite(value)) std::abort();
    unsigned char again[8];
    kps::mbf::encodeDouble(value, again);
    if (kps::mbf::decodeDouble(again) != value) std::abort();
    // A double read as a single's range: encodeSingle refuses exactly what fitsSingle does.
    unsigned char single[4];
    bool fits = kps::mbf::fitsSingle(value);
    bool encoded = true;
    try {
      kps::mbf::encodeSingle(value, single);
    } catch (...) {
      encoded = false;
    }
    if (fits != encoded) std::abort();
  }
  return 0;
}

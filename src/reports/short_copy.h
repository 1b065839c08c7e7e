#pragma once
// A copy of a few bytes whose number is known only at run time (a field, a record's
// span), made in moves of one fixed size, the last one overlapping the one before, instead
// of a call to the library's copy: loops that copy a field of each of a million records
// spend most of such a call in choosing how to copy.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kps {

namespace short_copy_detail {

template <size_t N>
[[gnu::always_inline]] inline void move(char* out, const char* in) {
  char bytes[N];
  std::memcpy(bytes, in, N);
  std::memcpy(out, bytes, N);
}

}  // namespace short_copy_detail

// Copies in[0..n-1] to out[0..n-1]; the two do not overlap.
[[gnu::always_inline]] inline void copyShort(char* out, const char* in, size_t n) {
  using short_copy_detail::move;
  if (n >= 16) {
    for (size_t done = 0; done + 16 < n; done += 16) move<16>(out + done, in + done);
    return move<16>(out + n - 16, in + n - 16);
  }
  if (n >= 8) {
    move<8>(out, in);
    return move<8>(out + n - 8, in + n - 8);
  }
  if (n >= 4) {
    move<4>(out, in);
    return move<4>(out + n - 4, in + n - 4);
  }
  if (n >= 2) {
    move<2>(out, in);
    return move<2>(out + n - 2, in + n - 2);
  }
  if (n == 1) *out = *in;
}

}  // namespace kps

#pragma once
// Objects of the C libraries data out uses (cairo, pango, libarchive, libcurl) owned by
// a std::unique_ptr that frees them with the library's own call.

#include <memory>

namespace kps {

template <typename T, void (*Free)(T*)>
struct FreedBy {
  void operator()(T* p) const { Free(p); }
};

template <typename T, void (*Free)(T*)>
using CHandle = std::unique_ptr<T, FreedBy<T, Free>>;

}  // namespace kps

#pragma once
// Bytes of the process's own memory marked as not to be read: a sanitized build stops a
// read of them at once; any other build does nothing (the calls cost nothing there).

#include <sanitizer/asan_interface.h>

#include <cstddef>

namespace kps {

inline void markNotToBeRead(const void* bytes, size_t count) {
  ASAN_POISON_MEMORY_REGION(bytes, count);
}

inline void markReadable(const void* bytes, size_t count) {
  ASAN_UNPOISON_MEMORY_REGION(bytes, count);
}

}  // namespace kps

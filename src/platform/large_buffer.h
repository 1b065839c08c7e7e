#pragma once
// A large block of memory (a data file held whole), taken from the host with its pages
// in place at once: filling it then costs no page fault for every few kilobytes. The
// bytes start as zero bytes.

#include <cstddef>

namespace kps {

class LargeBuffer {
 public:
  LargeBuffer() = default;
  // Throws std::bad_alloc when the host has no room.
  explicit LargeBuffer(size_t size);
  ~LargeBuffer();
  LargeBuffer(LargeBuffer&& other) noexcept;
  LargeBuffer& operator=(LargeBuffer&& other) noexcept;
  LargeBuffer(const LargeBuffer&) = delete;
  LargeBuffer& operator=(const LargeBuffer&) = delete;

  char* data() const { return data_; }
  size_t size() const { return size_; }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  void release();

  char* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace kps

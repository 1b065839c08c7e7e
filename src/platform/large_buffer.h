#pragma once
// A large block of memory (a data file held whole, a table of sort keys), taken from the
// host with its pages in place ahead of its use: filling it then costs no page fault for
// every few kilobytes. The host puts a large block's pages in place on a thread of its
// own while the program goes on (here that costs about 0.5 ms a megabyte, which the
// program would otherwise wait for before its first byte); the program may write the
// block at once, a page not yet in place is put there when it is first touched. The bytes
// start as zero bytes.

#include <cstddef>
#include <thread>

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
  std::thread placing_;  // putting the pages in place; joined before they are given back
};

}  // namespace kps

#include "platform/large_buffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

namespace kps {
namespace {

// Below this the pages are put in place before the constructor returns: a thread costs
// more than they do.
constexpr size_t kPlacedAside = 4u << 20;

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// Pages put in place by one request: the host's memory map is held while a request runs,
// so that the program's own changes to it (a heap that grows) wait at most for one.
constexpr size_t kPlacedTogether = 2u << 20;

// Faults the pages in as if written, without touching their bytes, so that it runs beside
// the program's own writes to the block. A host without the request leaves the pages to
// the program's first touch.
void placePages(char* data, size_t size) {
  for (size_t at = 0; at < size; at += kPlacedTogether) {
    if (::madvise(data + at, std::min(kPlacedTogether, size - at), MADV_POPULATE_WRITE) != 0)
      return;
  }
}

}  // namespace

LargeBuffer::LargeBuffer(size_t size) : size_(size) {
  if (size == 0) return;
  const bool aside = size >= kPlacedAside;
  void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | (aside ? 0 : MAP_POPULATE), -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  data_ = static_cast<char*>(memory);
  if (!aside) return;
  try {
    placing_ = std::thread(placePages, data_, size_);
  } catch (const std::system_error&) {
    // No thread to be had: the pages come in as the block is written.
  }
}

LargeBuffer::~LargeBuffer() {
  release();
}

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      placing_(std::move(other.placing_)) {}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    placing_ = std::move(other.placing_);
  }
  return *this;
}

void LargeBuffer::release() {
  if (placing_.joinable()) placing_.join();
  if (data_ != nullptr) ::munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace kps

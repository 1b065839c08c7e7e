/*
 * Keeps a file's bytes behind one pointer and size, whether they are pages mapped from a host
 * descriptor or a buffer the object owns. A nonzero mappedSize_ marks the mapped case, and
 * release() unmaps only then. Moves zero the source's fields, so the pages are unmapped once.
 */
#include "platform/file_mapping.h"

#include <sys/mman.h>

#include <new>
#include <utility>

#include "platform/disk.h"

namespace kps {

// Members initialize in declaration order, so data_ and size_ are read from the parameter before
// copy_ takes it over. A size of 10 over a 6-byte copy becomes 6.
FileMapping::FileMapping(LargeBuffer copy, size_t size)
    : data_(copy.data()), size_(size <= copy.size() ? size : copy.size()), copy_(std::move(copy)) {}

FileMapping FileMapping::ofHostFile(int fd, size_t length) {
  FileMapping mapping;
  if (length == 0) return mapping;
  // The mapping stays valid after fd is closed.
  void* memory = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  mapping.data_ = static_cast<const char*>(memory);
  mapping.size_ = length;
  mapping.mappedSize_ = length;
  return mapping;
}

FileMapping::~FileMapping() {
  release();
}

FileMapping::FileMapping(FileMapping&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mappedSize_(std::exchange(other.mappedSize_, 0)),
      copy_(std::move(other.copy_)) {}

FileMapping& FileMapping::operator=(FileMapping&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mappedSize_ = std::exchange(other.mappedSize_, 0);
    copy_ = std::move(other.copy_);
  }
  return *this;
}

void FileMapping::release() {
  if (mappedSize_ != 0) ::munmap(const_cast<char*>(data_), mappedSize_);
  data_ = nullptr;
  size_ = 0;
  mappedSize_ = 0;
  copy_ = LargeBuffer();
}

// A disk without mappings reads the bytes into memory of its own.
FileMapping DiskFile::mapWhole(uint64_t length) {
  if (length == 0) return {};
  LargeBuffer copy(static_cast<size_t>(length));
  const size_t got = readAt(0, copy.data(), copy.size());
  return FileMapping(std::move(copy), got);
}

}  // namespace kps

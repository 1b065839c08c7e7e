#pragma once
// A whole file's bytes in memory, read-only: on the host the file mapped in place (no copy,
// its pages taken from the host's file cache at once), elsewhere (a test disk, a wrapper
// that injects faults) a copy read through the file's own readAt().

#include <cstddef>

#include "platform/large_buffer.h"

namespace kps {

class FileMapping {
 public:
  FileMapping() = default;
  // The first `size` bytes of `copy` (a read that stopped short keeps only what it read).
  FileMapping(LargeBuffer copy, size_t size);
  ~FileMapping();
  FileMapping(FileMapping&& other) noexcept;
  FileMapping& operator=(FileMapping&& other) noexcept;
  FileMapping(const FileMapping&) = delete;
  FileMapping& operator=(const FileMapping&) = delete;

  // The first `length` bytes of the open host file `fd` mapped read-only; an empty mapping
  // for length 0 (nothing can be mapped then). Throws std::bad_alloc when the host cannot
  // map them.
  static FileMapping ofHostFile(int fd, size_t length);

  const char* data() const { return data_; }
  size_t size() const { return size_; }
  // True once a look at the mapped bytes found a page the file no longer holds (another
  // program shortened the file meanwhile): that page then reads as zero bytes instead of
  // ending the process with SIGBUS, and the reader must not trust what it read.
  bool cut() const;

 private:
  void release();

  const char* data_ = nullptr;
  size_t size_ = 0;
  size_t mappedSize_ = 0;  // bytes mapped from a host file (0: the copy holds them)
  int guard_ = -1;         // its place among the guarded mappings (-1: none)
  LargeBuffer copy_;
};

}  // namespace kps

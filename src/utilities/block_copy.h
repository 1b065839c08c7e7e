#pragma once
// Whole-file copies in blocks below 20,480 bytes, so that a copy needs little memory
// whatever the file's size, and the maintenance utilities' two copies built on it: a
// store's data file onto another store's, and a data file onto a backup diskette.

#include <cstdint>
#include <source_location>
#include <string>

#include "platform/disk.h"

namespace kps {

inline constexpr uint64_t kBlockLimit = 20480;

// A file of `length` bytes goes as `blocks` blocks of `blockSize` bytes (the smallest
// number of equal blocks that are each below kBlockLimit), then `remainder` single bytes.
struct BlockPlan {
  uint64_t blockSize = 0;
  uint64_t blocks = 0;
  uint64_t remainder = 0;
};
BlockPlan planBlocks(uint64_t length);

// Copies the first `length` bytes of `source` to the start of `target` as planBlocks()
// says. A source shorter than `length` is error 62 (input past end).
void copyInBlocks(DiskFile& source, DiskFile& target, uint64_t length,
                  std::source_location where = std::source_location::current());

// Replaces `target` by an exact copy of `source` through a temporary file and a rename,
// so that a failed copy leaves the old target whole. A missing source is error 53 and
// leaves the target as it was. Copying a file onto itself leaves it as it was.
void copyDataFile(Disk& disk, const std::string& source, const std::string& target,
                  std::source_location where = std::source_location::current());

// Writes `target` (created, or emptied when it exists) as a copy of the existing file
// `source`. A failure leaves what was written so far: the caller removes a partial copy.
void backUpFile(Disk& disk, const std::string& source, const std::string& target,
                std::source_location where = std::source_location::current());

}  // namespace kps

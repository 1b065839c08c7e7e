/*
 * Copies a file by splitting its length into equal blocks and moving the leftover bytes singly.
 * Both whole-file copies measure the opened source and share that loop; one writes through
 * replaceFile, the other straight into the truncated target.
 */
#include "utilities/block_copy.h"

#include <vector>

#include "frame/located.h"
#include "frame/text_file.h"
#include "platform/error.h"

namespace kps {
namespace {

void readExactly(DiskFile& source, uint64_t offset, char* out, size_t count) {
  if (source.readAt(offset, out, count) != count)
    throw Error(err::kInputPastEnd, "the source file ended early while it was being copied");
}

}  // namespace

BlockPlan planBlocks(uint64_t length) {
  BlockPlan plan;
  // Adding 1 keeps blocks strictly under the limit: 20480 bytes give 2 blocks of 10240, and 50000
  // give 3 of 16666 with remainder 2.
  plan.blocks = length / kBlockLimit + 1;
  plan.blockSize = length / plan.blocks;
  plan.remainder = length - plan.blocks * plan.blockSize;
  if (plan.blockSize == 0) plan.blocks = 0;  // an empty file: nothing to copy
  return plan;
}

void copyInBlocks(DiskFile& source, DiskFile& target, uint64_t length, std::source_location where) {
  atLocation(where, [&] {
    BlockPlan plan = planBlocks(length);
    std::vector<char> block(static_cast<size_t>(plan.blockSize));
    uint64_t offset = 0;
    for (uint64_t n = 0; n < plan.blocks; ++n, offset += plan.blockSize) {
      readExactly(source, offset, block.data(), block.size());
      target.writeAt(offset, block.data(), block.size());
    }
    // The offset already stands just past the last block, and fewer single bytes remain than there
    // were blocks.
    for (uint64_t n = 0; n < plan.remainder; ++n, ++offset) {
      char byte = 0;
      readExactly(source, offset, &byte, 1);
      target.writeAt(offset, &byte, 1);
    }
  });
}

void copyDataFile(Disk& disk, const std::string& source, const std::string& target,
                  std::source_location where) {
  atLocation(where, [&] {
    auto from = disk.open(source, OpenMode::kReadOnly);
    uint64_t length = from->size();
    replaceFile(
        disk, target, [&](DiskFile& to) { copyInBlocks(*from, to, length, where); }, where);
  });
}

void backUpFile(Disk& disk, const std::string& source, const std::string& target,
                std::source_location where) {
  atLocation(where, [&] {
    auto from = disk.open(source, OpenMode::kReadOnly);
    // Opened after the source, so that a source that fails to open leaves the target neither
    // created nor emptied.
    auto to = disk.open(target, OpenMode::kTruncate);
    copyInBlocks(*from, *to, from->size(), where);
  });
}

}  // namespace kps

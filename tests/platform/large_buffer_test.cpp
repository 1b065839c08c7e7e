#include "platform/large_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace kps {
namespace {

// A block is used the moment it is made, while its pages may still be coming in: it must
// read as zero bytes, keep what is written, and survive being moved and given back early.
TEST(LargeBufferTest, ABlockIsZeroAndWritableAtOnceWhateverItsSize) {
  for (size_t size : {size_t{1}, size_t{4096}, size_t{3u << 20}, size_t{9u << 20} + 17}) {
    LargeBuffer block(size);
    ASSERT_EQ(block.size(), size);
    EXPECT_EQ(block.data()[0], 0);
    EXPECT_EQ(block.data()[size - 1], 0);
    std::memset(block.data(), 'x', size);
    LargeBuffer moved(std::move(block));
    EXPECT_FALSE(block);
    EXPECT_EQ(moved.data()[size / 2], 'x');
    EXPECT_EQ(moved.data()[size - 1], 'x');
  }
}

TEST(LargeBufferTest, BlocksReplacedAndGivenBackBeforeTheirPagesAreIn) {
  std::vector<LargeBuffer> blocks;
  for (int i = 0; i < 4; ++i) blocks.emplace_back(size_t{16u << 20});
  blocks[1] = LargeBuffer(size_t{8u << 20});
  blocks[1].data()[(8u << 20) - 1] = 'y';
  EXPECT_EQ(blocks[1].data()[(8u << 20) - 1], 'y');
  blocks.clear();
  LargeBuffer empty(0);
  EXPECT_FALSE(empty);
}

}  // namespace
}  // namespace kps

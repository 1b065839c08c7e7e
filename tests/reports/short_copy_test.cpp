#include "reports/short_copy.h"

#include <gtest/gtest.h>

#include <string>

#include "reports/record_span_copy.h"

namespace kps {
namespace {

// Every length from none to several moves: the bytes copied are the source's, and not a
// byte before or after the destination is written.
TEST(ShortCopy, CopiesExactlyTheBytesAskedFor) {
  std::string source(80, '\0');
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>('A' + i % 50);
  for (size_t n = 0; n <= 70; ++n) {
    std::string room(n + 16, '.');
    copyShort(room.data() + 8, source.data() + 3, n);
    EXPECT_EQ(room, std::string(8, '.') + source.substr(3, n) + std::string(8, '.')) << n;
  }
}

// A span of each width copied from records of a block, the block's last record included:
// each record's span, and nothing of the next record's.
TEST(ShortCopy, ARecordSpanCopyHoldsEachRecordsSpan) {
  constexpr size_t kRecordLength = 40;
  constexpr uint64_t kRecords = 5;
  std::string records(kRecords * kRecordLength, '\0');
  for (size_t i = 0; i < records.size(); ++i) records[i] = static_cast<char>(i % 251);
  for (const ByteSpan span : {ByteSpan{0, 1}, ByteSpan{3, 6}, ByteSpan{0, 13}, ByteSpan{22, 40},
                              ByteSpan{1, 29}, ByteSpan{0, 40}}) {
    RecordSpanCopy copy("KEYS.DAT", kRecordLength, kRecords, span);
    copy.copyFrom(1, 2, records.data());
    copy.copyFrom(3, 3, records.data() + 2 * kRecordLength);
    for (uint64_t r = 1; r <= kRecords; ++r)
      EXPECT_EQ(std::string(copy.of(r), span.size()),
                records.substr((r - 1) * kRecordLength + span.begin, span.size()))
          << span.begin << "-" << span.end << " record " << r;
  }
}

}  // namespace
}  // namespace kps

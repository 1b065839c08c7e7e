/*
 * Checks RecordFile, which reads and writes fixed-length records numbered from 1, and Record,
 * whose fields are read and set by byte offset. The file tests put bytes on an in-memory disk,
 * work on them through a RecordFile and compare the answers or the bytes left on the disk. Where
 * disk calls matter, a FaultDisk goes between the two to count reads, log writes or fail one.
 * Deferred writes stay with the RecordFile until a flush or its end, so those tests depend on when
 * they look at the disk.
 */
#include <gtest/gtest.h>

#include <optional>

#include "frame/record_file.h"
#include "platform/error.h"
#include "support/fakes.h"
#include "support/memory_disk.h"

namespace kps {
namespace {

// Record files need no host: they read and write through any disk.
class RecordFileTest : public ::testing::Test {
 protected:
  test::MemoryDisk disk;
};

TEST_F(RecordFileTest, CountsRecordsFromTheFileLength) {
  disk.put("F", std::string(250, 'a'));
  RecordFile file(disk, "F", 100);
  EXPECT_EQ(file.recordCount(), 2u);  // a trailing fragment is not a record
  EXPECT_EQ(file.byteLength(), 250u);
}

TEST_F(RecordFileTest, ReadingPastTheEndGivesZeroBytesAndWritingExtends) {
  RecordFile file(disk, "NEW.DAT", 10);
  EXPECT_EQ(file.recordCount(), 0u);
  EXPECT_EQ(file.read(5).bytes(), std::string(10, '\0'));
  // Record n starts at byte (n - 1) * 10, so record 3 takes bytes 20 to 29. The file grows to 30
  // bytes, and records 1 and 2 now count although nobody wrote them.
  file.write(3, Record(std::string(10, 'c')));
  EXPECT_EQ(file.recordCount(), 3u);
  EXPECT_EQ(file.read(3).bytes(), std::string(10, 'c'));
  EXPECT_EQ(disk.contents("NEW.DAT").substr(20), std::string(10, 'c'));
}

TEST_F(RecordFileTest, ReadsSeeEarlierWritesWhateverTheBufferHolds) {
  disk.put("F", std::string(1000, 'a'));
  RecordFile file(disk, "F", 10);
  EXPECT_EQ(file.read(1).bytes(), std::string(10, 'a'));  // fills the buffer
  file.write(2, Record(std::string(10, 'b')));            // inside the buffer
  file.write(101, Record(std::string(10, 'c')));          // just past the file's old end
  file.writePart(1, 5, "XY");
  EXPECT_EQ(file.read(2).bytes(), std::string(10, 'b'));
  EXPECT_EQ(file.read(101).bytes(), std::string(10, 'c'));
  EXPECT_EQ(file.read(1).bytes(), "aaaaaXYaaa");
  EXPECT_EQ(file.readPart(1, 4, 3), "aXY");
}

TEST_F(RecordFileTest, ASequentialScanReadsTheDiskInBlocks) {
  disk.put("BIG", std::string(200 * 5000, 'z'));
  test::FaultDisk logged(disk);
  RecordFile file(logged, "BIG", 200);
  for (uint64_t n = 1; n <= 5000; ++n) ASSERT_EQ(file.read(n).bytes(), std::string(200, 'z'));
  EXPECT_EQ(file.recordReads(), 5000u);
  EXPECT_LE(logged.readCalls, 8u);  // 1,000,000 bytes in blocks, not 5,000 reads
}

TEST_F(RecordFileTest, AScanBackwardsReadsTheDiskInBlocksToo) {
  std::string bytes;
  // Neighbouring records get different letters, so an answer from the wrong place in the block
  // shows up; a file of one letter would hide it.
  for (int n = 0; n < 5000; ++n) bytes += std::string(200, static_cast<char>('a' + n % 26));
  disk.put("BIG", bytes);
  test::FaultDisk logged(disk);
  RecordFile file(logged, "BIG", 200);
  for (uint64_t n = 5000; n >= 1; --n)
    ASSERT_EQ(file.view(n).bytes(), bytes.substr((n - 1) * 200, 200)) << n;
  EXPECT_LE(logged.readCalls, 12u);
}

TEST_F(RecordFileTest, AFileLoadedWholeAnswersEveryReadFromTheBlock) {
  std::string bytes;
  for (int n = 0; n < 450; ++n) bytes += std::string(430, static_cast<char>('a' + n % 26));
  disk.put("KPDFIN", bytes);
  test::FaultDisk logged(disk);
  RecordFile file(logged, "KPDFIN", 430);
  file.loadWhole();
  for (uint64_t n : {225, 112, 337, 1, 450, 300, 2, 449})
    ASSERT_EQ(file.view(n).bytes(), bytes.substr((n - 1) * 430, 430)) << n;
  EXPECT_EQ(file.view(451).bytes(), std::string(430, '\0'));
  // The one call is loadWhole's own: the jumps between records and the look past record 450 add
  // none.
  EXPECT_EQ(logged.readCalls, 1u);
}

TEST_F(RecordFileTest, AViewLiesInTheBlockAndReadsZerosPastTheEnd) {
  disk.put("F", "0123456789abcdefghijklmno");
  RecordFile file(disk, "F", 10);
  RecordView first = file.view(1);
  EXPECT_EQ(first.text(2, 3), "234");
  const char* inBlock = first.bytes().data();
  EXPECT_EQ(file.view(2).bytes().data(), inBlock + 10);  // no copy
  EXPECT_EQ(file.view(3).bytes(), std::string("klmno") + std::string(5, '\0'));
  EXPECT_EQ(file.view(9).bytes(), std::string(10, '\0'));
  EXPECT_EQ(file.recordReads(), 4u);
}

// A look ahead answers only from the block: nothing before the first read, past the
// block's end or after a jump elsewhere, and it never reads the disk.
TEST_F(RecordFileTest, AViewIfHeldAnswersFromTheBlockOnlyAndNeverReads) {
  std::string bytes;
  for (int n = 0; n < 5000; ++n) bytes += std::string(200, static_cast<char>('a' + n % 26));
  disk.put("BIG", bytes);
  test::FaultDisk logged(disk);
  RecordFile file(logged, "BIG", 200);
  EXPECT_FALSE(file.viewIfHeld(1).has_value());
  file.deferWrites();
  file.view(1);
  file.writePart(2, 0, "KEPT");
  std::optional<RecordView> second = file.viewIfHeld(2);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->text(0, 6), "KEPTbb");  // the kept write, in place
  EXPECT_EQ(second->bytes().data(), file.view(1).bytes().data() + 200);
  EXPECT_FALSE(file.viewIfHeld(0).has_value());
  EXPECT_FALSE(file.viewIfHeld(4000).has_value());
  // Record 4000 starts at byte 799,800, so the block moves there and record 1 is no longer held.
  file.view(4000);
  EXPECT_FALSE(file.viewIfHeld(1).has_value());
  uint64_t reads = logged.readCalls;
  for (uint64_t n = 1; n <= 5001; ++n) file.viewIfHeld(n);
  EXPECT_EQ(logged.readCalls, reads);
  EXPECT_EQ(file.recordReads(), 3u);  // a look is no record read
}

// A deferring file against the same writes done straight to the disk: record by record
// the same bytes, and far fewer calls.
TEST_F(RecordFileTest, DeferredWritesLandAsStraightOnesDoInFewCalls) {
  std::string start;
  for (int i = 0; i < 3000; ++i) start += static_cast<char>('a' + i % 26);
  auto exercise = [&](RecordFile& file) {
    // The file starts with 300 records: from 301 on, the read gives zero bytes and the write
    // extends the file.
    for (uint64_t n = 1; n <= 3000 / 10 + 2000; n += 3) {  // over two blocks and past the end
      Record record = file.read(n);
      record.setText(0, 2, "W" + std::to_string(n % 10));
      file.write(n, record);
    }
    file.writePart(7, 4, "PQ");
    file.write(9000, Record(std::string(10, 'z')));  // far past the end: a gap of zeros
    // Both ways of reading must see the kept writes: record 7 is by now W7klPQopqr, so the part is
    // lPQo.
    EXPECT_EQ(file.readPart(7, 3, 4), file.read(7).bytes().substr(3, 4));
  };
  disk.put("STRAIGHT", start);
  disk.put("DEFERRED", start);
  RecordFile straight(disk, "STRAIGHT", 10);
  exercise(straight);
  test::FaultDisk logged(disk);
  {
    RecordFile deferred(logged, "DEFERRED", 10);
    deferred.deferWrites();
    exercise(deferred);
    EXPECT_EQ(deferred.recordCount(), 9000u);
    deferred.flush();
  }
  EXPECT_EQ(disk.contents("DEFERRED"), disk.contents("STRAIGHT"));
  // The loop writes 767 records and two more writes follow; the deferring file brings all 769 to
  // the disk in at most four calls.
  EXPECT_LE(logged.writeSizes("DEFERRED").size(), 4u);
}

TEST_F(RecordFileTest, ADeferredWriteFailureReachesTheFlushWithItsLocation) {
  test::FaultDisk logged(disk);
  RecordFile file(logged, "F", 10);
  file.deferWrites();
  file.write(1, Record(std::string(10, 'a')));
  file.write(2, Record(std::string(10, 'b')));
  EXPECT_TRUE(logged.writeSizes("F").empty());  // nothing on the disk yet
  logged.failWrite(1, err::kDiskFull);
  // The error must carry the line of the flush call, two lines below this one. Keep that distance:
  // a line put between them makes the expected number wrong.
  unsigned line = __LINE__ + 2;
  try {
    file.flush();
    FAIL() << "the kept writes failed silently";
  } catch (const Error& error) {
    EXPECT_EQ(error.number(), err::kDiskFull);
    EXPECT_EQ(error.location(), line);
  }
  file.flush();  // nothing is kept after a failure: the error has been reported once
  // Records 1 and 2 lie side by side and go out in one call, so the single entry is the failed
  // attempt; a retry by the second flush would add another.
  EXPECT_EQ(logged.writeSizes("F").size(), 1u);
}

TEST_F(RecordFileTest, KeptWritesAreWrittenWhenAnErrorLeavesWithoutAFlush) {
  {
    // The inner scope ends with record 2 still kept, so the destructor has to write it. Record 1
    // was never written and becomes a gap of zeros.
    RecordFile file(disk, "F", 10);
    file.deferWrites();
    file.write(2, Record(std::string(10, 'b')));
  }
  EXPECT_EQ(disk.contents("F"), std::string(10, '\0') + std::string(10, 'b'));
}

// The plain constructor takes a missing name as an empty file, as with NEW.DAT above; openExisting
// throws instead.
TEST_F(RecordFileTest, OpenExistingReportsAMissingFile) {
  try {
    RecordFile::openExisting(disk, "MISSING", 10);
    FAIL();
  } catch (const Error& error) {
    EXPECT_EQ(error.number(), err::kFileNotFound);
    EXPECT_GT(error.location(), 0u);  // the caller's line
  }
}

TEST(RecordFields, TextIntegerAndNumbersLeaveOtherBytesAlone) {
  // The fill byte shows any spill: the four fields take bytes 0 to 13, and 14 to 19 must still
  // hold 0x5A at the end.
  Record r(std::string(20, '\x5a'));
  r.setText(0, 4, "abcdef");
  r.setText(4, 4, "x");
  r.setInteger(8, -2);
  r.setSingle(10, 365);
  EXPECT_EQ(r.text(0, 4), "abcd");
  EXPECT_EQ(r.text(4, 4), "x   ");
  EXPECT_EQ(r.integer(8), -2);
  EXPECT_EQ(r.bytes().substr(8, 2), "\xfe\xff");
  // The length 4 is needed because the literal begins with a zero byte and would otherwise give an
  // empty string. These are not the IEEE bytes, which for 365 are 00 80 B6 43.
  EXPECT_EQ(r.bytes().substr(10, 4), std::string("\x00\x80\x36\x89", 4));
  EXPECT_EQ(r.single(10), 365);
  EXPECT_EQ(r.bytes().substr(14), std::string(6, '\x5a'));
  EXPECT_EQ(trimRight("ab  "), "ab");
}

TEST(RecordFields, TrimSpacesDropsOnlyTheSpacesAroundTheText) {
  EXPECT_EQ(trimSpaces("  a b  "), "a b");
  EXPECT_EQ(trimSpaces("ab"), "ab");
  EXPECT_EQ(trimSpaces("   "), "");
  EXPECT_EQ(trimSpaces(""), "");
}

TEST(RecordFields, OverflowRaisesErrorSixAndKeepsTheField) {
  Record r(std::string(8, '\x11'));
  try {
    // The value is too large for the four-byte field, and the setter must throw before it stores
    // anything: all eight bytes keep 0x11.
    r.setSingle(0, 1e300);
    FAIL();
  } catch (const Error& error) {
    EXPECT_EQ(error.number(), err::kOverflow);
    EXPECT_GT(error.location(), 0u);
  }
  EXPECT_EQ(r.bytes(), std::string(8, '\x11'));
}

}  // namespace
}  // namespace kps

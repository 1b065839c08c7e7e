#include <gtest/gtest.h>

#include "frame/record_file.h"
#include "platform/error.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace kps {
namespace {

class RecordFileTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  HostDisk disk{dir.path(), {}};
};

TEST_F(RecordFileTest, CountsRecordsFromTheFileLength) {
  test::writeHostFile(dir.file("F"), std::string(250, 'a'));
  RecordFile file(disk, "F", 100);
  EXPECT_EQ(file.recordCount(), 2u);  // a trailing fragment is not a record
  EXPECT_EQ(file.byteLength(), 250u);
}

TEST_F(RecordFileTest, ReadingPastTheEndGivesZeroBytesAndWritingExtends) {
  RecordFile file(disk, "NEW.DAT", 10);
  EXPECT_EQ(file.recordCount(), 0u);
  EXPECT_EQ(file.read(5).bytes(), std::string(10, '\0'));
  file.write(3, Record(std::string(10, 'c')));
  EXPECT_EQ(file.recordCount(), 3u);
  EXPECT_EQ(file.read(3).bytes(), std::string(10, 'c'));
  EXPECT_EQ(test::readHostFile(dir.file("NEW.DAT")).substr(20), std::string(10, 'c'));
}

TEST_F(RecordFileTest, ReadsSeeEarlierWritesWhateverTheBufferHolds) {
  test::writeHostFile(dir.file("F"), std::string(1000, 'a'));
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
  test::writeHostFile(dir.file("BIG"), std::string(200 * 5000, 'z'));
  test::FaultDisk logged(disk);
  RecordFile file(logged, "BIG", 200);
  for (uint64_t n = 1; n <= 5000; ++n) ASSERT_EQ(file.read(n).bytes(), std::string(200, 'z'));
  EXPECT_EQ(file.recordReads(), 5000u);
  EXPECT_LE(logged.readCalls, 8u);  // 1,000,000 bytes in blocks, not 5,000 reads
}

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
  Record r(std::string(20, '\x5a'));
  r.setText(0, 4, "abcdef");
  r.setText(4, 4, "x");
  r.setInteger(8, -2);
  r.setSingle(10, 365);
  EXPECT_EQ(r.text(0, 4), "abcd");
  EXPECT_EQ(r.text(4, 4), "x   ");
  EXPECT_EQ(r.integer(8), -2);
  EXPECT_EQ(r.bytes().substr(8, 2), "\xfe\xff");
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

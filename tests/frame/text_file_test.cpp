#include "frame/text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/disk.h"
#include "platform/error.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace kps {
namespace {

class TextFileWriterTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  HostDisk host{dir.path(), {}};
  test::FaultDisk disk{host};
};

// 31 bytes with its line end; 100,000 of them make about 3 MB.
std::string lineNumbered(int n) {
  std::string digits = std::to_string(n);
  return "line " + std::string(8 - digits.size(), '0') + digits + " of the report..";
}

TEST_F(TextFileWriterTest, ALongFileGoesOutInBlocksOfTheBufferAtMost) {
  const int lines = 100000;
  {
    TextFileWriter out(disk, "REPORT.TXT", TextMode::kOutput);
    for (int n = 1; n <= lines; ++n) out.writeLine(lineNumbered(n));
    out.write(std::string(3 * kTextWriteBuffer, 'x'));  // one text larger than the buffer
    out.close();
  }
  std::vector<size_t> sizes = disk.writeSizes("REPORT.TXT");
  ASSERT_GT(sizes.size(), 40u);
  EXPECT_LE(*std::max_element(sizes.begin(), sizes.end() - 1), kTextWriteBuffer);
  std::vector<std::string> back = readTextLines(host, "REPORT.TXT");
  ASSERT_EQ(back.size(), static_cast<size_t>(lines) + 1);
  EXPECT_EQ(back.front(), lineNumbered(1));
  EXPECT_EQ(back[lines - 1], lineNumbered(lines));
  EXPECT_EQ(back.back(), std::string(3 * kTextWriteBuffer, 'x'));
}

TEST_F(TextFileWriterTest, AppendingKeepsWhatIsThere) {
  test::writeHostFile(dir.file("LOG"), "old\r\n");
  TextFileWriter out(disk, "LOG", TextMode::kAppend);
  out.writeLine("new");
  out.close();
  EXPECT_EQ(test::readHostFile(dir.file("LOG")), "old\r\nnew\r\n");
}

// The disk fills in the middle of the file: the writeLine that needed the block is the
// one that reports it, at its own line; nothing later reports it again or writes more.
TEST_F(TextFileWriterTest, AWriteFailingInALaterBlockIsReportedOnceByThatCall) {
  disk.fillAfter("REPORT", 3 * kTextWriteBuffer + 100);
  TextFileWriter out(disk, "REPORT.TXT", TextMode::kOutput);
  int failedAt = 0;
  int failures = 0;
  size_t writesAtFailure = 0;
  const unsigned writeLineCall = __LINE__ + 3;
  for (int n = 1; n <= 20000; ++n) {
    try {
      out.writeLine(lineNumbered(n));
    } catch (const Error& error) {
      ++failures;
      failedAt = n;
      writesAtFailure = disk.writeSizes("REPORT.TXT").size();
      EXPECT_EQ(error.number(), err::kDiskFull);
      EXPECT_EQ(error.location(), writeLineCall);
    }
  }
  EXPECT_NO_THROW(out.close());
  EXPECT_EQ(failures, 1);
  EXPECT_GT(failedAt, 3 * static_cast<int>(kTextWriteBuffer) / 31);  // in the fourth block
  EXPECT_EQ(disk.writeSizes("REPORT.TXT").size(), writesAtFailure);  // nothing after it
  // The three blocks before it are on the disk, in order.
  std::string kept = test::readHostFile(dir.file("REPORT.TXT"));
  ASSERT_GE(kept.size(), 3 * kTextWriteBuffer - 31);
  EXPECT_EQ(kept.substr(0, 31), lineNumbered(1) + "\r\n");
  EXPECT_EQ(kept.substr(31 * 6000, 31), lineNumbered(6001) + "\r\n");
}

TEST_F(TextFileWriterTest, AFailingCloseIsReportedOnceAtTheClose) {
  TextFileWriter out(disk, "SHORT.TXT", TextMode::kOutput);
  out.writeLine("only line");
  disk.failWrite(1, err::kDeviceIo);
  unsigned closeLine = __LINE__ + 2;
  try {
    out.close();
    FAIL() << "the close should fail";
  } catch (const Error& error) {
    EXPECT_EQ(error.number(), err::kDeviceIo);
    EXPECT_EQ(error.location(), closeLine);
  }
  EXPECT_NO_THROW(out.close());
  EXPECT_NO_THROW(out.writeLine("after the failure"));
  EXPECT_EQ(disk.writeSizes("SHORT.TXT").size(), 1u);
}

}  // namespace
}  // namespace kps

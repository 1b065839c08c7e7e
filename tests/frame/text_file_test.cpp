/*
 * Checks two ways of writing text files in a temporary directory: replacing a whole file by way of
 * a temporary name, and sending lines one after another through a buffered writer. Both tests
 * compare the bytes found on the host, where each line ends in CR LF.
 */
#include "frame/text_file.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/host_disk.h"
#include "support/temp_dir.h"

namespace kps {
namespace {

TEST(ReplaceFile, TemporariesOfRunsThatWereKilledAreRemovedAndOthersKept) {
  test::TempDir dir;
  HostDisk disk(dir.path(), {});
  test::writeHostFile(dir.file("msg.txt"), "old");
  // 999999999 is beyond any process id; process 1 always runs.
  test::writeHostFile(dir.file("msg.txt.999999999.$$$"), "left by a killed run");
  test::writeHostFile(dir.file("MSG.TXT.999999998.$$$"), "the same, other case");
  test::writeHostFile(dir.file("msg.txt.1.$$$"), "a run still going");
  test::writeHostFile(dir.file("other.txt.999999999.$$$"), "another file's");
  test::writeHostFile(dir.file("msg.txt.x.$$$"), "not a temporary name");
  // The name is given in capitals while the file on disk is in small letters, so both the target
  // and its leftovers have to be matched in any letter case.
  replaceTextFile(disk, "MSG.TXT", {"new"});
  EXPECT_EQ(test::readHostFile(dir.file("msg.txt")), "new\r\n");
  EXPECT_FALSE(test::hostFileExists(dir.file("msg.txt.999999999.$$$")));
  EXPECT_FALSE(test::hostFileExists(dir.file("MSG.TXT.999999998.$$$")));
  EXPECT_TRUE(test::hostFileExists(dir.file("msg.txt.1.$$$")));
  EXPECT_TRUE(test::hostFileExists(dir.file("other.txt.999999999.$$$")));
  EXPECT_TRUE(test::hostFileExists(dir.file("msg.txt.x.$$$")));
  EXPECT_FALSE(test::hostFileExists(dir.file(temporaryNameFor("msg.txt"))));
}

// Lines built in place and lines written whole make the same file, over several buffers'
// worth of text, in the order they were given.
TEST(TextFileWriter, LinesBuiltInPlaceMixWithWholeLines) {
  test::TempDir dir;
  HostDisk disk(dir.path(), {});
  std::string expected;
  {
    TextFileWriter writer(disk, "OUT.TXT", TextMode::kOutput);
    for (int i = 0; i < 5000; ++i) {
      const std::string text =
          "LINE " + std::to_string(i) + std::string(static_cast<size_t>(i % 40), '.');
      // Each whole line is followed by two built in place, so the writer changes over in both
      // directions while its buffer is partly full.
      if (i % 3 == 0) {
        writer.writeLine(text);
      } else {
        writer.lineInPlace() += text;
        writer.endLineInPlace();
      }
      expected += text + "\r\n";
    }
    writer.close();
  }
  // Guards the test itself: the loop makes 151,390 bytes, and a buffer grown past half of that
  // would no longer be filled twice.
  EXPECT_GT(expected.size(), 2 * kTextWriteBuffer);
  EXPECT_EQ(test::readHostFile(dir.file("OUT.TXT")), expected);
}

}  // namespace
}  // namespace kps

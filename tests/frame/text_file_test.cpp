#include "frame/text_file.h"

#include <gtest/gtest.h>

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
  replaceTextFile(disk, "MSG.TXT", {"new"});
  EXPECT_EQ(test::readHostFile(dir.file("msg.txt")), "new\r\n");
  EXPECT_FALSE(test::hostFileExists(dir.file("msg.txt.999999999.$$$")));
  EXPECT_FALSE(test::hostFileExists(dir.file("MSG.TXT.999999998.$$$")));
  EXPECT_TRUE(test::hostFileExists(dir.file("msg.txt.1.$$$")));
  EXPECT_TRUE(test::hostFileExists(dir.file("other.txt.999999999.$$$")));
  EXPECT_TRUE(test::hostFileExists(dir.file("msg.txt.x.$$$")));
  EXPECT_FALSE(test::hostFileExists(dir.file(temporaryNameFor("msg.txt"))));
}

}  // namespace
}  // namespace kps

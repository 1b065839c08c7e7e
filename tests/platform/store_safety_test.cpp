// What keeps a store whole when its data files are damaged, a file is write-protected,
// the command is handed a device for a file, or two runs start on one store.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <utility>

#include "platform/disk.h"
#include "platform/error.h"
#include "platform/host_disk.h"
#include "platform/host_file.h"
#include "platform/process.h"
#include "platform/store_lock.h"
#include "support/temp_dir.h"

namespace kps {
namespace {

int errorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& error) {
    return error.number();
  }
  return 0;
}

mode_t modeOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

class StoreSafetyTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  HostDisk disk{dir.path(), {}};
};

TEST_F(StoreSafetyTest, NamesFromDamagedDataAreBadFileNames) {
  // As a name field of a set-up file would give them.
  const std::string bad[] = {
      "KPD\nFIN.001", "DATA\\\x1b[2J", std::string("KPD\x7f"),
      "KPD\xe9.001",  "A*.DAT",        "WHAT?.TXT",
      "a\"b",         "x|y",           "p<q",
      "p>q",          "x;y",           "x,y",
      "x+y",          "x=y",           "x[1]",
      "DATA\\C:X",
  };
  for (const std::string& name : bad) {
    EXPECT_EQ(errorOf([&] { disk.hostPath(name); }), err::kBadFileName) << name;
    EXPECT_EQ(errorOf([&] { disk.open(name, OpenMode::kReadWrite); }), err::kBadFileName) << name;
  }
  EXPECT_TRUE(::access(dir.path().c_str(), F_OK) == 0);
  // What the suite's own names hold stays good.
  for (const char* good : {"C\\KPS\\DATA\\KPDFIN.001", "DATA\\KPD$$$.TMP", "P&L_2.RPT",
                           "KPDFIN.001.123.$$$", "X\\..\\Y", "NAME WITH SPACE"})
    EXPECT_EQ(errorOf([&] { disk.hostPath(good); }), 0) << good;
}

TEST_F(StoreSafetyTest, MessagesQuotingInputAreEscapedAndCut) {
  const Error error(err::kBadFileName,
                    "bad file name: " + std::string("\x1b[2J\n") + std::string(20'000'000, 'x'));
  const std::string message = error.what();
  EXPECT_EQ(message.rfind("bad file name: \\x1B[2J\\x0A", 0), 0u) << message.substr(0, 40);
  EXPECT_LE(message.size(), Error::kMaxDetailBytes + 6);
  for (char c : message) EXPECT_TRUE(c >= 32 && c < 127);
  EXPECT_EQ(printable("abc\xff"), "abc\\xFF");
  EXPECT_EQ(printable(std::string(200, 'a'), 5), "aaaaa...");
}

// The two ways to put a new version in place: one made durable first (a data file) is
// renamed over the old one, one that was not (a report) is exchanged with it; both keep
// the same rules.
using Replacement = void (Disk::*)(const std::string& from, const std::string& to);
const std::pair<const char*, Replacement> kReplacements[] = {
    {"replace", &Disk::replace},
    {"replaceNotDurable", &Disk::replaceNotDurable},
};

TEST_F(StoreSafetyTest, AReadOnlyFileIsNeitherWrittenInPlaceNorReplaced) {
  test::writeHostFile(dir.file("RO.TXT"), "old");
  test::writeHostFile(dir.file("NEW.TMP"), "new");
  ASSERT_EQ(::chmod(dir.file("RO.TXT").c_str(), 0444), 0);
  EXPECT_EQ(errorOf([&] { disk.open("RO.TXT", OpenMode::kReadWrite); }), err::kPathFileAccess);
  EXPECT_EQ(errorOf([&] { disk.open("RO.TXT", OpenMode::kTruncate); }), err::kPathFileAccess);
  EXPECT_EQ(errorOf([&] { disk.open("RO.TXT", OpenMode::kAppend); }), err::kPathFileAccess);
  EXPECT_EQ(errorOf([&] { disk.open("RO.TXT", OpenMode::kReadOnly); }), 0);
  for (const auto& [how, replacement] : kReplacements) {
    EXPECT_EQ(errorOf([&] { (disk.*replacement)("NEW.TMP", "RO.TXT"); }), err::kPathFileAccess)
        << how;
    EXPECT_EQ(test::readHostFile(dir.file("RO.TXT")), "old") << how;
    EXPECT_EQ(modeOf(dir.file("RO.TXT")), 0444u) << how;
    EXPECT_TRUE(test::hostFileExists(dir.file("NEW.TMP"))) << how;  // the caller removes it
  }
}

TEST_F(StoreSafetyTest, AReplacedFileKeepsItsPermissions) {
  for (const auto& [how, replacement] : kReplacements) {
    test::writeHostFile(dir.file("KEEP.TXT"), "old");
    ASSERT_EQ(::chmod(dir.file("KEEP.TXT").c_str(), 0640), 0);
    test::writeHostFile(dir.file("NEW.TMP"), "new");
    ASSERT_EQ(::chmod(dir.file("NEW.TMP").c_str(), 0666), 0);
    (disk.*replacement)("NEW.TMP", "keep.txt");
    EXPECT_EQ(test::readHostFile(dir.file("KEEP.TXT")), "new") << how;
    EXPECT_EQ(modeOf(dir.file("KEEP.TXT")), 0640u) << how;
    EXPECT_FALSE(test::hostFileExists(dir.file("NEW.TMP"))) << how;
    // A file that is new takes the temporary file's.
    test::writeHostFile(dir.file("NEW.TMP"), "first");
    (disk.*replacement)("NEW.TMP", "FRESH.TXT");
    EXPECT_EQ(test::readHostFile(dir.file("FRESH.TXT")), "first") << how;
    EXPECT_FALSE(test::hostFileExists(dir.file("NEW.TMP"))) << how;
    ::unlink(dir.file("FRESH.TXT").c_str());
  }
}

// A directory under the name is not a file to replace: both stay as they were.
TEST_F(StoreSafetyTest, ADirectoryIsNotReplacedByAFile) {
  ASSERT_EQ(::mkdir(dir.file("SUB").c_str(), 0777), 0);
  test::writeHostFile(dir.file("SUB/INSIDE"), "kept");
  test::writeHostFile(dir.file("NEW.TMP"), "new");
  for (const auto& [how, replacement] : kReplacements) {
    EXPECT_NE(errorOf([&] { (disk.*replacement)("NEW.TMP", "SUB"); }), 0) << how;
    EXPECT_EQ(test::readHostFile(dir.file("SUB/INSIDE")), "kept") << how;
    EXPECT_EQ(test::readHostFile(dir.file("NEW.TMP")), "new") << how;
  }
}

TEST_F(StoreSafetyTest, HostFilesAreReadWithinALimitAndOnlyWhenRegular) {
  std::string why;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(readWholeHostFile("/dev/zero", kMaxContextTextBytes, &why));
  EXPECT_EQ(why, "not a regular file");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  EXPECT_FALSE(readWholeHostFile(dir.file("fifo"), 100, &why));  // no writer: no wait
  EXPECT_FALSE(readWholeHostFile(dir.path(), 100, &why));
  test::writeHostFile(dir.file("big"), std::string(101, 'x'));
  EXPECT_FALSE(readWholeHostFile(dir.file("big"), 100, &why));
  EXPECT_EQ(why, "larger than 100 bytes");
  EXPECT_EQ(readWholeHostFile(dir.file("big"), 101), std::string(101, 'x'));
  EXPECT_FALSE(readWholeHostFile(dir.file("missing"), 100, &why));
  EXPECT_FALSE(hostFileExists(dir.file("missing")));
}

TEST_F(StoreSafetyTest, OneRunPerStoreAndTheSecondIsToldWhoHasIt) {
  std::string refusal;
  auto first = StoreLock::acquire(dir.path(), "process 4242 (kps /DECODE)", refusal);
  ASSERT_TRUE(first) << refusal;
  EXPECT_EQ(test::readHostFile(dir.file(kStoreLockFile)), "process 4242 (kps /DECODE)\n");
  EXPECT_FALSE(StoreLock::acquire(dir.path(), "process 1", refusal));
  EXPECT_NE(refusal.find("in use by process 4242 (kps /DECODE)"), std::string::npos) << refusal;
  first.reset();
  EXPECT_FALSE(test::hostFileExists(dir.file(kStoreLockFile)));
  // A lock file left behind by a run that was killed holds no lock.
  test::writeHostFile(dir.file(kStoreLockFile), "process 99 (killed)\n");
  auto second = StoreLock::acquire(dir.path(), "process 2", refusal);
  ASSERT_TRUE(second) << refusal;
  EXPECT_EQ(test::readHostFile(dir.file(kStoreLockFile)), "process 2\n");
}

}  // namespace
}  // namespace kps

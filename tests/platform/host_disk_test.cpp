#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "platform/disk.h"
#include "platform/error.h"
#include "platform/host_disk.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace kps {
namespace {

class HostDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::mkdir(dir.file("Data").c_str(), 0777);
    ::mkdir(drive.file("Sub").c_str(), 0777);
    test::writeHostFile(dir.file("Data/KpdFin.001"), "fin");
    test::writeHostFile(drive.file("Sub/file.txt"), "on a");
  }
  test::TempDir dir;
  test::TempDir drive;
  HostDisk disk{dir.path(), {{'a', drive.path()}}};
};

TEST_F(HostDiskTest, MapsDosNamesToHostPaths) {
  struct Case {
    const char* dos;
    std::string host;
  };
  const Case cases[] = {
      {"DATA\\KPDFIN.001", dir.file("Data/KpdFin.001")},
      {"data/kpdfin.001", dir.file("Data/KpdFin.001")},
      {"\\DATA\\NEW.DAT", dir.file("Data/NEW.DAT")},
      {"A:\\SUB\\FILE.TXT", drive.file("Sub/file.txt")},
      {"a:sub\\New", drive.file("Sub/New")},
      {"DATA\\.\\..\\KPD000", dir.file("KPD000")},
  };
  for (const Case& c : cases) EXPECT_EQ(disk.hostPath(c.dos), c.host) << c.dos;
}

TEST_F(HostDiskTest, TranslatesHostErrorsToErrorNumbers) {
  auto number = [](auto&& body) {
    try {
      body();
    } catch (const Error& error) {
      return error.number();
    }
    return 0;
  };
  EXPECT_EQ(number([&] { disk.open("MISSING", OpenMode::kReadOnly); }), err::kFileNotFound);
  EXPECT_EQ(number([&] { disk.open("NODIR\\X", OpenMode::kReadWrite); }), err::kPathNotFound);
  EXPECT_EQ(number([&] { disk.open("B:\\X", OpenMode::kReadWrite); }), err::kPathNotFound);
  EXPECT_EQ(number([&] { disk.open("DATA", OpenMode::kReadWrite); }), err::kPathFileAccess);
  EXPECT_EQ(number([&] { disk.hostPath("..\\outside"); }), err::kPathNotFound);
  EXPECT_EQ(number([&] { disk.remove("MISSING"); }), err::kFileNotFound);
  EXPECT_EQ(number([&] { disk.fileLength("MISSING"); }), err::kFileNotFound);
  // A store number of zero bytes must not turn KPDFIN.001 into another file.
  EXPECT_EQ(
      number([&] { disk.open(std::string("DATA\\KPDFIN.\0\0\0", 15), OpenMode::kReadWrite); }),
      err::kBadFileName);
  EXPECT_FALSE(test::hostFileExists(dir.file("Data/KPDFIN.")));
  if (::geteuid() != 0) {  // root may write anywhere
    ::chmod(dir.file("Data").c_str(), 0555);
    EXPECT_EQ(number([&] { disk.open("DATA\\NEW", OpenMode::kReadWrite); }),
              err::kPermissionDenied);
    ::chmod(dir.file("Data").c_str(), 0777);
  }
}

TEST(ErrorNumbers, HostErrorsMapOnce) {
  EXPECT_EQ(errorNumberFromErrno(ENOENT), err::kFileNotFound);
  EXPECT_EQ(errorNumberFromErrno(ENOSPC), err::kDiskFull);
  EXPECT_EQ(errorNumberFromErrno(ENOTDIR), err::kPathNotFound);
  EXPECT_EQ(errorNumberFromErrno(EACCES), err::kPermissionDenied);
  EXPECT_EQ(errorNumberFromErrno(EROFS), err::kPermissionDenied);
  EXPECT_EQ(errorNumberFromErrno(EISDIR), err::kPathFileAccess);
  EXPECT_EQ(errorNumberFromErrno(EIO), err::kDeviceIo);
}

TEST_F(HostDiskTest, ListsOnlyWhatIsThereAndRenamesOverATarget) {
  test::writeHostFile(dir.file("Data/B"), "new");
  test::writeHostFile(dir.file("Data/C"), "old");
  disk.rename("DATA\\B", "DATA\\C");
  EXPECT_EQ(test::readHostFile(dir.file("Data/C")), "new");
  auto entries = disk.listDirectory("DATA");
  ASSERT_EQ(entries.size(), 2u);
  for (const auto& entry : entries) EXPECT_TRUE(entry.regular) << entry.name;

  // The names alone: the same entries, each known as a file or not, without sizes.
  ::mkdir(dir.file("Data/Sub").c_str(), 0777);
  ::symlink("C", dir.file("Data/Link").c_str());
  auto withSizes = disk.listDirectory("data");
  auto names = disk.listNames("data");
  ASSERT_EQ(names.size(), withSizes.size());
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(names[i].name, withSizes[i].name);
    EXPECT_EQ(names[i].regular, withSizes[i].regular) << names[i].name;
    EXPECT_EQ(names[i].regular, names[i].name == "KpdFin.001" || names[i].name == "C");
    EXPECT_EQ(names[i].size, 0u);
  }
}

// A file size limit stands in for a full disk: the write that crosses it goes in only in
// part, and append() takes that part back out.
TEST_F(HostDiskTest, AnAppendThatBreaksOffLeavesNoPartOfItself) {
  auto file = disk.open("LOG", OpenMode::kAppend);
  file->append("whole line\r\n", 12);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 20;
  ::setrlimit(RLIMIT_FSIZE, &small);
  int number = 0;
  try {
    file->append("a line too long for the rest of the disk\r\n", 42);
  } catch (const Error& error) {
    number = error.number();
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_NE(number, 0);
  EXPECT_EQ(test::readHostFile(dir.file("LOG")), "whole line\r\n");
  file->append("next\r\n", 6);
  EXPECT_EQ(test::readHostFile(dir.file("LOG")), "whole line\r\nnext\r\n");
}

// A whole file in memory: the host maps it, any other disk (here one that injects faults)
// reads it; either way the bytes are the file's first `length`, never more than it holds,
// and an empty file maps as nothing.
TEST_F(HostDiskTest, MapsAFileWholeOrItsFirstBytes) {
  std::string big(70000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 23);
  test::FaultDisk faulty(disk);
  for (const std::string& contents : {std::string(), std::string("abc"), big})
    for (uint64_t length :
         {uint64_t{0}, uint64_t{2}, uint64_t{contents.size()}, uint64_t{contents.size() + 4096}})
      for (Disk* through : {static_cast<Disk*>(&disk), static_cast<Disk*>(&faulty)}) {
        test::writeHostFile(dir.file("Data/Whole.dat"), contents);
        const FileMapping mapping =
            through->open("DATA\\WHOLE.DAT", OpenMode::kReadOnly)->mapWhole(length);
        EXPECT_EQ(std::string(mapping.data(), mapping.size()),
                  contents.substr(0, static_cast<size_t>(length)))
            << contents.size() << " " << length;
      }
  // A read that fails on the way reaches the caller.
  test::writeHostFile(dir.file("Data/Whole.dat"), big);
  auto file = faulty.open("DATA\\WHOLE.DAT", OpenMode::kReadOnly);
  faulty.failRead(1, err::kDeviceIo);
  EXPECT_THROW(file->mapWhole(big.size()), Error);
}

// A temporary name is the process's own: it is made in its directory, found in any letter
// case, under its name as written, and emptied when it is there; a file whose name differs
// only in letter case is not taken for it.
TEST_F(HostDiskTest, MakesATemporaryFileUnderItsOwnName) {
  test::writeHostFile(dir.file("Data/kpdfin.001.7.$$$"), "another file");
  test::writeHostFile(dir.file("Data/KPDFIN.001.8.$$$"), "left by an earlier run");
  struct Case {
    const char* dosName;
    std::string host;
  };
  const Case cases[] = {
      {"DATA\\KPDFIN.001.7.$$$", dir.file("Data/KPDFIN.001.7.$$$")},
      {"data\\KPDFIN.001.8.$$$", dir.file("Data/KPDFIN.001.8.$$$")},
      {"A:SUB\\X.9.$$$", drive.file("Sub/X.9.$$$")},
  };
  for (const Case& c : cases) {
    disk.open(c.dosName, OpenMode::kTemporary)->writeAt(0, "new", 3);
    EXPECT_EQ(test::readHostFile(c.host), "new") << c.dosName;
  }
  EXPECT_EQ(test::readHostFile(dir.file("Data/kpdfin.001.7.$$$")), "another file");
  EXPECT_THROW(disk.open("NODIR\\X.9.$$$", OpenMode::kTemporary), Error);
}

TEST_F(HostDiskTest, KnowsProgramsAndNamesOfTheSameFile) {
  test::writeHostFile(dir.file("RUNME"), "#!/bin/sh\n");
  ::chmod(dir.file("RUNME").c_str(), 0755);
  EXPECT_TRUE(disk.isExecutable("runme"));
  EXPECT_FALSE(disk.isExecutable("DATA\\KPDFIN.001"));  // not executable
  EXPECT_FALSE(disk.isExecutable("DATA"));              // a directory
  EXPECT_FALSE(disk.isExecutable("MISSING"));

  EXPECT_TRUE(disk.sameFile("DATA", "data\\sub\\.."));
  EXPECT_TRUE(disk.sameFile("", "\\"));
  EXPECT_FALSE(disk.sameFile("DATA", "A:\\SUB"));
  EXPECT_FALSE(disk.sameFile("MISSING", "MISSING"));
}

// An open file answers its size without asking the host; it must still know what every
// handle of this process wrote or cut, and what another program wrote once the suite has
// waited for it.
TEST_F(HostDiskTest, OpenFilesKnowTheirSizeThroughEveryHandle) {
  auto one = disk.open("DATA\\KPDFIN.001", OpenMode::kReadWrite);
  auto other = disk.open("data\\kpdfin.001", OpenMode::kReadWrite);
  auto reader = disk.open("DATA\\KPDFIN.001", OpenMode::kReadOnly);
  EXPECT_EQ(one->size(), 3u);
  one->writeAt(10, "x", 1);  // beyond the end: a hole, then the byte
  EXPECT_EQ(other->size(), 11u);
  EXPECT_EQ(reader->size(), 11u);
  other->writeAt(0, "fine", 4);  // within the file: no growth
  EXPECT_EQ(one->size(), 11u);
  other->truncate(2);
  EXPECT_EQ(one->size(), 2u);
  EXPECT_EQ(reader->size(), 2u);

  // Another program rewrites it while the suite waits for it.
  test::writeHostFile(dir.file("Data/KpdFin.001"), "written by another program");
  forgetOpenFileSizes();
  EXPECT_EQ(one->size(), 26u);
  EXPECT_EQ(reader->size(), 26u);

  // A file opened for appending may be shared with other writers: the size is asked anew.
  auto log = disk.open("DATA\\KPDFIN.001", OpenMode::kAppend);
  log->append("!", 1);
  EXPECT_EQ(one->size(), 27u);

  // A file put in place under the name is another file, with its own size.
  one.reset();
  other.reset();
  test::writeHostFile(dir.file("Data/New"), "ab");
  disk.rename("DATA\\NEW", "DATA\\KPDFIN.001");
  EXPECT_EQ(disk.open("DATA\\KPDFIN.001", OpenMode::kReadOnly)->size(), 2u);
  EXPECT_EQ(reader->size(), 27u);
}

// The inotify instances this process holds open.
int watchInstancesOpen() {
  int open = 0;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ignored;
    if (std::filesystem::read_symlink(fd.path(), ignored).string() == "anon_inode:inotify") ++open;
  }
  return open;
}

// A run that searches a directory once or twice (a single report) opens no watch, whose
// close at exit would wait for the kernel; a directory searched again and again is watched.
TEST_F(HostDiskTest, WatchesOnlyADirectorySearchedAgainAndAgain) {
  const int before = watchInstancesOpen();
  {
    HostDisk fresh(dir.path(), {});
    EXPECT_FALSE(fresh.exists("DATA\\NEWPROG"));
    EXPECT_TRUE(fresh.exists("data\\kpdfin.001"));
    EXPECT_EQ(watchInstancesOpen(), before);
    EXPECT_FALSE(fresh.exists("DATA\\NEWPROG"));
    EXPECT_EQ(watchInstancesOpen(), before + 1);
  }
  EXPECT_EQ(watchInstancesOpen(), before);
}

// A name looked for in any letter case is found from the directory's names as they are
// now, whoever changed them since the last look (a program installed, a file removed, the
// directory itself replaced). The directory has been searched before, so each step finds
// its names through a watch.
TEST_F(HostDiskTest, NamesInAnyLetterCaseFollowEveryChangeOfTheDirectory) {
  for (int look = 0; look < 3; ++look) EXPECT_FALSE(disk.exists("DATA\\NEWPROG"));
  struct Step {
    const char* what;
    std::function<void()> change;
    const char* dosName;
    bool found;
  };
  const std::string data = dir.file("Data");
  const Step steps[] = {
      {"not there", [] {}, "DATA\\NEWPROG", false},
      {"made by another program", [&] { test::writeHostFile(data + "/NewProg", "x"); },
       "DATA\\NEWPROG", true},
      {"another name, same directory", [] {}, "data\\kpdfin.001", true},
      {"removed", [&] { ::unlink((data + "/NewProg").c_str()); }, "DATA\\NEWPROG", false},
      {"renamed into place",
       [&] {
         test::writeHostFile(dir.file("elsewhere"), "y");
         ::rename(dir.file("elsewhere").c_str(), (data + "/newPROG").c_str());
       },
       "DATA\\NEWPROG", true},
      {"directory replaced",
       [&] {
         ::rename(data.c_str(), dir.file("Old").c_str());
         ::mkdir(data.c_str(), 0777);
         test::writeHostFile(data + "/Other", "z");
       },
       "DATA\\NEWPROG", false},
      {"in the new directory", [] {}, "DATA\\OTHER", true},
  };
  for (const Step& step : steps) {
    step.change();
    EXPECT_EQ(disk.exists(step.dosName), step.found) << step.what;
  }
}

// Whether a file still has to be made: missing or too short. A name that is there but
// cannot be measured (a link to nowhere, a bad name) is the error, as its length would be.
TEST_F(HostDiskTest, TellsAFileMissingOrTooShort) {
  ::symlink("nowhere", dir.file("Data/Dangling").c_str());
  struct Case {
    const char* dosName;
    uint64_t bytes;
    bool result;
    int error;
  };
  const Case cases[] = {
      {"DATA\\MISSING", 1, true, 0},
      {"NODIR\\MISSING", 1, true, 0},
      {"data\\kpdfin.001", 3, false, 0},
      {"DATA\\KPDFIN.001", 4, true, 0},
      {"DATA", 1, false, 0},
      {"DATA\\DANGLING", 1, false, err::kFileNotFound},
      {"DATA\\K?", 1, false, err::kBadFileName},
  };
  for (const Case& c : cases) {
    int error = 0;
    bool result = false;
    try {
      result = missingOrShorter(disk, c.dosName, c.bytes);
    } catch (const Error& e) {
      error = e.number();
    }
    EXPECT_EQ(error, c.error) << c.dosName;
    if (c.error == 0) {
      EXPECT_EQ(result, c.result) << c.dosName;
    }
  }
}

}  // namespace
}  // namespace kps

/*
 * Checks the wildcard rules, the split of a mask into directory and pattern, and the listing built
 * on both. Tables of cases drive the first two. The listing runs once over a disk with scripted
 * entries, which fixes their order and kinds, and then over real temporary directories, where
 * letter case, drives and links come into play.
 */
#include "reports/directory_listing.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/host_disk.h"
#include "support/temp_dir.h"

namespace kps {
namespace {

// Name and extension are matched separately, each against its own part of the pattern. So "*"
// refuses REPORT.PRE: the pattern has no extension part to cover PRE.
TEST(WildcardTest, MatchesAsADirectorySearchDoes) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  };
  const Case cases[] = {
      {"KPDFIN.001", "kpd*.*", true},  // letter case carries no meaning
      {"kpdinvt.012", "KPD*.*", true},
      {"kpd055", "kpd*.*", true},  // no extension still matches ".*"
      {"KPD", "kpd*.*", true},     // "*" also stands for nothing
      {"XKPD.001", "kpd*.*", false},
      {"REPORT.PRE", "*.pre", true},
      {"REPORT.PREX", "*.pre", false},
      {"REPORT", "*.pre", false},
      {"REPORT", "*", true},  // without "." only names without an extension
      {"REPORT.PRE", "*", false},
      {"A.B", "*.*", true},
      {"AB.TXT", "A?.TXT", true},
      {"A.TXT", "A?.TXT", true},  // "?" stands for nothing at the end of a part
      {"ABC.TXT", "A?.TXT", false},
      {"A.TXT", "?A.TXT", false},
      {"KPDINVT.012.$$$", "kpd*.*", true},  // a host name with two dots: the last one splits
      {"DAT.001", "dat.001", true},         // no wildcard: the name itself
      {"DAT.0011", "dat.001", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(matchesWildcard(c.name, c.pattern), c.matches) << c.name << " vs " << c.pattern;
}

// The cut falls just after the last backslash, slash or colon, and that separator stays with the
// directory, so directory plus pattern gives the mask back. A mask that ends in a separator has an
// empty pattern.
TEST(WildcardTest, SplitsTheMaskIntoDirectoryAndPattern) {
  struct Case {
    const char* mask;
    const char* directory;
    const char* pattern;
  };
  const Case cases[] = {
      {"C:\\KPS\\DATA\\kpd*.*", "C:\\KPS\\DATA\\", "kpd*.*"},
      {"A:*.*", "A:", "*.*"},
      {"*.pre", "", "*.pre"},
      {"DATA/RPT/*.RPT", "DATA/RPT/", "*.RPT"},
      {"DATA\\", "DATA\\", ""},
  };
  for (const Case& c : cases) {
    SplitMask split = splitMask(c.mask);
    EXPECT_EQ(split.directory, c.directory) << c.mask;
    EXPECT_EQ(split.pattern, c.pattern) << c.mask;
  }
}

// A disk whose directory holds entries in a fixed, unsorted order.
class ListedDisk : public DiskWrapper {
 public:
  ListedDisk(Disk& target, std::vector<DirectoryEntry> entries)
      : DiskWrapper(target), entries_(std::move(entries)) {}
  std::vector<DirectoryEntry> listDirectory(const std::string& directory) override {
    // Kept so that a test can check the exact directory text the listing asked for, closing
    // backslash included.
    asked.push_back(directory);
    return entries_;
  }
  std::vector<std::string> asked;

 private:
  std::vector<DirectoryEntry> entries_;
};

TEST(DirectoryListingTest, KeepsTheDirectoryOrderAndListsOrdinaryFilesOnly) {
  test::TempDir dir;
  HostDisk host(dir.path(), {});
  // The third value is true for an ordinary file. The names are out of alphabetical order, so a
  // listing that sorted them would fail.
  ListedDisk disk(host, {{"kpdpos.001", 10, true},
                         {"KPDFIN.001", 10, true},
                         {"kpdsub", 0, false},  // a directory
                         {"other.001", 10, true},
                         {".kpdhidden.001", 10, true},
                         {"kpd055.001", 10, true},
                         {"KPDAAA.002", 10, true}});
  EXPECT_EQ(listDirectory(disk, "C:\\KPS\\DATA\\kpd*.*"),
            (std::vector<std::string>{"kpdpos.001", "KPDFIN.001", "kpd055.001", "KPDAAA.002"}));
  EXPECT_EQ(disk.asked, (std::vector<std::string>{"C:\\KPS\\DATA\\"}));
}

TEST(DirectoryListingTest, ListsAHostDirectoryByItsDosNameInAnyLetterCase) {
  test::TempDir dir;
  test::TempDir floppy;
  ASSERT_EQ(::mkdir(dir.file("Data").c_str(), 0777), 0);
  ASSERT_EQ(::mkdir(dir.file("Data/KPDSUB").c_str(), 0777), 0);
  test::writeHostFile(dir.file("Data/KPDFIN.001"), "x");
  test::writeHostFile(dir.file("Data/kpdpos.002"), "x");
  test::writeHostFile(dir.file("Data/notes.txt"), "x");
  // The link matches the pattern and leads to an ordinary file, yet it is missing from the
  // expected names: links are not listed.
  ASSERT_EQ(::symlink(dir.file("Data/KPDFIN.001").c_str(), dir.file("Data/kpdlink.001").c_str()),
            0);
  test::writeHostFile(floppy.file("DAT.001"), "");
  HostDisk disk(dir.path(), {{'A', floppy.path()}});

  std::vector<std::string> names = listDirectory(disk, "DATA\\KPD*.*");
  // A host directory has no guaranteed order, so the names are sorted before comparing; capitals
  // come first in byte order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"KPDFIN.001", "kpdpos.002"}));
  EXPECT_EQ(listDirectory(disk, "a:*.*"), (std::vector<std::string>{"DAT.001"}));
}

// The result is an empty list, not an exception, so a caller needs no separate check that the
// directory or drive exists.
TEST(DirectoryListingTest, AMissingDirectoryOrAnUnsetDriveListsNothing) {
  test::TempDir dir;
  HostDisk disk(dir.path(), {});
  EXPECT_TRUE(listDirectory(disk, "NODIR\\*.*").empty());
  EXPECT_TRUE(listDirectory(disk, "B:*.*").empty());
  EXPECT_TRUE(listDirectory(disk, "").empty());
}

}  // namespace
}  // namespace kps

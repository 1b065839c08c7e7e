/*
 * Checks how a file is split into copy blocks, then runs the KP0BACK data backup from key scripts
 * without a real screen or diskette. A test places host files, queues its keys, runs the program
 * and then looks at the screen rows, the log of disk operations and the files left behind. Keys
 * must be queued before the run; when they run out while one is awaited, the run ends with status
 * 3 and the prompt can still be read. The fixture tests have both drives ready, while the others
 * build a suite whose drives are unset, missing or pointing at the data.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "frame/runtime.h"
#include "platform/error.h"
#include "reports/directory_listing.h"
#include "support/headless_suite.h"
#include "support/store_fixture.h"
#include "utilities/block_copy.h"

namespace kps {
namespace {

using test::patterned;

// The plan wanted is the smallest number of blocks whose size, rounded down, is below 20'480. For
// 50'000 bytes one block and two blocks of 25'000 are too large, three of 16'666 fit, and 2 bytes
// are left over.
TEST(BlockPlanTest, BlocksAreTheFewestEqualOnesBelowTwentyThousandFourHundredEightyBytes) {
  struct Case {
    // In each row blockSize * blocks + remainder gives back length, as in 20'277 * 101 + 23 =
    // 2'048'000. A hundred blocks would not do there, because they would be exactly 20'480 bytes
    // and the limit itself is excluded.
    uint64_t length, blockSize, blocks, remainder;
  };
  // clang-format off
  const Case cases[] = {
      {0, 0, 0, 0},  // an empty file: an empty copy
      {1, 1, 1, 0},
      {20'479, 20'479, 1, 0},
      {20'480, 10'240, 2, 0},
      {50'000, 16'666, 3, 2},
      {2'048'000, 20'277, 101, 23},
  };
  // clang-format on
  for (const Case& c : cases) {
    BlockPlan plan = planBlocks(c.length);
    EXPECT_EQ(plan.blockSize, c.blockSize) << c.length;
    EXPECT_EQ(plan.blocks, c.blocks) << c.length;
    EXPECT_EQ(plan.remainder, c.remainder) << c.length;
  }
}

// The order of the bases matters. C++ constructs them as written, so the drives exist by the time
// drives() is called for the store fixture; swapped, the call would use a base that is not
// constructed yet.
class Kp0backTest : protected test::DisketteDrives, public test::StoreFixture {
 protected:
  Kp0backTest() : test::StoreFixture(drives()) {}
  // The data files in the order the backup takes them.
  std::vector<std::string> dataFiles() { return listDirectory(suite.hostDisk, "DATA\\kpd*.*"); }
};

TEST_F(Kp0backTest, EveryDataFileIsCopiedInBlocksOntoTheErasedDiskette) {
  // Names in upper and lower case both have to match the kpd pattern, while other.001 must stay
  // behind.
  writeData("KPDBIG.001", patterned(50'000, 1));
  writeData("kpdmid.002", patterned(20'479, 2));
  writeData("kpdtwo.003", patterned(20'480, 3));
  writeData("kpdnone.004", "");
  writeData("other.001", "not a data file");
  // OLD.TXT lies directly on the diskette and has to go. The file inside KEEP shows that erasing
  // does not descend into directories.
  test::writeHostFile(driveA.file("OLD.TXT"), "last week's backup");
  ASSERT_EQ(::mkdir(driveA.file("KEEP").c_str(), 0777), 0);
  test::writeHostFile(driveA.file("KEEP/INSIDE.TXT"), "not directly on the diskette");

  suite.keys("{Enter}x");  // drive A: (the default), any key for disk 1
  auto run = suite.run("KP0BACK");
  ASSERT_TRUE(endedInMainMenu(run)) << run.failure;

  // The 50'000 bytes go out as three blocks of 16'666, and the remainder of 2 follows as two
  // writes of one byte. The sizes are compared as well as the contents, since other block sizes
  // could produce the same file.
  EXPECT_EQ(suite.disk.writeSizes("A:KPDBIG.001"),
            (std::vector<size_t>{16'666, 16'666, 16'666, 1, 1}));
  EXPECT_EQ(suite.disk.writeSizes("A:kpdmid.002"), (std::vector<size_t>{20'479}));
  EXPECT_EQ(suite.disk.writeSizes("A:kpdtwo.003"), (std::vector<size_t>{10'240, 10'240}));
  EXPECT_EQ(test::readHostFile(driveA.file("KPDBIG.001")), patterned(50'000, 1));
  EXPECT_EQ(test::readHostFile(driveA.file("kpdmid.002")), patterned(20'479, 2));
  EXPECT_EQ(test::readHostFile(driveA.file("kpdtwo.003")), patterned(20'480, 3));
  EXPECT_TRUE(test::hostFileExists(driveA.file("kpdnone.004")));
  EXPECT_EQ(test::readHostFile(driveA.file("kpdnone.004")), "");
  EXPECT_FALSE(test::hostFileExists(driveA.file("other.001")));
  EXPECT_FALSE(test::hostFileExists(driveA.file("OLD.TXT")));
  EXPECT_FALSE(test::hostFileExists(driveA.file("dat.001")));
  EXPECT_TRUE(test::hostFileExists(driveA.file("KEEP/INSIDE.TXT")));
  // That dat.001 is absent at the end would also hold if it had never been created, so the logged
  // delete is needed to show that the backup removed it during the run.
  EXPECT_TRUE(std::find(suite.disk.log().begin(), suite.disk.log().end(), "delete A:dat.001") !=
              suite.disk.log().end());
  EXPECT_TRUE(test::readHostFile(suite.path("DATA/other.001")) == "not a data file");
}

TEST_F(Kp0backTest, TheEntryScreenAndTheDiskPrompt) {
  suite.keys("{Enter}");  // the script ends at the prompt for disk 1
  auto run = suite.run("KP0BACK");
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.row(2), "                                 Data Backup");
  EXPECT_EQ(run.row(6), "          Enter Destination Drive Letter A: or B:  A:");
  EXPECT_EQ(run.row(10), "                   Place Backup Disk Number  1  in Drive A:");
  EXPECT_EQ(run.row(11), "        **** Data on Diskett Used for Backup Will First Be Erased ****");
  EXPECT_EQ(run.row(12), "                    Press any Key to Continue 'F1' to Exit");
  const SharedContext& c = suite.context;
  // The title row has the normal colours swapped: NormalBg is passed first here, where KP0COPY
  // passes a value based on NormalFg first for its own row 2.
  EXPECT_EQ(suite.screen.at(2, 1).attr,
            attributeOf(static_cast<int>(c.NormalBg), static_cast<int>(c.NormalFg)));
  // Erasing has to wait for the key at this prompt, so reaching it must leave the disk log free of
  // operations.
  EXPECT_TRUE(suite.disk.touchedNothing());
}

// Drive A: reaches the data directory through another name: erasing it would erase the
// store's data, so the backup refuses the drive and touches nothing.
TEST_F(Kp0backTest, ADriveThatIsTheDataDirectoryIsRefused) {
  // rmdir removes a directory only when it is empty, so the link must be in place before a data
  // file is written. After that, writeData goes through the link and kpdfin.001 lands in the
  // directory of drive A:.
  ASSERT_EQ(::rmdir(suite.path("DATA").c_str()), 0);
  ASSERT_EQ(::symlink(driveA.path().c_str(), suite.path("DATA").c_str()), 0);
  writeData("kpdfin.001", "financial");
  suite.keys("{Enter}");
  auto run = suite.run("KP0BACK");
  EXPECT_TRUE(run.shows("is set to the data directory or the current")) << run.failure;
  EXPECT_FALSE(run.shows("Place Backup Disk"));
  EXPECT_TRUE(suite.disk.touchedNothing());
  EXPECT_EQ(test::readHostFile(driveA.file("kpdfin.001")), "financial");
}

TEST_F(Kp0backTest, ALowerCaseBPicksDriveB) {
  writeData("kpdfin.001", "financial");
  // The typed letter takes the place of the default A:, and x is the key for the disk prompt.
  suite.keys("b{Enter}x");
  auto run = suite.run("KP0BACK");
  ASSERT_TRUE(endedInMainMenu(run)) << run.failure;
  EXPECT_EQ(test::readHostFile(driveB.file("kpdfin.001")), "financial");
  EXPECT_FALSE(test::hostFileExists(driveA.file("kpdfin.001")));
}

TEST_F(Kp0backTest, ALetterOtherThanAOrBBeepsAndAsksAgain) {
  // The Enter belongs to the refused letter. If it reached the entry that is asked again, it would
  // accept the default A: and the disk prompt would appear.
  suite.keys("c{Enter}");
  auto run = suite.run("KP0BACK");
  EXPECT_EQ(run.status, 3);  // waiting at the drive entry again
  // This has to be an ASSERT, because the next line reads element 0 and an empty log has none.
  ASSERT_EQ(suite.speaker.log().size(), 1u);
  EXPECT_TRUE(suite.speaker.log()[0].beep);
  EXPECT_EQ(run.row(6), "          Enter Destination Drive Letter A: or B:  A:");
  EXPECT_FALSE(run.shows("Place Backup Disk"));
}

TEST_F(Kp0backTest, AFullDisketteAsksForTheNextOneWithNothingHalfWrittenLeft) {
  writeData("kpda.001", patterned(8'000, 1));
  writeData("kpdb.001", patterned(8'000, 2));
  // The order is taken from the listing rather than assumed from the names, so order[0] is
  // whichever file the backup copies first.
  std::vector<std::string> order = dataFiles();
  ASSERT_EQ(order.size(), 2u);
  suite.disk.fillAfter("A:", 12'000);  // room for the first file and half the second
  suite.keys("{Enter}x");              // the script ends at the prompt for disk 2
  auto run = suite.run("KP0BACK");
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.row(10), "                   Place Backup Disk Number  2  in Drive A:");
  EXPECT_EQ(test::readHostFile(driveA.file(order[0])),
            test::readHostFile(suite.path("DATA/" + order[0])));
  // The first file leaves 4'000 bytes of room for the 8'000 of the second. What was written of it
  // must be removed, or the first diskette would hold a cut-off file that looks like a backup.
  EXPECT_FALSE(test::hostFileExists(driveA.file(order[1])));
}

TEST_F(Kp0backTest, TheFileThatDidNotFitIsCopiedAgainFromItsFirstByteOntoTheNextDiskette) {
  writeData("kpda.001", patterned(8'000, 1));
  writeData("kpdb.001", patterned(8'000, 2));
  std::vector<std::string> order = dataFiles();
  ASSERT_EQ(order.size(), 2u);
  std::string second = "A:" + order[1];
  suite.disk.fillAfter("A:", 12'000);
  int starts = 0;
  // The hook runs before a write is carried out, and a write of the second file at offset 0 marks
  // the start of an attempt. The first attempt meets the 12'000-byte limit; the second raises the
  // limit just before its own write. The locals are captured by reference, so they must outlive
  // the run.
  suite.disk.beforeWrite = [&](const std::string& name, uint64_t offset, size_t) {
    if (name == second && offset == 0 && ++starts == 2)
      suite.disk.fillAfter("A:", uint64_t{1} << 40);  // disk 2 has room
  };
  // The x answers the prompt for disk 1 and the y the prompt for disk 2.
  suite.keys("{Enter}xy");
  auto run = suite.run("KP0BACK");
  ASSERT_TRUE(endedInMainMenu(run)) << run.failure;
  EXPECT_EQ(starts, 2);
  EXPECT_EQ(test::readHostFile(driveA.file(order[1])),
            test::readHostFile(suite.path("DATA/" + order[1])));

  // The partial copy goes before disk 2 is asked for; the copy then starts again at 0.
  const std::vector<std::string>& log = suite.disk.log();
  // The three searches are chained, each starting where the one before stopped, so they prove the
  // order delete, create, write. A search for the create from the beginning could be satisfied by
  // an entry made for disk 1.
  auto partial = std::find(log.begin(), log.end(), "delete " + second);
  ASSERT_NE(partial, log.end());
  auto probe = std::find(partial, log.end(), "create A:dat.001");
  ASSERT_NE(probe, log.end());
  EXPECT_NE(std::find(probe, log.end(), "write " + second + " 0 8000"), log.end());
}

TEST_F(Kp0backTest, TheExitKeyAtADiskPromptLeavesTheDisketteUntouched) {
  writeData("kpdfin.001", "financial");
  test::writeHostFile(driveA.file("OLD.TXT"), "kept");
  suite.keys("{Enter}{F1}");
  auto run = suite.run("KP0BACK");
  ASSERT_TRUE(endedInMainMenu(run)) << run.failure;
  // The prompt has already announced the erasing at this point, so F1 must be handled before the
  // first disk operation.
  EXPECT_TRUE(suite.disk.touchedNothing());
  EXPECT_EQ(test::readHostFile(driveA.file("OLD.TXT")), "kept");

  suite.keys("{F1}");  // at the drive entry
  run = suite.run("KP0BACK");
  ASSERT_TRUE(endedInMainMenu(run)) << run.failure;
  EXPECT_TRUE(suite.disk.touchedNothing());
}

// An empty list of files must not end the backup early: the disk prompt and the erasing still take
// place, and dat.001 is not left behind.
TEST_F(Kp0backTest, WithNoDataFilesDiskOneIsStillErased) {
  test::writeHostFile(driveA.file("OLD.TXT"), "old");
  suite.keys("a{Enter}x");
  auto run = suite.run("KP0BACK");
  ASSERT_TRUE(endedInMainMenu(run)) << run.failure;
  EXPECT_FALSE(test::hostFileExists(driveA.file("OLD.TXT")));
  EXPECT_FALSE(test::hostFileExists(driveA.file("dat.001")));
}

TEST_F(Kp0backTest, AnErrorOtherThanAFullDisketteTakesTheErrorTrap) {
  writeData("kpdfin.001", patterned(100, 1));
  // A full disk leads to a prompt for another diskette, but a device error has to end the backup
  // through the error trap. The last Enter in the script is for the trap, before the main menu
  // comes back.
  suite.disk.failWrite(1, err::kDeviceIo);
  suite.keys("{Enter}x{Enter}");
  auto run = suite.run("KP0BACK");
  ASSERT_TRUE(endedInMainMenu(run)) << run.failure;
  // The first 29 characters end at "LI", so what follows is not compared. The entry names the
  // program KP0bkup although it is started as KP0BACK.
  EXPECT_EQ(test::readHostFile(suite.path("KPDELOG")).substr(0, 29),
            "PROG KP0bkup   ERROR   57  LI");
}

TEST(Kp0backDriveTest, ADriveWithoutADirectoryIsExplainedAndNothingIsWritten) {
  test::TempDir missingParent;
  // B: is set to a directory that is never created and A: is left out of the map, which gives two
  // different refusals from one suite.
  test::HeadlessSuite suite{{{'B', missingParent.file("no-such-dir")}}};
  // This suite is built without the fixture, so it registers its own KP0000. Leaving the backup
  // then has a main menu to start, and that program ends the run.
  suite.programs.push_back({"KP0000", "test main menu", ProgramKind::kSuite, &test::endsTheSuite});
  test::writeHostFile(suite.path("kpdfin.001"), "financial");
  suite.keys("{Enter}");  // drive A: has no directory set
  auto run = suite.run("KP0BACK");
  EXPECT_EQ(run.status, 3);
  EXPECT_TRUE(run.shows("Drive A: has no directory set")) << run.screen;
  EXPECT_TRUE(run.shows("--drive A=DIR"));
  EXPECT_FALSE(run.shows("Place Backup Disk"));

  suite.keys("B{Enter}");  // drive B:'s directory does not exist
  run = suite.run("KP0BACK");
  EXPECT_TRUE(run.shows("Drive B: is not ready")) << run.screen;

  // Enter tries A: and is refused again, then F1 leaves from the drive entry, which makes KP0000
  // the last program started.
  suite.keys("{Enter}{F1}");
  run = suite.run("KP0BACK");
  EXPECT_TRUE(sameProgramName(run.started.back(), "KP0000"));
  EXPECT_TRUE(suite.disk.touchedNothing());
  // A refused drive must not have its missing directory created as a side effect.
  EXPECT_FALSE(test::hostFileExists(missingParent.file("no-such-dir")));
}

TEST(Kp0backDriveTest, TheDiskPromptForAUsableDriveShowsNoWordOfTheDriveBefore) {
  test::TempDir driveA;
  test::HeadlessSuite suite{{{'A', driveA.path()}}};
  suite.keys("B{Enter}{Enter}");  // drive B: has no directory set; then A:
  auto run = suite.run("KP0BACK");
  EXPECT_EQ(run.status, 3);  // waiting at the prompt for disk 1
  EXPECT_EQ(run.row(10), "                   Place Backup Disk Number  1  in Drive A:");
  // Both phrases belong to the refusal of B:, which was on the screen before A: was accepted. If
  // it were not cleared, the prompt would stand beside a complaint about another drive.
  EXPECT_FALSE(run.shows("Drive B:")) << run.screen;
  EXPECT_FALSE(run.shows("kps.conf")) << run.screen;
}

TEST(Kp0backDriveTest, ADriveSetToTheDataDirectoryIsRefusedBeforeAnythingIsErased) {
  test::TempDir data;
  test::HeadlessSuite suite{{{'A', data.path()}}};
  test::writeHostFile(data.file("KPDFIN.001"), "financial");
  // The data directory is named through the drive itself here, not through a link as in the
  // fixture test. The refusal must therefore hold for a DataPath that begins with a drive letter.
  suite.context.DataPath = "A:\\";
  suite.keys("{Enter}");
  auto run = suite.run("KP0BACK");
  EXPECT_EQ(run.status, 3);
  EXPECT_TRUE(run.shows("is set to the data directory")) << run.screen;
  EXPECT_FALSE(run.shows("Place Backup Disk"));
  EXPECT_EQ(test::readHostFile(data.file("KPDFIN.001")), "financial");
}

}  // namespace
}  // namespace kps

namespace kps {
namespace {

// The drive problems are the suite's own texts: they are broken between words to fit the
// screen from column 11, never inside a word.
TEST(Kp0backDriveTest, TheDriveProblemsAreBrokenBetweenWords) {
  test::TempDir missingParent;
  test::TempDir data;
  test::writeHostFile(data.file("KPDFIN.001"), "financial");
  // The text field is the whole message with single spaces, as it reads once the screen rows are
  // joined again.
  struct Case {
    std::map<char, std::string> drives;
    const char* keys;
    std::string text;
  } cases[] = {
      {{},
       "{Enter}",
       "Drive A: has no directory set: nothing was written. Set one with kps --drive A=DIR or "
       "\"drive A = DIR\" in kps.conf."},
      {{{'B', missingParent.file("none")}},
       "B{Enter}",
       "Drive B: is not ready: the directory set for it does not exist. Check \"drive B = DIR\" "
       "in kps.conf."},
      {{{'A', "."}},
       "{Enter}",
       "Drive A: is set to the data directory or the current directory, which the backup would "
       "erase. Set \"drive A = DIR\" to another one."},
  };
  for (Case& c : cases) {
    test::HeadlessSuite suite{c.drives};
    // The last case alone has an A: in its map. Pointing DataPath at that drive brings out the
    // data directory refusal.
    if (c.drives.count('A')) suite.context.DataPath = "A:\\";
    suite.keys(c.keys);
    auto run = suite.run("KP0BACK");
    std::string joined;
    // Up to four rows are read, stopping at the first with nothing past column 10. They are joined
    // with one space, so a break inside a word would leave a space in it and fail the comparison,
    // as would a message that runs on below row 11.
    for (int row = 8; row <= 11 && run.row(row).size() > 10; ++row) {
      EXPECT_EQ(run.row(row).substr(0, 10), std::string(10, ' ')) << row;
      joined += (joined.empty() ? "" : " ") + run.row(row).substr(10);
    }
    EXPECT_EQ(joined, c.text) << run.screen;
  }
}

}  // namespace
}  // namespace kps

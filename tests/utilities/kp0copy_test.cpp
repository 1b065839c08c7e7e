/*
 * Plays scripted keystrokes into KP0COPY on a headless suite, then checks the screen, the data
 * files and the logs. A script gives the source store, the target store, twelve marks and a menu
 * choice; each key acts on wherever the earlier ones led, so one key too many or too few shifts
 * the rest. A script that runs out stops the run with status 3, which lets a test look at a
 * waiting screen; complete scripts are checked with endedInMainMenu. The last test calls
 * copyDataFile directly on a host disk.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/runtime.h"
#include "frame/text_file.h"
#include "platform/error.h"
#include "platform/host_disk.h"
#include "support/headless_suite.h"
#include "support/store_fixture.h"
#include "utilities/block_copy.h"

namespace kps {
namespace {

using test::patterned;

// Runs within one test share the suite, so files left by one run are still there for the next.
class Kp0copyTest : public test::StoreFixture {};

// Store numbers, then marks: "c" on entry i (1-based) and Enter on the others.
std::string marksFor(int entry) {
  std::string keys;
  // A "c" moves on by itself and takes no Enter: marksFor(3) is two Enters, "c" and nine Enters,
  // which ends past entry 12, in the menu. A number outside 1 to 12 would mark nothing.
  for (int i = 1; i <= 12; ++i) keys += i == entry ? "c" : "{Enter}";
  return keys;
}

TEST_F(Kp0copyTest, TheMarkingScreenShowsTheStoresAndTheTwelveFilesMarkedN) {
  // The store number field closes when its two characters are filled, so "12" needs no Enter while
  // "5" does.
  suite.keys("5{Enter}12");  // the script ends at the first mark
  auto run = suite.run("KP0COPY");
  EXPECT_EQ(run.status, 3);
  // The title has 23 characters, so centring it in 80 columns puts (80 - 23) / 2 = 28 spaces
  // before it.
  EXPECT_EQ(run.row(1), std::string(28, ' ') + "Data file copy function");
  EXPECT_EQ(run.row(2), "NOTE : Copying data to a file will destroy any     OPTIONS :");
  EXPECT_EQ(run.row(9), std::string(15, ' ') + "[ Copy data files from store #005 to store #012 ]");
  // Entry i stands on row 11 + i: entry 1 on row 12, entry 9 on row 20, entry 12 on row 23.
  EXPECT_EQ(run.row(12), "Inventory                N");
  EXPECT_EQ(run.row(20), "Financial File Definitio N");  // 25 characters cut to 24
  EXPECT_EQ(run.row(23), "Internals                N");
  const SharedContext& c = suite.context;
  EXPECT_EQ(suite.screen.at(2, 1).attr,
            attributeOf(static_cast<int>(c.NormalFg) + 24, static_cast<int>(c.NormalBg)));
  EXPECT_EQ(suite.screen.at(9, 20).attr,
            attributeOf(static_cast<int>(c.NormalFg) + 8, static_cast<int>(c.TitleFg)));
  EXPECT_EQ(suite.screen.at(10, 79).ch, 0xCD);
  EXPECT_TRUE(suite.disk.touchedNothing());
}

TEST_F(Kp0copyTest, StoreNumbersOutsideOneToNinetyNineAreRefusedAndAskedAgain) {
  // Zero, nothing typed, letters and a sign. "AB" and "-1" fill the field and so are checked
  // without Enter. Each case has its own suite because its run stops in the error box.
  for (const char* typed : {"0{Enter}", "{Enter}", "AB", "-1"}) {
    test::HeadlessSuite local;
    local.context.DataPath = "";
    local.keys(typed);  // the script ends in the error box
    auto run = local.run("KP0COPY");
    EXPECT_EQ(run.status, 3) << typed;
    EXPECT_TRUE(run.shows("Invalid selection")) << typed;
    EXPECT_TRUE(run.shows("Data entry error [ ")) << typed;
    EXPECT_EQ(local.speaker.log().size(), 7u) << typed;
  }
  // Esc closes the error box for 0, 7 is accepted as source, Backspace in the target returns to
  // the source, and 9 replaces the 7; hence #009 to #099.
  suite.keys(
      "0{Enter}{Esc}7{Enter}{Bksp}9{Enter}99");  // back from the target asks the source again
  auto run = suite.run("KP0COPY");
  EXPECT_TRUE(run.shows("[ Copy data files from store #009 to store #099 ]"));
}

TEST_F(Kp0copyTest, ALowerCaseMarkIsStoredAsCAndEnterKeepsTheMark) {
  suite.keys("1{Enter}2{Enter}c{Enter}");  // ends at entry 3
  auto run = suite.run("KP0COPY");
  EXPECT_EQ(run.row(12), "Inventory                C");
  EXPECT_EQ(run.row(13), "Sales items              N");
}

TEST_F(Kp0copyTest, AMarkOtherThanCOrNIsRefusedAndTheSameEntryAskedAgain) {
  suite.keys("1{Enter}2{Enter}x");  // ends in the error box
  auto run = suite.run("KP0COPY");
  EXPECT_TRUE(run.shows("Invaild selection [C]=Copy/[N]=do Not copy..."));
  // The key typed was "x": the mark is put in upper case before it is refused and shown.
  EXPECT_TRUE(run.shows("Data entry error [ X ]"));

  // After Esc the same entry is asked again: "c" marks it.
  writeData("KPDINVT.001", "inventory");
  suite.keys("1{Enter}2{Enter}x{Esc}c");
  for (int i = 2; i <= 12; ++i) suite.keys("{Enter}");
  // The menu opens on "Change files", so one Down reaches "Copy files".
  suite.keys("{Down}{Enter}");
  auto copied = suite.run("KP0COPY");
  EXPECT_TRUE(endedInMainMenu(copied)) << copied.failure;
  EXPECT_EQ(readData("KPDINVT.002"), "inventory");
}

TEST_F(Kp0copyTest, BackOnTheFirstMarkGoesToTheLastAndPastTheLastOpensTheMenu) {
  writeData("KPDINTRN.005", "internals of store 5");
  suite.keys("5{Enter}12{Bksp}c");  // Backspace on entry 1, then "c" on entry 12
  auto run = suite.run("KP0COPY");
  EXPECT_EQ(run.status, 3);  // waiting in the menu
  EXPECT_EQ(run.row(23), "Internals                C");
  EXPECT_TRUE(run.shows("Copy files"));
  EXPECT_TRUE(run.shows("Exit-DO NOT COPY"));

  suite.keys("5{Enter}12{Bksp}c{Down}{Enter}");
  auto copied = suite.run("KP0COPY");
  EXPECT_TRUE(endedInMainMenu(copied)) << copied.failure;
  EXPECT_EQ(readData("KPDINTRN.012"), "internals of store 5");
  EXPECT_FALSE(dataExists("KPDINVT.012"));
}

TEST_F(Kp0copyTest, CopyFilesReplacesTheTargetByAnExactCopyUnderDataPath) {
  writeData("KPDINVT.005", patterned(100, 1));
  writeData("KPDINVT.012", patterned(300, 2));
  writeData("KPDITEM.005", patterned(50, 3));
  writeData("KPDITEM.012", patterned(70, 4));
  // This source exists but stays marked N, so a KPDINTRN.012 would mean that an unmarked entry was
  // copied.
  writeData("KPDINTRN.005", patterned(40, 5));
  suite.keys("5{Enter}12" + marksFor(1) + "{Down}{Enter}");
  auto run = suite.run("KP0COPY");
  EXPECT_TRUE(endedInMainMenu(run)) << run.failure;
  EXPECT_EQ(readData("KPDINVT.012"), patterned(100, 1));  // 100 bytes over 300 leaves 100
  EXPECT_EQ(readData("KPDINVT.005"), patterned(100, 1));
  EXPECT_EQ(readData("KPDITEM.012"), patterned(70, 4));  // marked N: untouched
  EXPECT_FALSE(dataExists("KPDINTRN.012"));
  EXPECT_FALSE(dataExists(temporaryNameFor("KPDINVT.012")));
  EXPECT_TRUE(run.shows("Copying data files.  One moment please..."));
}

TEST_F(Kp0copyTest, BackspaceFromTheLastMarkWalksBackAndChangeFilesStartsAgainAtTheFirst) {
  writeData("KPDPROJ.003", "projection");
  writeData("KPDRECP.003", "recipes");
  // Entries 1-11 Enter, Backspace on entry 12 goes back to 11, Enter, Enter: the menu.
  // "Change files" (item 1) starts at entry 1 again: 3 Enters, "c" on entry 4, 8 Enters.
  std::string keys = "3{Enter}4{Enter}";
  for (int i = 1; i <= 11; ++i) keys += "{Enter}";
  // Backspace goes to entry 11, two Enters pass 11 and 12 into the menu, and the third picks
  // "Change files". Had Backspace stayed on 12, the third Enter would already be spent on entry 1
  // and the "c" below would fall on entry 5.
  keys += "{Bksp}{Enter}{Enter}{Enter}";
  keys += "{Enter}{Enter}{Enter}c";
  for (int i = 5; i <= 12; ++i) keys += "{Enter}";
  keys += "{Down}{Enter}";
  suite.keys(keys);
  auto run = suite.run("KP0COPY");
  EXPECT_TRUE(endedInMainMenu(run)) << run.failure;
  EXPECT_EQ(readData("KPDPROJ.004"), "projection");
  EXPECT_FALSE(dataExists("KPDRECP.004"));
}

TEST_F(Kp0copyTest, TheExitItemAndTheExitKeyLeaveWithoutWritingAnything) {
  writeData("KPDINVT.005", "five");
  // Two ways out of the menu: the exit key, and Up, which wraps from the first item to the exit
  // item. Entry 1 is marked and its source exists, so only leaving prevents the copy.
  for (const std::string& leave : {std::string("{F1}"), std::string("{Up}{Enter}")}) {
    suite.disk.clearLog();
    suite.keys("5{Enter}6{Enter}c{F1}" + leave);  // F1 in the marks opens the menu
    auto run = suite.run("KP0COPY");
    EXPECT_TRUE(endedInMainMenu(run)) << leave << run.failure;
    EXPECT_TRUE(suite.disk.touchedNothing()) << leave;
    EXPECT_FALSE(dataExists("KPDINVT.006")) << leave;
  }
  suite.disk.clearLog();
  // Here F1 leaves at once, with no menu in between.
  suite.keys("{F1}");  // at the first store number
  auto run = suite.run("KP0COPY");
  EXPECT_TRUE(endedInMainMenu(run));
  EXPECT_TRUE(suite.disk.touchedNothing());
}

TEST_F(Kp0copyTest, ASourceOverTwoMillionBytesIsCopiedLikeAnyOther) {
  std::string big = patterned(2'048'001, 9);
  writeData("KPDSRECP.001", big);
  suite.keys("1{Enter}2{Enter}" + marksFor(6) + "{Down}{Enter}");
  auto run = suite.run("KP0COPY");
  EXPECT_TRUE(endedInMainMenu(run)) << run.failure;
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both two-megabyte strings on a
  // mismatch.
  EXPECT_TRUE(readData("KPDSRECP.002") == big);
}

TEST_F(Kp0copyTest, AFailedCopyLeavesTheOldTargetWholeAndTakesTheErrorTrap) {
  writeData("KPDEMP.001", patterned(60'000, 1));
  writeData("KPDEMP.002", patterned(500, 2));
  // The 60,000 bytes take at least three writes, so the fault comes after part of the copy is
  // written. It is counted in writes: a new write ahead of the copy would move it to an earlier
  // block.
  suite.disk.failWrite(3, err::kDiskFull);  // the third block of the copy
  // The extra Enter at the end answers the error trap, after which the run goes on to the main
  // menu.
  suite.keys("1{Enter}2{Enter}" + marksFor(3) + "{Down}{Enter}{Enter}");
  auto run = suite.run("KP0COPY");
  EXPECT_TRUE(endedInMainMenu(run)) << run.failure;
  EXPECT_EQ(readData("KPDEMP.002"), patterned(500, 2));
  EXPECT_FALSE(dataExists(temporaryNameFor("KPDEMP.002")));
  // Error 61 is the disk-full error set above; only the first 29 characters are compared, up to
  // "LI".
  EXPECT_EQ(test::readHostFile(suite.path("KPDELOG")).substr(0, 29),
            "PROG KP0COPY   ERROR   61  LI");
}

TEST_F(Kp0copyTest, TheSameStoreAsSourceAndTargetLeavesTheFileAsItWas) {
  writeData("KPDPOS.007", patterned(25'000, 7));
  // Source and target are one file here: a copy that emptied its target before reading the source
  // would lose the data.
  suite.keys("7{Enter}7{Enter}" + marksFor(11) + "{Down}{Enter}");
  auto run = suite.run("KP0COPY");
  EXPECT_TRUE(endedInMainMenu(run)) << run.failure;
  EXPECT_EQ(readData("KPDPOS.007"), patterned(25'000, 7));
}

TEST_F(Kp0copyTest, AFileTheSourceStoreLacksIsReportedAndSkippedAndTheTargetKeptAsItWas) {
  const std::string target = patterned(1'000, 3);
  writeData("KPDINVT.003", target);
  writeData("kpditem.009", "sales items of store 9");  // a lower-case source is found too
  std::string marks = "cc";                            // Inventory and Sales items
  for (int i = 3; i <= 12; ++i) marks += "{Enter}";
  suite.keys("9{Enter}3{Enter}" + marks + "{Down}{Enter}");
  auto waiting = suite.run("KP0COPY");
  EXPECT_EQ(waiting.status, 3);  // the note waits for a key
  EXPECT_EQ(waiting.row(12), "Inventory                C  Not copied: DATA\\KPDINVT.009 is missing")
      << waiting.screen;
  EXPECT_EQ(waiting.row(13), "Sales items              C");
  EXPECT_TRUE(waiting.shows("Some files were not copied.  Press any key to return"));
  EXPECT_TRUE(readData("KPDINVT.003") == target);  // byte for byte
  EXPECT_FALSE(dataExists("KPDINVT.009"));
  EXPECT_FALSE(dataExists("kpdinvt.009"));
  // The missing first file does not stop the run: the second marked file is still copied.
  EXPECT_EQ(readData("KPDITEM.003"), "sales items of store 9");
  std::string log = test::readHostFile(suite.path("KPSRUN.LOG"));
  EXPECT_NE(log.find("KP0COPY   DATA\\KPDINVT.009 is missing: DATA\\KPDINVT.003 is left as it was"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("DATA\\KPDITEM.009 copied to DATA\\KPDITEM.003"), std::string::npos) << log;

  // The trailing space is the key press that the note waits for; without it the run would stop at
  // status 3 as above.
  suite.keys("9{Enter}3{Enter}" + marks + "{Down}{Enter} ");
  auto run = suite.run("KP0COPY");
  EXPECT_TRUE(endedInMainMenu(run)) << run.failure;
  EXPECT_TRUE(readData("KPDINVT.003") == target);
}

TEST(DataFileCopyTest, AMissingSourceIsErrorFiftyThreeAndTheTargetStaysAsItWas) {
  test::TempDir dir;
  HostDisk disk(dir.path(), {});
  // The target is in upper case on the host while the call names it in lower case, so the check
  // also covers a target found by another letter case.
  test::writeHostFile(dir.file("KPD055.002"), "old polling control");
  try {
    copyDataFile(disk, "kpd055.001", "kpd055.002");
    // Reached only if the copy returns without throwing, which would otherwise pass unnoticed.
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.number(), err::kFileNotFound);
  }
  // Looking for the source must not create an empty file under its name.
  EXPECT_FALSE(test::hostFileExists(dir.file("kpd055.001")));
  EXPECT_EQ(test::readHostFile(dir.file("KPD055.002")), "old polling control");
}

}  // namespace
}  // namespace kps

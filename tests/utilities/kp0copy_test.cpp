#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/runtime.h"
#include "frame/text_file.h"
#include "platform/error.h"
#include "support/headless_suite.h"
#include "support/store_fixture.h"
#include "utilities/block_copy.h"

namespace kps {
namespace {

using test::patterned;

class Kp0copyTest : public test::StoreFixture {};

// Store numbers, then marks: "c" on entry i (1-based) and Enter on the others.
std::string marksFor(int entry) {
  std::string keys;
  for (int i = 1; i <= 12; ++i) keys += i == entry ? "c" : "{Enter}";
  return keys;
}

TEST_F(Kp0copyTest, TheMarkingScreenShowsTheStoresAndTheTwelveFilesMarkedN) {
  suite.keys("5{Enter}12");  // the script ends at the first mark
  auto run = suite.run("KP0COPY");
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.row(1), std::string(28, ' ') + "Data file copy function");
  EXPECT_EQ(run.row(2), "NOTE : Copying data to a file will destroy any     OPTIONS :");
  EXPECT_EQ(run.row(9), std::string(15, ' ') + "[ Copy data files from store #005 to store #012 ]");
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
  EXPECT_TRUE(run.shows("Data entry error [ X ]"));

  // After Esc the same entry is asked again: "c" marks it.
  writeData("kpdinvt.001", "inventory");
  suite.keys("1{Enter}2{Enter}x{Esc}c");
  for (int i = 2; i <= 12; ++i) suite.keys("{Enter}");
  suite.keys("{Down}{Enter}");
  auto copied = suite.run("KP0COPY");
  EXPECT_TRUE(endedInMainMenu(copied)) << copied.failure;
  EXPECT_EQ(readData("kpdinvt.002"), "inventory");
}

TEST_F(Kp0copyTest, BackOnTheFirstMarkGoesToTheLastAndPastTheLastOpensTheMenu) {
  writeData("kpdintrn.005", "internals of store 5");
  suite.keys("5{Enter}12{Bksp}c");  // Backspace on entry 1, then "c" on entry 12
  auto run = suite.run("KP0COPY");
  EXPECT_EQ(run.status, 3);  // waiting in the menu
  EXPECT_EQ(run.row(23), "Internals                C");
  EXPECT_TRUE(run.shows("Copy files"));
  EXPECT_TRUE(run.shows("Exit-DO NOT COPY"));

  suite.keys("5{Enter}12{Bksp}c{Down}{Enter}");
  auto copied = suite.run("KP0COPY");
  EXPECT_TRUE(endedInMainMenu(copied)) << copied.failure;
  EXPECT_EQ(readData("kpdintrn.012"), "internals of store 5");
  EXPECT_FALSE(dataExists("kpdinvt.012"));
}

TEST_F(Kp0copyTest, CopyFilesReplacesTheTargetByAnExactCopyUnderDataPath) {
  writeData("kpdinvt.005", patterned(100, 1));
  writeData("kpdinvt.012", patterned(300, 2));
  writeData("kpditem.005", patterned(50, 3));
  writeData("kpditem.012", patterned(70, 4));
  writeData("kpdintrn.005", patterned(40, 5));
  suite.keys("5{Enter}12" + marksFor(1) + "{Down}{Enter}");
  auto run = suite.run("KP0COPY");
  EXPECT_TRUE(endedInMainMenu(run)) << run.failure;
  EXPECT_EQ(readData("kpdinvt.012"), patterned(100, 1));  // 100 bytes over 300 leaves 100
  EXPECT_EQ(readData("kpdinvt.005"), patterned(100, 1));
  EXPECT_EQ(readData("kpditem.012"), patterned(70, 4));  // marked N: untouched
  EXPECT_FALSE(dataExists("kpdintrn.012"));
  EXPECT_FALSE(dataExists(temporaryNameFor("kpdinvt.012")));
  EXPECT_TRUE(run.shows("Copying data files.  One moment please..."));
}

TEST_F(Kp0copyTest, BackspaceFromTheLastMarkWalksBackAndChangeFilesStartsAgainAtTheFirst) {
  writeData("kpdproj.003", "projection");
  writeData("kpdrecp.003", "recipes");
  // Entries 1-11 Enter, Backspace on entry 12 goes back to 11, Enter, Enter: the menu.
  // "Change files" (item 1) starts at entry 1 again: 3 Enters, "c" on entry 4, 8 Enters.
  std::string keys = "3{Enter}4{Enter}";
  for (int i = 1; i <= 11; ++i) keys += "{Enter}";
  keys += "{Bksp}{Enter}{Enter}{Enter}";
  keys += "{Enter}{Enter}{Enter}c";
  for (int i = 5; i <= 12; ++i) keys += "{Enter}";
  keys += "{Down}{Enter}";
  suite.keys(keys);
  auto run = suite.run("KP0COPY");
  EXPECT_TRUE(endedInMainMenu(run)) << run.failure;
  EXPECT_EQ(readData("kpdproj.004"), "projection");
  EXPECT_FALSE(dataExists("kpdrecp.004"));
}

TEST_F(Kp0copyTest, TheExitItemAndTheExitKeyLeaveWithoutWritingAnything) {
  writeData("kpdinvt.005", "five");
  for (const std::string& leave : {std::string("{F1}"), std::string("{Up}{Enter}")}) {
    suite.disk.clearLog();
    suite.keys("5{Enter}6{Enter}c{F1}" + leave);  // F1 in the marks opens the menu
    auto run = suite.run("KP0COPY");
    EXPECT_TRUE(endedInMainMenu(run)) << leave << run.failure;
    EXPECT_TRUE(suite.disk.touchedNothing()) << leave;
    EXPECT_FALSE(dataExists("kpdinvt.006")) << leave;
  }
  suite.disk.clearLog();
  suite.keys("{F1}");  // at the first store number
  auto run = suite.run("KP0COPY");
  EXPECT_TRUE(endedInMainMenu(run));
  EXPECT_TRUE(suite.disk.touchedNothing());
}

TEST_F(Kp0copyTest, ASourceOverTwoMillionBytesIsCopiedLikeAnyOther) {
  std::string big = patterned(2'048'001, 9);
  writeData("kpdsrecp.001", big);
  suite.keys("1{Enter}2{Enter}" + marksFor(6) + "{Down}{Enter}");
  auto run = suite.run("KP0COPY");
  EXPECT_TRUE(endedInMainMenu(run)) << run.failure;
  EXPECT_TRUE(readData("kpdsrecp.002") == big);
}

TEST_F(Kp0copyTest, AFailedCopyLeavesTheOldTargetWholeAndTakesTheErrorTrap) {
  writeData("kpdemp.001", patterned(60'000, 1));
  writeData("kpdemp.002", patterned(500, 2));
  suite.disk.failWrite(3, err::kDiskFull);  // the third block of the copy
  suite.keys("1{Enter}2{Enter}" + marksFor(3) + "{Down}{Enter}{Enter}");
  auto run = suite.run("KP0COPY");
  EXPECT_TRUE(endedInMainMenu(run)) << run.failure;
  EXPECT_EQ(readData("kpdemp.002"), patterned(500, 2));
  EXPECT_FALSE(dataExists(temporaryNameFor("kpdemp.002")));
  EXPECT_EQ(test::readHostFile(suite.path("KPDELOG")).substr(0, 29),
            "PROG KP0COPY   ERROR   61  LI");
}

TEST_F(Kp0copyTest, TheSameStoreAsSourceAndTargetLeavesTheFileAsItWas) {
  writeData("kpdpos.007", patterned(25'000, 7));
  suite.keys("7{Enter}7{Enter}" + marksFor(11) + "{Down}{Enter}");
  auto run = suite.run("KP0COPY");
  EXPECT_TRUE(endedInMainMenu(run)) << run.failure;
  EXPECT_EQ(readData("kpdpos.007"), patterned(25'000, 7));
}

TEST(DataFileCopyTest, AMissingSourceIsCreatedEmptyAndEmptiesTheTarget) {
  test::TempDir dir;
  HostDisk disk(dir.path(), {});
  test::writeHostFile(dir.file("KPD055.002"), "old polling control");
  copyDataFile(disk, "kpd055.001", "kpd055.002");
  EXPECT_TRUE(test::hostFileExists(dir.file("kpd055.001")));
  EXPECT_EQ(test::readHostFile(dir.file("KPD055.002")), "");
}

}  // namespace
}  // namespace kps

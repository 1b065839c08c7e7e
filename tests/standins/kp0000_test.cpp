#include <gtest/gtest.h>

#include "frame/record_file.h"
#include "frame/runtime.h"
#include "support/headless_suite.h"

namespace kps {
namespace {

using Names = std::vector<std::string>;

class MainMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name :
         {"KP0FIN1", "KP0FIN4", "KP0COST", "KP0COPY", "KP0BACK", "KP0ED", "KP0DQUE"})
      suite.programs.push_back({name, "arrival", ProgramKind::kSuite, &test::endsTheSuite});
    suite.context.StoreTitle = "  001-MAIN STREET                   ";
    suite.context.StoreRecord = 1;
    suite.context.DataPath = "DATA\\";
  }

  // Moves the bar down `steps` items from the first and chooses.
  test::SuiteRun choose(int steps) {
    std::string keys;
    for (int i = 0; i < steps; ++i) keys += "{Down}";
    suite.keys(keys + "{Enter}");
    return suite.run("KP0000");
  }

  test::HeadlessSuite suite;
};

TEST_F(MainMenuTest, ShowsTheTitleTheStoreAndTheProgramsOfTheSuite) {
  auto run = suite.run("KP0000");
  EXPECT_EQ(run.status, 3);  // waiting for a choice
  EXPECT_NE(run.row(1).find("KPS Back Office - Main Menu"), std::string::npos);
  EXPECT_EQ(run.row(3), "Store:  001-MAIN STREET");
  for (const char* item : {"Financial periods", "Post P.O.S. totals", "Reports", "Line editor",
                           "Manual hourly decode", "Exit to operating system"})
    EXPECT_TRUE(run.shows(item)) << item;
}

TEST_F(MainMenuTest, EachItemStartsItsProgramWithWhatItExpects) {
  struct Case {
    int steps;
    const char* program;
    float functionCode;
    const char* decodeMode;
  };
  const Case cases[] = {
      {0, "KP0FIN1", 0, ""},  {3, "KP0FIN4", 1, ""},
      {7, "KP0COST", 0, ""},  {8, "KP0COPY", 0, ""},
      {9, "KP0BACK", 0, ""},  {10, "KP0ED", 1, ""},
      {11, "KP0DQUE", 0, ""}, {12, "KP0DQUE", 0, "MANUAL"},
      {14, "KP0FIN1", 0, ""},  // past the last item the bar comes round to the first
  };
  for (const Case& c : cases) {
    suite.context.FunctionCode = 0;
    suite.context.Phase = 101;
    suite.context.DecodeMode.clear();
    suite.context.WorkList[0] = "AVG COST";
    auto run = choose(c.steps);
    ASSERT_EQ(run.status, 0) << c.program << " " << run.failure;
    EXPECT_EQ(run.started, (Names{"KP0000", c.program})) << c.steps;
    EXPECT_EQ(run.context.FunctionCode, c.functionCode) << c.program;
    EXPECT_EQ(run.context.DecodeMode, c.decodeMode) << c.program;
    EXPECT_TRUE(run.shows("-WAIT-")) << c.program;
  }
}

TEST_F(MainMenuTest, TheUnattendedJobsComeBackToTheMenuForTheCurrentStore) {
  suite.context.ReturnProgram = "kp0dque";
  suite.context.Phase = 101;
  suite.context.WorkList[0] = "AVG COST";
  auto posting = choose(3);
  EXPECT_EQ(posting.context.ReturnProgram, "KP0000");
  EXPECT_EQ(posting.context.Phase, 0);  // not a queue run: the store stays set
  EXPECT_EQ(posting.context.StoreNumber, "001");

  auto costing = choose(7);
  EXPECT_EQ(costing.context.WorkList[0], "");  // so that it returns to the main menu
}

TEST_F(MainMenuTest, AClearedStoreNumberIsTakenAgainFromTheStoreControlFile) {
  suite.hostDisk.makeDirectory("DATA");
  RecordFile stores(suite.hostDisk, "DATA\\KPD050", 256);
  Record store(std::string(256, ' '));
  store.setText(0, 3, "004");
  stores.write(1, store);
  suite.context.StoreNumber.clear();
  auto run = choose(0);
  EXPECT_EQ(run.context.StoreNumber, "004");
}

TEST_F(MainMenuTest, AProgramThatIsNotInstalledGetsANoticeAndTheMenuAgain) {
  std::erase_if(suite.programs,
                [](const ProgramEntry& entry) { return sameProgramName(entry.name, "KP0FIN3"); });
  suite.keys("{Down}{Down}{Enter}");  // the financial totals editor, taken out
  auto notice = suite.run("KP0000");
  EXPECT_EQ(notice.status, 3);
  EXPECT_TRUE(notice.shows("KP0FIN3, the financial totals editor,"));
  EXPECT_TRUE(notice.shows("is not installed on this computer."));
  EXPECT_FALSE(notice.shows("-WAIT-"));

  suite.keys("{Down}{Down}{Enter}x{Enter}");  // any key, then the first item
  auto run = suite.run("KP0000");
  EXPECT_EQ(run.started, (Names{"KP0000", "KP0FIN1"}));
}

TEST_F(MainMenuTest, TheLastItemAndTheExitKeyEndTheSuite) {
  for (const char* keys : {"{Up}{Enter}", "{F1}", "{Down}{Down}{F1}"}) {
    suite.keys(keys);
    auto run = suite.run("KP0000");
    EXPECT_EQ(run.status, 0) << keys;
    EXPECT_EQ(run.started, Names{"KP0000"}) << keys;
    EXPECT_EQ(suite.keyboard.scriptedKeysLeft(), 0u) << keys;
  }
}

// After a night every device is marked done ("N"); the manual hourly decode is asked for
// by hand and must still take every device, while the plain queue item (a rerun of what
// the night left marked) touches no mark.
TEST_F(MainMenuTest, TheManualHourlyDecodeMarksEveryDeviceForDecoding) {
  suite.hostDisk.makeDirectory("DATA");
  auto writeDevices = [&] {
    RecordFile devices(suite.hostDisk, "DATA\\KPDPCT", 128);
    for (const char* store : {"001", "T01"}) {
      Record device(std::string(128, ' '));
      device.setText(14, 1, "N");
      device.setText(35, 3, store);
      devices.write(devices.recordCount() + 1, device);
    }
  };
  auto flags = [&] {
    RecordFile devices(suite.hostDisk, "DATA\\KPDPCT", 128);
    return devices.readPart(1, 14, 1) + devices.readPart(2, 14, 1);
  };
  writeDevices();
  auto queue = choose(11);
  ASSERT_EQ(queue.status, 0) << queue.failure;
  EXPECT_EQ(flags(), "NN");

  auto manual = choose(12);
  ASSERT_EQ(manual.status, 0) << manual.failure;
  EXPECT_EQ(manual.started, (Names{"KP0000", "KP0DQUE"}));
  EXPECT_EQ(flags(), "YY");  // as the nightly start marks them; the queue skips "T01" itself
}

TEST_F(MainMenuTest, TheManualHourlyDecodeWithoutADeviceFileCreatesNone) {
  suite.hostDisk.makeDirectory("DATA");
  auto run = choose(12);
  ASSERT_EQ(run.status, 0) << run.failure;
  EXPECT_FALSE(test::hostFileExists(suite.path("DATA/KPDPCT")));
}

TEST_F(MainMenuTest, OutsideAStartedSuiteTheMenuDoesNotRun) {
  suite.context = SharedContext{};
  auto run = suite.run("KP0000");
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(run.shows("Main Menu"));
}

}  // namespace
}  // namespace kps

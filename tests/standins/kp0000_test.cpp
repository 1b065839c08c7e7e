#include <gtest/gtest.h>

#include "frame/record_file.h"
#include "frame/run_log.h"
#include "frame/runtime.h"
#include "platform/error.h"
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

  // Any key, and the bar is still on the item chosen: Down is the item after it, and
  // Up Up the first, never the exit item.
  suite.keys("{Down}{Down}{Enter}x{Down}{Enter}");
  auto next = suite.run("KP0000");
  EXPECT_EQ(next.started, (Names{"KP0000", "KP0FIN4"}));
  suite.keys("{Down}{Down}{Enter}x{Up}{Up}{Enter}");
  auto first = suite.run("KP0000");
  EXPECT_EQ(first.started, (Names{"KP0000", "KP0FIN1"}));
}

TEST_F(MainMenuTest, TheLastItemAndTheExitKeyAskFirstAndYesEndsTheSuite) {
  for (const char* keys : {"{Up}{Enter}y", "{F1}Y", "{Down}{Down}{F1}y"}) {
    suite.keys(keys);
    auto run = suite.run("KP0000");
    EXPECT_EQ(run.status, 0) << keys;
    EXPECT_EQ(run.started, Names{"KP0000"}) << keys;
    EXPECT_EQ(suite.keyboard.scriptedKeysLeft(), 0u) << keys;
  }
  suite.keys("{F1}");
  auto asking = suite.run("KP0000");
  EXPECT_EQ(asking.status, 3);
  EXPECT_TRUE(asking.shows("Leave the suite for the operating system?"));
  EXPECT_TRUE(asking.shows("Y = yes, any other key = no"));
  // Any other key is no: the menu again, the bar on the exit item, whose Enter asks again.
  for (const char* no : {"n", "{Enter}", "{F1}", "{Esc}"}) {
    suite.keys(std::string("{F1}") + no + "{Down}{Enter}");
    auto stayed = suite.run("KP0000");
    EXPECT_EQ(stayed.started, (Names{"KP0000", "KP0FIN1"})) << no;
  }
}

// The status line tells how the last unattended job ended, from the run log's last
// closing line, whatever was logged after it.
TEST_F(MainMenuTest, TheStatusLineShowsTheOutcomeOfTheLastJobFromTheRunLog) {
  auto statusLine = [&](const std::string& log) {
    test::writeHostFile(suite.path("KPSRUN.LOG"), log);
    return suite.run("KP0000").row(25);
  };
  EXPECT_EQ(suite.run("KP0000").row(25), "");  // no run log: nothing to tell
  EXPECT_EQ(statusLine("12-24-2026 02:00:00 KP0DQUE   Running system summary reports...\r\n"),
            "");  // a job under way has no outcome yet
  EXPECT_EQ(statusLine("12-24-2026 02:00:00 KP0DQUE   P.O.S. decode and reporting sequence has "
                       "ended...\r\n"
                       "12-24-2026 02:00:01 KP0DQUE   *** job ended normally\r\n"),
            "Last job: KP0DQUE ended normally at 12-24-2026 02:00:01");
  EXPECT_EQ(statusLine("12-24-2026 02:00:01 KP0DQUE   *** job ended normally\r\n"
                       "12-25-2026 09:15:00 KP0FIN4   ***BEGIN JOB KP0FIN4***\r\n"
                       "12-25-2026 09:15:02 KP0FIN4   *** job ended with error 61\r\n"
                       "12-25-2026 09:20:00 KP0COST   a line of a job cut short\r\n"),
            "Last job: KP0FIN4 ended with error 61 at 12-25-2026 09:15:02");
  EXPECT_EQ(statusLine("12-25-2026 02:00:00 KP0DQUE   *** job stopped: waiting for a key\n"),
            "Last job: KP0DQUE waiting for a key at 12-25-2026 02:00:00");
}

// A job started from the menu is closed when control is back in the menu, and the menu
// then shows its outcome.
TEST_F(MainMenuTest, AJobStartedFromTheMenuShowsItsOutcomeWhenTheMenuIsBack) {
  suite.programs.push_back({"KP0COST", "logs and fails", ProgramKind::kSuite, [](Runtime& r) {
                              r.beginProgram("KP0COST", "x");
                              appendRunLog(r, "***BEGIN JOB***");
                              throw Error(err::kDiskFull, "full");
                            }});
  suite.keys("{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}{Enter}");
  auto run = suite.run("KP0000");
  EXPECT_EQ(run.status, 3);  // the menu again
  EXPECT_EQ(run.started, (Names{"KP0000", "KP0COST", "KP0000"}));
  EXPECT_EQ(run.row(25).substr(0, 43), "Last job: KP0COST ended with error 61 at 12");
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

namespace kps {
namespace {

// Reports: the template is chosen here and the report writer gets a "MEN" request for
// it, so that it asks where the report goes; leaving the chooser is the menu again, and
// a name without a preprocessed template is asked again with a beep.
TEST_F(MainMenuTest, ReportsChoosesTheTemplateAndSendsAMenuRequest) {
  suite.programs.push_back({"KP0850", "arrival", ProgramKind::kSuite, &test::endsTheSuite});
  suite.hostDisk.makeDirectory("DATA");
  for (const char* name : {"DATA/DAILYITM.PRE", "DATA/HOURLY.PRE"})
    test::writeHostFile(suite.path(name), "1\n");
  suite.keys("{Down}{Down}{Down}{Down}{Enter}{Right}{Enter}");
  auto run = suite.run("KP0000");
  ASSERT_EQ(run.status, 0) << run.failure;
  EXPECT_EQ(run.started, (Names{"KP0000", "KP0850"}));
  const std::string& request = run.context.ReportRequest;
  EXPECT_TRUE(request == "MEN     DAILYITM" || request == "MEN     HOURLY") << request;
  EXPECT_EQ(run.context.ReturnProgram, "kp0000");

  suite.keys("{Down}{Down}{Down}{Down}{Enter}{F1}{Down}{Down}{Down}{Down}{Enter}");
  auto left = suite.run("KP0000");
  EXPECT_EQ(left.started, (Names{"KP0000", "KP0COPY"}));  // the bar back on Reports

  suite.keys("{Down}{Down}{Down}{Down}{Enter}NOSUCH{Enter}{F1}{Up}{Up}{Up}{Up}{Enter}");
  auto missing = suite.run("KP0000");
  EXPECT_EQ(missing.started, (Names{"KP0000", "KP0FIN1"}));
}

}  // namespace
}  // namespace kps

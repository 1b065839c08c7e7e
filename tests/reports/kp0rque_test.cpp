#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "decode/night_fixture.h"
#include "frame/text_file.h"
#include "platform/error.h"
#include "reports/report_request.h"

namespace kps::test {
namespace {

// The report writer as the queue sees it: the reports it writes (the others fail) and what
// it found on the disk while it ran.
struct FakeReportWriter {
  std::set<std::string> writes;
  std::vector<std::string> stateWhileRunning;
};
FakeReportWriter& writer() {
  static FakeReportWriter fake;
  return fake;
}

// Writes DATA\<name>.R + the store's last two digits for the names it writes, and hands
// back to the report queue, as the report writer chain does for a "RUN" request.
void reportWriter(Runtime& runtime) {
  SharedContext& context = runtime.context();
  handedLog().push_back({"KP0850", context});
  runtime.beginProgram("KP0850", "test");
  const std::string name = requestTemplateName(context.ReportRequest);
  writer().stateWhileRunning = readTextLines(runtime.disk(), "DATA\\KPDRQUE");
  if (writer().writes.count(name))
    replaceTextFile(runtime.disk(), "DATA\\" + name + ".R" + context.StoreNumber.substr(1),
                    {"REPORT " + name, "for store " + context.StoreNumber});
  context.ReturnProgram = "kp0rque";
  runtime.handOver(context.ReturnProgram);
}

class ReportQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handedLog().clear();
    writer() = {};
    for (ProgramEntry& entry : suite.programs)
      if (sameProgramName(entry.name, "KP0850")) entry.main = &reportWriter;
    for (const ProgramEntry& entry :
         {recorder<"kp0dque", Then::kEndSuite>(), recorder<"KP0000", Then::kEndSuite>()})
      suite.programs.push_back(entry);
    std::filesystem::create_directories(suite.path("DATA"));
    suite.context.DataPath = "DATA\\";
    suite.context.StoreNumber = "001";
    suite.context.QueueStore = 1;
    suite.context.DailyReportFlag = 1;
    suite.context.Phase = 2;
    suite.context.ReturnProgram = "kp0dque";
    suite.context.ReportRequest = "&&&00101SALES";
    suite.context.PollDate = "1221";  // Monday 12/21/2026
    suite.context.PollYear = "26";
  }

  void installTemplate(const std::string& name) {
    std::string a = "A3 DATA\\";
    a.resize(46, ' ');
    replaceTextFile(suite.hostDisk, "DATA\\" + name + ".RPT", {a});
    replaceTextFile(suite.hostDisk, "DATA\\" + name + ".PRE", {"0"});
  }
  void listReports(const std::string& list, const std::vector<std::string>& names) {
    replaceTextFile(suite.hostDisk, "DATA\\" + list, names);
  }
  std::vector<std::string> requests() {
    std::vector<std::string> texts;
    for (const SharedContext& context : handedTo("KP0850")) texts.push_back(context.ReportRequest);
    return texts;
  }
  std::string log() { return readHostFile(suite.path("KPSRUN.LOG")); }
  bool logged(const std::string& line) {
    return log().find("KP0RQUE   " + line) != std::string::npos;
  }

  HeadlessSuite suite;
};

TEST_F(ReportQueueTest, RunsTheStoresDailyReportsToDiskAndFilesThemUnderThePollDatesWeekday) {
  for (const char* name : {"DAILYITM", "PTDFIN"}) {
    installTemplate(name);
    writer().writes.insert(name);
  }
  listReports("KPDDAILY.001", {"dailyitm", "PTDFIN"});
  const SharedContext given = suite.context;
  suite.run("KP0RQUE");

  EXPECT_EQ(requests(), (std::vector<std::string>{"RUN   D DAILYITM", "RUN   D PTDFIN"}));
  EXPECT_EQ(readHostFile(suite.path("DATA/MON/DAILYITM.R01")),
            "REPORT DAILYITM\r\nfor store 001\r\n");
  EXPECT_TRUE(std::filesystem::exists(suite.path("DATA/MON/PTDFIN.R01")));
  EXPECT_FALSE(suite.hostDisk.exists("DATA\\DAILYITM.R01"));
  EXPECT_FALSE(suite.hostDisk.exists("DATA\\KPDRQUE"));
  EXPECT_TRUE(logged("Report DAILYITM written to DATA\\MON\\DAILYITM.R01"));
  EXPECT_TRUE(logged("Daily reports for store 001 are done..."));

  // Back to the decode queue with the context as it came.
  ASSERT_EQ(handedNames().back(), "kp0dque");
  const SharedContext back = handedTo("kp0dque").at(0);
  EXPECT_EQ(back.Phase, 2);
  EXPECT_EQ(back.ReturnProgram, "kp0dque");
  EXPECT_EQ(back.ReportRequest, given.ReportRequest);
  EXPECT_EQ(back.StoreNumber, "001");
}

TEST_F(ReportQueueTest, AReportThatFailsIsLoggedAndTheQueueGoesOn) {
  for (const char* name : {"BROKEN", "GOOD"}) installTemplate(name);
  writer().writes.insert("GOOD");
  // A stale report of the failing name is not taken for the night's.
  replaceTextFile(suite.hostDisk, "DATA\\BROKEN.R01", {"YESTERDAY'S"});
  listReports("KPDDAILY.001", {"BROKEN", "", "MISSING", "..\\ELSEWHERE", "GOOD"});
  suite.run("KP0RQUE");

  EXPECT_EQ(requests(), (std::vector<std::string>{"RUN   D BROKEN", "RUN   D GOOD"}));
  EXPECT_TRUE(logged("Report BROKEN failed: no report was written..."));
  EXPECT_TRUE(logged("Report MISSING is not installed: skipped..."));
  EXPECT_TRUE(
      logged("Report list entry \"..\\ELSEWHERE\" of DATA\\KPDDAILY.001 is not a report name: "
             "skipped..."));
  EXPECT_TRUE(logged("Report GOOD written to DATA\\MON\\GOOD.R01"));
  EXPECT_FALSE(suite.hostDisk.exists("DATA\\MON\\BROKEN.R01"));
  EXPECT_EQ(handedNames().back(), "kp0dque");
}

// An entry of the list that can be no template's name once ended the night's remaining
// reports with error 52 (the disk refuses such names): it is logged and skipped.
TEST_F(ReportQueueTest, AnEntryThatIsNoReportNameIsLoggedAndSkippedAndTheRestRun) {
  installTemplate("PTDFIN");
  writer().writes.insert("PTDFIN");
  for (const std::string& bad : std::vector<std::string>{"DAILY*", "DA?LY", "DA<LY", "DA\"LY",
                                                         "DA\x01LY", "C:DAILY", "DAILY.RPT"}) {
    handedLog().clear();
    listReports("KPDDAILY.001", {bad, "PTDFIN"});
    auto run = suite.run("KP0RQUE");
    EXPECT_EQ(run.status, 0) << bad;
    EXPECT_FALSE(test::hostFileExists(suite.path("KPDELOG"))) << bad;
    EXPECT_TRUE(logged("Report list entry \"" + printable(bad) +
                       "\" of DATA\\KPDDAILY.001 is not a report name: skipped..."))
        << bad << "\n"
        << log();
    EXPECT_EQ(requests(), (std::vector<std::string>{"RUN   D PTDFIN"})) << bad;
    EXPECT_TRUE(std::filesystem::exists(suite.path("DATA/MON/PTDFIN.R01"))) << bad;
    EXPECT_EQ(handedNames().back(), "kp0dque");
  }
}

// A template whose output directory the store does not have cannot be written (error 76
// in the report writer, which ended the night): the queue logs it and goes on.
TEST_F(ReportQueueTest, AReportWritingToADirectoryTheStoreDoesNotHaveIsSkipped) {
  installTemplate("PTDFIN");
  writer().writes.insert("PTDFIN");
  std::string a = "A3 DATX\\";
  a.resize(46, ' ');
  replaceTextFile(suite.hostDisk, "DATA\\DAILYITM.RPT", {a});
  replaceTextFile(suite.hostDisk, "DATA\\DAILYITM.PRE", {"0"});
  writer().writes.insert("DAILYITM");
  listReports("KPDDAILY.001", {"DAILYITM", "PTDFIN"});
  suite.run("KP0RQUE");
  EXPECT_TRUE(
      logged("Report DAILYITM writes to DATX\\, a directory this store does not have: "
             "skipped..."))
      << log();
  EXPECT_EQ(requests(), (std::vector<std::string>{"RUN   D PTDFIN"}));
  EXPECT_TRUE(logged("Report PTDFIN written to DATA\\MON\\PTDFIN.R01"));
}

TEST_F(ReportQueueTest, KeepsItsPlaceInTheStateFileWhileAReportRuns) {
  installTemplate("DAILYITM");
  writer().writes.insert("DAILYITM");
  listReports("KPDDAILY.001", {"DAILYITM"});
  suite.run("KP0RQUE");
  EXPECT_EQ(writer().stateWhileRunning,
            (std::vector<std::string>{"Phase=2", "Caller=kp0dque", "Store=001",
                                      "Request=&&&00101SALES", "Next=0", "Pending=DAILYITM"}));
  EXPECT_FALSE(suite.hostDisk.exists("DATA\\KPDRQUE.$$$"));
}

TEST_F(ReportQueueTest, ALostPlaceEndsTheReportsAndHandsBackWithThePhase) {
  suite.context.ReturnProgram = "kp0rque";  // as the report writer hands back
  replaceTextFile(suite.hostDisk, "DATA\\KPDRQUE", {"Phase=2", "garbage"});
  suite.run("KP0RQUE");
  EXPECT_TRUE(logged("Report queue has lost its place: no further reports are run..."));
  ASSERT_EQ(handedNames(), (std::vector<std::string>{"kp0dque"}));
  EXPECT_EQ(handedTo("kp0dque").at(0).Phase, 2);
}

TEST_F(ReportQueueTest, TheSystemSummaryReportsOfPhaseFiveGoBackToTheQueueAsItAsked) {
  suite.programs.push_back(recorder<"KP0DQUE", Then::kEndSuite>());
  installTemplate("STORES");
  writer().writes.insert("STORES");
  listReports("KPDSYSRP", {"STORES"});
  suite.context.Phase = 5;
  suite.context.ReturnProgram = "KP0DQUE";
  suite.run("kp0rque");
  EXPECT_EQ(requests(), (std::vector<std::string>{"RUN   D STORES"}));
  EXPECT_TRUE(std::filesystem::exists(suite.path("DATA/MON/STORES.R01")));
  EXPECT_TRUE(logged("System summary reports are done..."));
  ASSERT_EQ(handedNames().back(), "KP0DQUE");
  EXPECT_EQ(handedTo("KP0DQUE").at(0).Phase, 5);
  EXPECT_EQ(handedTo("KP0DQUE").at(0).ReturnProgram, "KP0DQUE");
}

// The night's last device may post through the transfer job, which clears StoreNumber:
// the system summary reports then run for the first store of the store control file
// instead of for no store at all (which stops an unattended night at a key wait).
TEST_F(ReportQueueTest, TheSystemSummaryReportsRunForTheFirstStoreWhenNoStoreIsCurrent) {
  suite.programs.push_back(recorder<"KP0DQUE", Then::kEndSuite>());
  installTemplate("STORES");
  writer().writes.insert("STORES");
  listReports("KPDSYSRP", {"STORES"});
  std::string store = "007";
  store.resize(256, ' ');
  writeHostFile(suite.path("DATA/KPD050"), store + std::string(256, ' '));
  suite.context.Phase = 5;
  suite.context.StoreNumber.clear();
  suite.context.ReturnProgram = "KP0DQUE";
  suite.run("kp0rque");
  ASSERT_EQ(requests(), (std::vector<std::string>{"RUN   D STORES"}));
  EXPECT_EQ(handedTo("KP0850").at(0).StoreNumber, "007");
  EXPECT_TRUE(std::filesystem::exists(suite.path("DATA/MON/STORES.R07")));
}

}  // namespace
}  // namespace kps::test

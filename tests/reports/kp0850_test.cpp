// The report writer's front end and sort step, run headless through key scripts. The
// print engine, the main menu and the report queue are test programs that end the suite,
// so each run stops where the front end or the sort step handed control on.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "frame/text_file.h"
#include "platform/keys.h"
#include "reports/data_sources.h"
#include "reports/directory_listing.h"
#include "reports/report_template.h"
#include "support/headless_suite.h"

namespace kps {
namespace {

using Started = std::vector<std::string>;

// A template line of letter `letter` at its full length with `text` from position 2 and
// `fields` at their positions.
std::string rptLine(char letter, const std::vector<std::pair<size_t, std::string>>& fields = {}) {
  std::string line(reportLineLength(letter), ' ');
  line[0] = letter;
  for (const auto& [position, text] : fields) line.replace(position - 1, text.size(), text);
  return line;
}

// A preprocessed template with the given field kinds and sort fields, no columns, every
// record selected.
std::vector<std::string> preLines(const std::string& kinds, int sort1, int sort2 = 0) {
  std::vector<std::string> lines = {"",
                                    "",
                                    "",
                                    "0",
                                    kinds,
                                    std::to_string(sort1),
                                    std::to_string(sort2),
                                    "0",
                                    "S80",
                                    "",
                                    "",
                                    "0",
                                    "",
                                    "0",
                                    "a",
                                    " ",
                                    "80"};
  for (int i = 0; i < 52; ++i) lines.push_back("");
  lines.insert(lines.end(), {"NONE", "end", "end"});
  return lines;
}

struct Item {
  const char* name;
  double category;
};

class ReportFrontEndTest : public ::testing::Test {
 protected:
  ReportFrontEndTest() {
    for (const char* name : {"KP0870", "KP0000", "KP0RQUE"})
      suite.programs.push_back({name, "test stand-in", ProgramKind::kSuite, &test::endsTheSuite});
    writeItems({{"FRIES", 2}, {"BURGER", 1}, {"COLA", -1}, {"APPLE PIE", 2}});
    writeTemplate("SALES", '3', 'S', preLines("ASI", 3, 1));
  }

  void writeItems(const std::vector<Item>& items) {
    DataFile file = openDataSource(suite.hostDisk, 3, "", "001", RecordCounting::kNearestRecord);
    for (size_t i = 0; i < items.size(); ++i) {
      file.blank();
      file.setText(1, items[i].name);
      file.setNumber(3, items[i].category);
      file.write(i + 1);
    }
  }

  void writeTemplate(const std::string& name, char source, char style,
                     const std::vector<std::string>& pre) {
    replaceTextFile(
        suite.hostDisk, name + ".RPT",
        {rptLine('A', {{2, std::string(1, source)}}), rptLine('B', {{69, std::string(1, style)}})});
    replaceTextFile(suite.hostDisk, name + ".PRE", pre);
  }

  test::SuiteRun run(const std::string& request, const std::string& keys = {}) {
    suite.context.ReportRequest = request;
    suite.keys(keys);
    test::SuiteRun result = suite.run("KP0850");
    EXPECT_EQ(suite.keyboard.scriptedKeysLeft(), 0u) << request << " " << keys;
    return result;
  }

  static std::string requestName(const test::SuiteRun& result) {
    const std::string& request = result.context.ReportRequest;
    return request.size() > 8 ? request.substr(8) : std::string();
  }

  std::set<std::string> filesOnDisk() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(suite.dir.path()))
      names.insert(entry.path().filename().string());
    return names;
  }

  test::HeadlessSuite suite;
};

const std::vector<int32_t> kSalesOrder = {0, 2, 4, 1, 3};  // category 1, 2, 2, then -1

TEST_F(ReportFrontEndTest, ARunRequestIsSortedAndPrintedForTheReportQueue) {
  test::SuiteRun result = run("RUN   D SALES");
  ASSERT_EQ(result.status, 0) << result.failure;
  EXPECT_EQ(result.started, (Started{"KP0850", "kp0860", "kp0870"}));
  const SharedContext& c = result.context;
  EXPECT_EQ(c.ReturnProgram, "kp0rque");
  EXPECT_EQ(c.ReportRequest, "RUNDISK SALES");
  EXPECT_EQ(c.ReportRecordCount, " 4");
  EXPECT_EQ(c.SortCount, 4);
  EXPECT_EQ(c.RecordOrder, kSalesOrder);
  EXPECT_TRUE(c.SortKeys.empty());  // released by the sort step
  // The bytes the print engine reads of each record, copied for it: the group field.
  EXPECT_TRUE(c.RecordSpans.matches("KPDITEM.001", 200, 4, {22, 24}));
  EXPECT_TRUE(result.shows("Loading print routine..."));
  EXPECT_TRUE(result.shows("Report Writer"));
}

// An error of the report writer's own work reaches the trap with its words as the
// operation, not as a number and "LINE# 0" alone.
TEST_F(ReportFrontEndTest, AnErrorOfItsWorkIsLoggedWithWhatFailed) {
  suite.context.StoreNumber = "..\\X";
  test::SuiteRun result = run("RUN   D SALES");  // the trap's screen waits for Enter
  const std::string log = test::readHostFile(suite.path("KPDELOG"));
  EXPECT_NE(log.find("ERROR   52"), std::string::npos) << log;
  EXPECT_NE(log.find("\r\n OPERATION = bad file name: store number ..\\X\r\n"), std::string::npos)
      << log;
  EXPECT_TRUE(result.shows(" OPERATION = bad file name: store number ..\\X")) << result.screen;
}

TEST_F(ReportFrontEndTest, TheTemplateNameEndsAtTwoSpaces) {
  test::SuiteRun result = run("RUN     SALES  OTHER WORDS");
  EXPECT_EQ(result.started, (Started{"KP0850", "kp0860", "kp0870"}));
  EXPECT_EQ(result.context.ReportRequest.substr(0, 7), "RUNPRNT");
}

TEST_F(ReportFrontEndTest, AMenuRequestAsksForTheDevice) {
  struct Case {
    const char* keys;
    const char* device;
  };
  const Case cases[] = {{"{Enter}", "PRNT"}, {"{Down}{Enter}", "DISK"}, {"22{Enter}", "VIEW"}};
  for (const Case& c : cases) {
    test::SuiteRun result = run("MEN     SALES", c.keys);
    EXPECT_EQ(result.started, (Started{"KP0850", "kp0860", "kp0870"})) << c.keys;
    EXPECT_EQ(result.context.ReportRequest, std::string("MEN") + c.device + " SALES") << c.keys;
    EXPECT_EQ(result.context.ReturnProgram, "kp0000");
  }
}

TEST_F(ReportFrontEndTest, LeavingTheOutputMenuWritesNothing) {
  for (const char* keys : {"{F1}", "{Up}{Enter}"}) {
    const std::set<std::string> before = filesOnDisk();
    suite.context.SortCount = 0;
    test::SuiteRun result = run("MEN     SALES", keys);
    EXPECT_EQ(result.started, (Started{"KP0850", "kp0000"})) << keys;
    EXPECT_EQ(filesOnDisk(), before) << keys;
    EXPECT_EQ(result.context.SortCount, 0);
  }
}

TEST_F(ReportFrontEndTest, AnExportTemplateAsksNothing) {
  writeTemplate("EXPORT", '3', 'C', preLines("ASI", 1));
  test::SuiteRun result = run("MEN   D EXPORT");
  EXPECT_EQ(result.started, (Started{"KP0850", "kp0860", "kp0870"}));
  EXPECT_EQ(result.context.ReportRequest, "MENDISK EXPORT");
}

TEST_F(ReportFrontEndTest, AnInteractiveRequestChoosesTheTemplate) {
  writeTemplate("OTHER", '3', 'S', preLines("ASI", 0));
  // Names in directory order: the second slot holds the second name listed.
  std::string second = listDirectory(suite.hostDisk, "*.pre").at(1);
  second.erase(second.find('.'));
  EXPECT_EQ(requestName(run("        ", "{Right}{Enter}")), second);
  EXPECT_EQ(requestName(run("        ", "other{Enter}")), "OTHER");
  // A name without a preprocessed template beeps and asks again.
  test::SuiteRun retried = run("        ", "nosuch{Enter}sales{Enter}");
  EXPECT_EQ(requestName(retried), "SALES");
  EXPECT_EQ(retried.context.ReportRequest.substr(0, 8), "&&&PRNT1");
  EXPECT_EQ(retried.started, (Started{"KP0850", "kp0860", "kp0870"}));
  // The exit key goes back to the caller.
  test::SuiteRun left = run("        ", "{F1}");
  EXPECT_EQ(left.started, (Started{"KP0850", "kp0000"}));
  EXPECT_EQ(left.context.ReportRequest, "&&&00101" + suite.context.ExitKey);
}

TEST_F(ReportFrontEndTest, ARequestedTemplateThatIsMissingReturnsWithoutAMessage) {
  for (const char* request : {"RUN     NOSUCH", "MEN     NOSUCH", "RUN     ..\\SALES", "RUN"}) {
    test::SuiteRun result = run(request);
    EXPECT_EQ(result.started.size(), 2u) << request;
    EXPECT_EQ(result.started.back(), request[0] == 'R' ? "kp0rque" : "kp0000") << request;
  }
}

TEST_F(ReportFrontEndTest, ATemplateLineWithItsTrailingSpacesTrimmedIsAnError) {
  std::string trimmed = rptLine('B', {{2, "TITLE"}});
  trimmed.erase(trimmed.find_last_not_of(' ') + 1);
  replaceTextFile(suite.hostDisk, "SALES.RPT", {rptLine('A', {{2, "3"}}), trimmed});
  test::SuiteRun waiting = run("MEN     SALES");
  EXPECT_EQ(waiting.status, 3);  // waiting for Enter
  EXPECT_EQ(waiting.row(1), "FILE CONTAINS ERRORS...");
  test::SuiteRun interactive = run("MEN     SALES", "x{Enter}");
  EXPECT_EQ(interactive.started, (Started{"KP0850", "kp0000"}));
  // The report queue goes on with its next report.
  test::SuiteRun night = run("RUN     SALES");
  EXPECT_EQ(night.started, (Started{"KP0850", "kp0rque"}));
}

TEST_F(ReportFrontEndTest, AMalformedPreprocessedTemplateGoesToTheErrorTrapNamingItsLine) {
  std::vector<std::string> pre = preLines("ASI", 3, 1);
  pre[2] = "  b";  // field 3 in value slot 2 of 0
  replaceTextFile(suite.hostDisk, "SALES.PRE", pre);
  test::SuiteRun result = run("RUN     SALES", "{Enter}");
  EXPECT_EQ(result.started, (Started{"KP0850", "KP0000"}));
  const std::string log = test::readHostFile(suite.path("KPDELOG"));
  EXPECT_NE(log.find("PROG KP0850    ERROR    9"), std::string::npos) << log;
  EXPECT_NE(log.find("OPERATION = READ SALES.PRE line 3: value slot \"b\""), std::string::npos)
      << log;
}

// Neither has the bytes of its records copied for the print engine; a copy an earlier
// report left goes.
TEST_F(ReportFrontEndTest, FinancialReportsAndReportsWithoutSortFieldsAreNotSorted) {
  run("RUN     SALES");
  ASSERT_FALSE(suite.context.RecordSpans.empty());
  writeTemplate("UNSORTED", '3', 'S', preLines("ASI", 0));
  test::SuiteRun unsorted = run("RUN     UNSORTED");
  EXPECT_EQ(unsorted.started, (Started{"KP0850", "kp0870"}));
  EXPECT_EQ(unsorted.context.SortCount, 0);
  EXPECT_TRUE(unsorted.context.SortKeys.empty());
  EXPECT_TRUE(unsorted.context.RecordSpans.empty());

  writeTemplate("DAYS", '5', 'S', preLines(std::string(91, 'D') + "AAA", 92));
  DataFile days = openDataSource(suite.hostDisk, 5, "", "001", RecordCounting::kNearestRecord);
  for (uint64_t r = 1; r <= 3; ++r) {
    days.blank();
    days.setNumber(92, static_cast<double>(4 - r));  // periods 3, 2, 1
    days.write(r);
  }
  test::SuiteRun financial = run("RUN     DAYS");
  EXPECT_EQ(financial.started, (Started{"KP0850", "kp0870"}));
  EXPECT_EQ(financial.context.SortCount, 3);
  EXPECT_EQ(financial.context.RecordOrder, (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(financial.context.ReportRecordCount, " 3");
  EXPECT_TRUE(financial.context.RecordSpans.empty());
}

// A report that reads fields far apart in each record (the group field 55 near the end,
// field 2 near the start) has no copy made: the print engine maps the file instead.
TEST_F(ReportFrontEndTest, NoCopyIsMadeOfMostOfEachRecord) {
  std::vector<std::string> pre = preLines("ASI", 55);
  pre[0] = "01";  // field 2 into value slot a
  pre[2] = " a";
  pre[3] = "1";
  writeTemplate("FARAPART", '3', 'S', pre);
  test::SuiteRun result = run("RUN     FARAPART");
  EXPECT_EQ(result.started, (Started{"KP0850", "kp0860", "kp0870"}));
  EXPECT_TRUE(result.context.RecordSpans.empty());
}

// The summary round trip: the extraction's stand-in leaves an empty summary and comes
// back; the second entry asks nothing and keeps the first entry's template and device,
// whatever the kind; the mark is cleared.
TEST_F(ReportFrontEndTest, TheSummaryRoundTripKeepsTheFirstEntrysChoices) {
  writeTemplate("PTD", '8', 'S', preLines(std::string(85, 'D') + "A", 86));
  struct Case {
    const char* request;
    const char* keys;
    const char* device;
    const char* returnTo;
  };
  const Case cases[] = {
      {"MEN     PTD", "{Down}{Enter}", "DISK", "kp0000"},
      {"RUN   D PTD", "", "DISK", "kp0rque"},  // the printer, were the device recomputed
      {"RUN     PTD", "", "PRNT", "kp0rque"},
      {"        ", "ptd{Enter}", "PRNT", "kp0000"},  // the chooser is not shown again
  };
  for (const Case& c : cases) {
    test::SuiteRun result = run(c.request, c.keys);
    ASSERT_EQ(result.status, 0) << c.request << result.failure;
    EXPECT_EQ(result.started, (Started{"KP0850", "kp0855", "KP0850", "kp0860", "kp0870"}))
        << c.request;
    EXPECT_EQ(result.context.ReportRequest.substr(3, 4), c.device) << c.request;
    EXPECT_EQ(requestName(result), "PTD") << c.request;
    EXPECT_EQ(result.context.ReturnProgram, c.returnTo) << c.request;
    EXPECT_EQ(result.context.WorkList[1], "") << c.request;
    EXPECT_EQ(result.context.SortCount, 0);  // the stand-in's summary is empty
    EXPECT_TRUE(test::hostFileExists(suite.path("KPDSUMM")));
  }
  // The next summary report has its own span extracted.
  test::SuiteRun next = run("RUN     PTD");
  EXPECT_EQ(next.started[1], "kp0855");
}

// Counts beyond 16 bits and beyond the four digits of the record part.
TEST_F(ReportFrontEndTest, SortsFortyThousandRecordsInKeyThenRecordOrder) {
  constexpr uint64_t kCount = 40'000;
  {
    std::vector<Item> items(kCount, Item{"SAME", 0});
    for (uint64_t r = 1; r <= kCount; ++r) items[r - 1].category = static_cast<double>(r % 2);
    writeItems(items);
  }
  writeTemplate("BIG", '3', 'S', preLines("ASI", 3));
  test::SuiteRun result = run("RUN     BIG");
  ASSERT_EQ(result.status, 0) << result.failure;
  const SharedContext& c = result.context;
  EXPECT_EQ(c.SortCount, 40'000);
  EXPECT_EQ(c.ReportRecordCount, " 40000");
  ASSERT_EQ(c.RecordOrder.size(), kCount + 1);
  // Even records (category 0) first; within a category by the record part, the last four
  // digits of the record number, and records with equal keys (2, 10,002, 20,002 and
  // 30,002) in record order.
  std::vector<int32_t> expected(kCount + 1);
  std::iota(expected.begin(), expected.end(), 0);
  std::stable_sort(expected.begin() + 1, expected.end(), [](int32_t a, int32_t b) {
    return std::pair(a % 2, a % 10'000) < std::pair(b % 2, b % 10'000);
  });
  EXPECT_EQ(c.RecordOrder, expected);
  const auto at = std::find(c.RecordOrder.begin(), c.RecordOrder.end(), 2);
  ASSERT_LE(at + 4, c.RecordOrder.end());
  EXPECT_EQ(std::vector<int32_t>(at, at + 4), (std::vector<int32_t>{2, 10'002, 20'002, 30'002}));
}

TEST(ReportSortStepTest, OrdersTheContextsKeysAndReleasesThem) {
  test::HeadlessSuite suite;
  suite.programs.push_back({"KP0870", "test stand-in", ProgramKind::kSuite, &test::endsTheSuite});
  suite.context.SortCount = 4;
  suite.context.SortKeys = {"", "B", "A", "B", "A "};
  suite.context.RecordOrder = {0, 1, 2, 3, 4};
  test::SuiteRun result = suite.run("KP0860");
  EXPECT_EQ(result.started, (Started{"KP0860", "kp0870"}));
  EXPECT_EQ(result.context.RecordOrder, (std::vector<int32_t>{0, 2, 4, 1, 3}));
  EXPECT_TRUE(result.context.SortKeys.empty());
  EXPECT_EQ(result.context.SortCount, 4);
  EXPECT_EQ(result.context.Revision, "4.0:002");
  EXPECT_TRUE(result.shows("Loading print routine..."));
}

}  // namespace
}  // namespace kps

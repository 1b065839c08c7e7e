// KP0870 run headless over a store with a calendar, a sales item file and report templates
// written here; each report is compared with its expected file in tests/reports/data/
// (KPS_UPDATE_EXPECTED=1 rewrites them from the run).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "demo/demo_store.h"
#include "frame/program.h"
#include "frame/text_file.h"
#include "platform/keys.h"
#include "reports/data_sources.h"
#include "reports/report_template.h"
#include "reports/reports_programs.h"
#include "reports/template_compiler.h"
#include "support/headless_suite.h"
#include "support/item_report.h"

namespace kps {
namespace {

struct Item {
  int category = 1;
  double quantity = 1;
  double price = 1.25;
};

using test::ItemReport;

class PrintEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DemoStoreSettings settings;
    writeDemoFrameFiles(suite.hostDisk, settings);
    writeDemoCalendarFiles(suite.hostDisk, settings);
    suite.clock.set("12-22-2026", "06:15:00");
    suite.context.DataPath = "DATA\\";
    suite.context.PrinterCodes = "\x1b@\x0f\x12\x1b@";
    for (const char* name : {"KP0000", "KP0RQUE", "KP0BRRPT"})
      suite.programs.push_back({name, "test caller", ProgramKind::kSuite, &test::endsTheSuite});
  }

  void writeItems(const std::vector<Item>& items) {
    DataFile file(suite.hostDisk, "DATA\\KPDITEM.001", dataLayout(kSalesItemLayoutNumber),
                  RecordCounting::kWholeRecords);
    for (size_t i = 0; i < items.size(); ++i) {
      file.blank();
      file.setText(1, "ITEM " + std::to_string(i + 1));
      file.setNumber(2, items[i].price);
      file.setNumber(3, items[i].category);
      file.setNumber(4, items[i].quantity);
      file.write(i + 1);
    }
  }

  void writeTemplates(const std::vector<std::string>& rpt, const std::vector<std::string>& pre,
                      const std::string& name = "ITEMS") {
    replaceTextFile(suite.hostDisk, "DATA\\" + name + ".RPT", rpt);
    replaceTextFile(suite.hostDisk, "DATA\\" + name + ".PRE", pre);
  }

  test::SuiteRun run(const std::string& device = "DISK", const std::string& kind = "MEN",
                     uint64_t records = 0) {
    suite.context.ReportRequest = kind + device + " ITEMS";
    suite.context.ReportRecordCount = " " + std::to_string(records);
    return suite.run("KP0870");
  }

  std::string hostFile(const std::string& relative) {
    return test::readHostFile(suite.path(relative));
  }

  // The report against its expected file.
  void expectReport(const std::string& produced, const std::string& expected) {
    const std::string path = std::string(KPS_SOURCE_DIR) + "/tests/reports/data/" + expected;
    const std::string report = hostFile(produced);
    if (std::getenv("KPS_UPDATE_EXPECTED") != nullptr) test::writeHostFile(path, report);
    EXPECT_EQ(report, test::readHostFile(path)) << expected;
  }

  test::HeadlessSuite suite;
};

std::vector<Item> group(int category, int count, double quantity = 2) {
  return std::vector<Item>(static_cast<size_t>(count), Item{category, quantity, 1.25});
}

std::vector<Item> joined(std::initializer_list<std::vector<Item>> parts) {
  std::vector<Item> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Each case: the records, the template, what the report is compared with.
struct ReportCase {
  std::string expected;
  std::vector<Item> items;
  ItemReport report;
};

TEST_F(PrintEngineTest, ReportsAsExpected) {
  std::vector<Item> unselectedOnFullPage = group(1, 51);
  unselectedOnFullPage.push_back({1, 0, 9.99});
  for (const Item& item : group(1, 3)) unselectedOnFullPage.push_back(item);
  const std::vector<ReportCase> cases = {
      // Record 52 is read when the page is full and starts a new group.
      {"group_ends_at_page.R01", joined({group(1, 51), group(2, 3, 5)}), {}},
      // Group 1 runs on over the page and is labelled again there.
      {"group_continued.R01", joined({group(1, 60), group(2, 2, 5)}), {}},
      // Record 52 is read on a full page but not selected.
      {"unselected_on_full_page.R01", unselectedOnFullPage, {}},
      {"summary.R01", joined({group(1, 51), group(2, 3, 5), group(4, 2)}), {.summary = true}},
      {"form_feeds.R01", joined({group(1, 52), group(2, 2)}), {.formFeeds = true}},
      // The name column and the price column keep their texts in one slot: the price,
      // computed after the name, is what both print.
      {"shared_format_slot.R01",
       joined({group(1, 3), group(2, 2, 5)}),
       {.formatSlots = "aacdefgh"}},
  };
  for (const ReportCase& c : cases) {
    writeItems(c.items);
    writeTemplates(c.report.rpt(), c.report.pre());
    const auto result = run("DISK", "MEN", c.items.size());
    EXPECT_TRUE(sameProgramName(result.started.back(), "KP0000")) << c.expected;
    expectReport("DATA/ITEMS.R01", c.expected);
  }
}

// A computed column's value reaches the line and the totals as the text of its single, 7
// significant digits: the price 12345.678 prints 12345.680 and two of them total 24691.360;
// 12.99 x 3 is 38.97, not 38.9699993; an amount of 12345680 (12345677.73 in double) adds up
// to a total of 8 digits. A column printed through a text field shows that text, with
// the leading space of a positive number.
TEST_F(PrintEngineTest, ColumnsPrintAndAddTheTextOfTheirValues) {
  writeItems({{1, 1000, 12345.678}, {1, 1000, 12345.678}, {2, 3, 12.99}, {2, 3, 12.99}});
  const std::vector<std::string> rpt = {
      templateLine('A', {{2, "3"}, {4, "DATA\\"}, {26, "N"}, {30, "3"}}),
      templateLine('B', {{2, "ARITHMETIC"}, {32, "CATEGORY"}, {52, "Y"}, {69, "S"}}),
      templateLine('C', {}),
      templateLine('D', {{2, "               PRICE         AMOUNT  AMOUNT TEXT"}}),
      templateLine('E', {{2, "       ---------  -------------  --------------"}}),
      templateLine('H', {{2, "N"}, {8, "3"}, {9, "Y"}, {10, "F2"}, {50, "A"}}),
      templateLine('H', {{2, "N"}, {8, "2"}, {9, "Y"}, {10, "F2 * F4"}, {50, "B"}}),
      templateLine('H', {{2, "N"}, {8, "2"}, {10, "F2 * F4"}, {50, "C"}}),
  };
  std::vector<std::string> pre = compileReportTemplate(rpt, "ITEMS.RPT");
  const size_t formatC = 15 + 2;  // format templates from line 16
  ASSERT_EQ(pre[formatC], "###########.##");
  pre[formatC] = "\\            \\";
  writeTemplates(rpt, pre);
  const auto result = run("DISK", "MEN", 4);
  ASSERT_TRUE(sameProgramName(result.started.back(), "KP0000")) << result.screen;
  const std::string report = hostFile("DATA/ITEMS.R01");
  const std::vector<std::string> lines = {
      "  1   12345.680    12345680.00   1.234568E+07 \r\n",
      "GROUP>24691.360    24691360.00                \r\n",
      "  3      12.990          38.97   38.97        \r\n",
      "GROUP>   25.980          77.94                \r\n",
      "TOTAL>24717.340    24691437.94                \r\n",
  };
  for (const std::string& line : lines) EXPECT_NE(report.find(line), std::string::npos) << line;
  expectReport("DATA/ITEMS.R01", "arithmetic.R01");
}

TEST_F(PrintEngineTest, StyleCWritesTheExportFileOnce) {
  writeItems(joined({group(1, 70), group(2, 3, 5)}));
  writeTemplates(ItemReport{.style = 'C'}.rpt(), ItemReport{.style = 'C'}.pre());
  const auto result = run("PRNT", "MEN", 73);
  EXPECT_TRUE(sameProgramName(result.started.back(), "KP0000"));
  expectReport("DATA/ITEMS.PRN", "export.PRN");
  EXPECT_TRUE(suite.printer.printed().empty());
}

// Only records 998-1002 are printed (the order the sort step would leave), but the share
// column divides by the quantity of every record of the file, selected or not.
TEST_F(PrintEngineTest, RecordNumbersAboveNineHundredNinetyNineAndTotalsOverEveryRecord) {
  std::vector<Item> items = group(1, 1002);
  items[0].quantity = 0;       // not selected, still in the file's total
  items[1000].quantity = 998;  // record 1001
  writeItems(items);
  ItemReport report{.groupField = "0"};
  writeTemplates(report.rpt(), report.pre());
  suite.context.SortCount = 5;
  suite.context.RecordOrder = {0, 998, 999, 1000, 1001, 1002};
  const auto result = run("DISK", "MEN", 1002);
  EXPECT_TRUE(sameProgramName(result.started.back(), "KP0000")) << result.screen;
  expectReport("DATA/ITEMS.R01", "record_numbers.R01");
}

// A context that names sorted records but holds no record order (one read from a damaged
// context file) prints the file in its own order rather than reading past the order.
TEST_F(PrintEngineTest, ASortCountWithoutARecordOrderPrintsTheFileInItsOrder) {
  writeItems(group(1, 3));
  writeTemplates(ItemReport{}.rpt(), ItemReport{}.pre());
  suite.context.SortCount = 5;
  suite.context.RecordOrder.clear();
  const auto result = run("DISK", "MEN", 3);
  EXPECT_TRUE(sameProgramName(result.started.back(), "KP0000")) << result.screen;
  const std::string report = test::readHostFile(suite.path("DATA/ITEMS.R01"));
  EXPECT_LT(report.find("\r\n  1   "), report.find("\r\n  3   "));
  EXPECT_NE(report.find("***END OF REPORT***"), std::string::npos);
}

// A report only reads its data file: one the store keeps read-only is reported, not
// error 75 (the read-only mark refuses a writing open even to the super-user).
TEST_F(PrintEngineTest, AReadOnlyDataFileIsReported) {
  writeItems(group(1, 3));
  writeTemplates(ItemReport{}.rpt(), ItemReport{}.pre());
  ASSERT_EQ(::chmod(suite.path("DATA/KPDITEM.001").c_str(), 0444), 0);
  const auto result = run("DISK", "MEN", 3);
  EXPECT_TRUE(sameProgramName(result.started.back(), "KP0000")) << result.screen;
  EXPECT_EQ(test::readHostFile(suite.path("KPDELOG")), "");
  EXPECT_NE(test::readHostFile(suite.path("DATA/ITEMS.R01")).find("***END OF REPORT***"),
            std::string::npos);
}

TEST_F(PrintEngineTest, PrinterGetsTheCodesAndTheContextKeepsThem) {
  writeItems(group(1, 2));
  ItemReport report;
  writeTemplates(report.rpt(), report.pre());
  const SharedContext before = suite.context;
  const auto result = run("PRNT", "RUN", 2);
  EXPECT_TRUE(sameProgramName(result.started.back(), "KP0RQUE"));
  const std::string& printed = suite.printer.printed();
  EXPECT_TRUE(printed.starts_with("\x1b@\x0f\x1b@\x0fProcess Date: 12-22-2026 06:15:00"));
  EXPECT_NE(printed.find("\x12\x1b@\x1b@\x0fRECORD"), std::string::npos);
  EXPECT_TRUE(printed.ends_with("***END OF REPORT***\r\n\x12\x1b@"));
  EXPECT_EQ(suite.context.PrinterCodes, before.PrinterCodes);
  EXPECT_FALSE(test::hostFileExists(suite.path("DATA/ITEMS.R01")));
}

// A printer that is not ready waits for the operator at the line it failed on; after
// Enter the report goes on from there, whole.
TEST_F(PrintEngineTest, APrinterNotReadyWaitsAndGoesOn) {
  writeItems(group(1, 3));
  writeTemplates(ItemReport{}.rpt(), ItemReport{}.pre());
  suite.printer.failures = 1;
  suite.keys("{Enter}");
  const auto result = run("PRNT", "MEN", 3);
  EXPECT_TRUE(sameProgramName(result.started.back(), "KP0000"));
  const std::string& printed = suite.printer.printed();
  EXPECT_TRUE(printed.starts_with("\x1b@\x0f\x1b@\x0fProcess Date:"));
  EXPECT_TRUE(printed.ends_with("***END OF REPORT***\r\n\x12\x1b@"));
  EXPECT_EQ(printed.find("Process Date:"), printed.rfind("Process Date:"));  // once
  EXPECT_EQ(suite.printer.failures, 0);
}

TEST_F(PrintEngineTest, ViewHandsTheReportFileToTheBrowser) {
  writeItems(group(1, 2));
  writeTemplates(ItemReport{}.rpt(), ItemReport{}.pre());
  const auto result = run("VIEW", "MEN", 2);
  EXPECT_TRUE(sameProgramName(result.started.back(), "KP0BRRPT"));
  EXPECT_EQ(suite.context.ReportRequest, "MENVIEW DATA\\ITEMS.R01");
  EXPECT_EQ(suite.context.FunctionCode, 2);
  EXPECT_EQ(suite.context.ReturnProgram, "kp0brrpt");
  EXPECT_TRUE(test::hostFileExists(suite.path("DATA/ITEMS.R01")));
}

TEST_F(PrintEngineTest, ProgressShowsTheLastLine) {
  writeItems(group(1, 3));
  writeTemplates(ItemReport{}.rpt(), ItemReport{}.pre());
  const auto result = run("DISK", "MEN", 3);
  EXPECT_EQ(result.row(13).substr(10), "Printing report...");
  EXPECT_EQ(result.row(14).substr(10), "Processing line   3 of   3");
}

TEST_F(PrintEngineTest, TemplateInErrorWaitsForEnter) {
  writeItems(group(1, 2));
  std::vector<std::string> rpt = ItemReport{}.rpt();
  rpt[2].resize(rpt[2].size() - 1);  // trailing space trimmed by an editor
  writeTemplates(rpt, ItemReport{}.pre());
  suite.keys("x{Enter}");
  const auto result = run("DISK", "MEN", 2);
  EXPECT_TRUE(sameProgramName(result.started.back(), "KP0000"));
  EXPECT_EQ(result.row(1), "FILE CONTAINS ERRORS...");
  EXPECT_EQ(suite.keyboard.scriptedKeysLeft(), 0u);
  EXPECT_FALSE(test::hostFileExists(suite.path("DATA/ITEMS.R01")));

  // At night the report queue goes on at once.
  const auto night = run("DISK", "RUN", 2);
  EXPECT_TRUE(sameProgramName(night.started.back(), "KP0RQUE"));
  EXPECT_EQ(night.row(1), "FILE CONTAINS ERRORS...");
}

TEST_F(PrintEngineTest, StoreMissingFromStoreControlReturnsSilently) {
  writeItems(group(1, 2));
  writeTemplates(ItemReport{}.rpt(), ItemReport{}.pre());
  test::writeHostFile(suite.path("DATA/ITEMS.R01"), "the report of yesterday\r\n");
  suite.context.StoreNumber = "001";
  test::writeHostFile(suite.path("DATA/KPD050"), std::string(256, ' ').replace(0, 3, "002"));
  const auto result = run("DISK", "MEN", 2);
  EXPECT_TRUE(sameProgramName(result.started.back(), "KP0000"));
  EXPECT_EQ(hostFile("DATA/ITEMS.R01"), "the report of yesterday\r\n");
  EXPECT_FALSE(test::hostFileExists(suite.path("DATA/" + temporaryNameFor("ITEMS.R01"))));
}

TEST_F(PrintEngineTest, ScriptedF1AbortsBeforeTheFirstLine) {
  writeItems(group(1, 2));
  writeTemplates(ItemReport{}.rpt(), ItemReport{}.pre());
  suite.keys("{F1}");
  const auto result = run("DISK", "MEN", 2);
  EXPECT_TRUE(sameProgramName(result.started.back(), "KP0000"));
  EXPECT_EQ(result.row(23), "F1 key was pressed - Report aborted.  Returning to main menu...");
  EXPECT_EQ(hostFile("DATA/ITEMS.R01"), "\r\nF1 key was pressed - Report aborted...\r\n\f\r\n");
}

// F1 typed at the live keyboard while the report runs: the report stops, its lines so
// far and the abort lines are in the report file, and nothing after them. The key is
// typed once the report has written its first block into the temporary file. The clock
// steps past the polling interval at every look, so the keyboard is polled at every look
// however fast the report runs.
class KeyOnceWritten : public KeySource {
 public:
  explicit KeyOnceWritten(std::string hostPath) : hostPath_(std::move(hostPath)) {}
  std::optional<std::string> nextKey(std::optional<std::chrono::milliseconds>) override {
    if (!test::hostFileExists(hostPath_) || test::readHostFile(hostPath_).empty())
      return std::nullopt;
    return key::kF1;
  }

 private:
  std::string hostPath_;
};

TEST_F(PrintEngineTest, LiveF1AbortsWhileTheReportRuns) {
  writeItems(group(1, 20000));
  writeTemplates(ItemReport{}.rpt(), ItemReport{}.pre());
  KeyOnceWritten f1(suite.path("DATA/" + temporaryNameFor("ITEMS.R01")));
  suite.keyboard.setLiveSource(&f1);
  suite.clock.stepEveryLook(1'000'000);
  const auto result = run("DISK", "RUN", 20000);
  EXPECT_TRUE(sameProgramName(result.started.back(), "KP0RQUE"));
  EXPECT_EQ(result.row(23),
            "F1 key was pressed - Report aborted.  Returning to report QUE system...");
  const std::string report = hostFile("DATA/ITEMS.R01");
  EXPECT_TRUE(report.ends_with("\r\n\r\nF1 key was pressed - Report aborted...\r\n\f\r\n"));
  EXPECT_EQ(report.find("END OF REPORT"), std::string::npos);
  EXPECT_GT(report.size(), 64u * 1024);
}

// A report that fails midway leaves the report of the same name from before whole, and no
// temporary file behind.
TEST_F(PrintEngineTest, FailureMidwayKeepsThePreviousReport) {
  writeItems(group(1, 5000));
  writeTemplates(ItemReport{}.rpt(), ItemReport{}.pre());
  test::writeHostFile(suite.path("DATA/ITEMS.R01"), "the report of yesterday\r\n");
  suite.disk.fillAfter("DATA\\ITEMS.R01", 100000);
  suite.keys("{Enter}");
  const auto result = run("DISK", "MEN", 5000);
  EXPECT_TRUE(sameProgramName(result.started.back(), "KP0000"));
  EXPECT_EQ(hostFile("DATA/ITEMS.R01"), "the report of yesterday\r\n");
  EXPECT_FALSE(test::hostFileExists(suite.path("DATA/" + temporaryNameFor("ITEMS.R01"))));
  EXPECT_NE(hostFile("KPDELOG").find("ERROR   61"), std::string::npos) << hostFile("KPDELOG");
}

TEST_F(PrintEngineTest, AnUnknownOutputStyleTakesTheErrorTrap) {
  writeItems(group(1, 2));
  writeTemplates(ItemReport{.style = 'X'}.rpt(), ItemReport{}.pre());
  suite.keys("{Enter}");
  const auto result = run("DISK", "MEN", 2);
  EXPECT_TRUE(sameProgramName(result.started.back(), "KP0000"));
  EXPECT_NE(hostFile("KPDELOG").find("KP0870"), std::string::npos);
}

// --- A sorted report read from the front end's copy -------------------------------------

// The print engine as the sort step starts it, with the front end's copy of the bytes it
// reads of each record changed first: taken away, or replaced by a copy of another span,
// record count or file (each to be passed over for the file itself); or kept, with the
// data file changed behind it, which shows that the report was read from the copy.
enum class CopyChange { kTakenAway, kOtherSpan, kOtherCount, kOtherFile, kFileChangedBehind };

template <CopyChange change>
void printWithTheCopyChanged(Runtime& runtime) {
  SharedContext& c = runtime.context();
  const std::string file = "DATA\\KPDITEM.001";
  const uint64_t count = c.RecordSpans.recordCount();
  const ByteSpan span = c.RecordSpans.span();
  switch (change) {
    case CopyChange::kTakenAway:
      c.RecordSpans = {};
      break;
    case CopyChange::kOtherSpan:
      c.RecordSpans = RecordSpanCopy(file, 200, count, {span.begin, span.end + 1});
      break;
    case CopyChange::kOtherCount:
      c.RecordSpans = RecordSpanCopy(file, 200, count - 1, span);
      break;
    case CopyChange::kOtherFile:
      c.RecordSpans = RecordSpanCopy("DATA\\KPDITEM.002", 200, count, span);
      break;
    case CopyChange::kFileChangedBehind: {
      DataFile items(runtime.disk(), file, dataLayout(kSalesItemLayoutNumber),
                     RecordCounting::kWholeRecords);
      items.read(1);
      items.setText(1, "CHANGED");
      items.write(1);
      break;
    }
  }
  runKp0870(runtime);
}

// The sorted report (by category, then name) through the front end's copy is the report
// read from the file, for a template that reads fields outside its columns (the name only
// in the selection, other fields in a column formula and in a variable) and for a
// file with a trailing fragment of a record; the copy is gone once the report is done.
TEST_F(PrintEngineTest, ASortedReportReadFromTheFrontEndsCopyIsTheReportReadFromTheFile) {
  std::vector<Item> items;
  for (int i = 0; i < 150; ++i)
    items.push_back({i * 7 % 4 + 1, static_cast<double>(i % 5), 1.25 + i % 3});
  const ItemReport sorted{.secondSortField = "1"};
  std::vector<std::string> outsideRpt = test::compilableItemReport("  3  1");
  outsideRpt[2] = templateLine('C', {{2, "NAME CONTAINS \"1\" AND QUANTITY > 0"}});
  outsideRpt[5] = templateLine('H', {{2, "N"}, {10, "F5 = 1"}, {50, "A"}});
  outsideRpt.push_back(templateLine('I', {{2, "C F6 = 1"}}));
  const std::vector<std::string> outsidePre = compileReportTemplate(outsideRpt, "ITEMS.RPT");
  struct Case {
    std::string name;
    std::vector<std::string> rpt;
    std::vector<std::string> pre;
    std::string fragment;  // after the last whole record
  };
  const Case cases[] = {
      {"sorted", sorted.rpt(), sorted.pre(), ""},
      {"fields outside the columns", outsideRpt, outsidePre, ""},
      {"trailing fragment", sorted.rpt(), sorted.pre(), "FRAGMENT " + std::string(120, 'z')},
  };
  const ProgramMain changed[] = {
      &printWithTheCopyChanged<CopyChange::kTakenAway>,
      &printWithTheCopyChanged<CopyChange::kOtherSpan>,
      &printWithTheCopyChanged<CopyChange::kOtherCount>,
      &printWithTheCopyChanged<CopyChange::kOtherFile>,
      &printWithTheCopyChanged<CopyChange::kFileChangedBehind>,
  };
  auto sortedReport = [&](const Case& c, ProgramMain printEngine) {
    std::filesystem::remove(suite.path("DATA/KPDITEM.001"));
    writeItems(items);
    const std::string file = suite.path("DATA/KPDITEM.001");
    test::writeHostFile(file, test::readHostFile(file) + c.fragment);
    writeTemplates(c.rpt, c.pre);
    suite.programs.push_back({"KP0870", "print engine", ProgramKind::kSuite, printEngine});
    suite.context.ReportRequest = "RUN   D ITEMS";
    const auto result = suite.run("KP0850");
    suite.programs.pop_back();
    EXPECT_EQ(result.started, (std::vector<std::string>{"KP0850", "kp0860", "kp0870", "kp0rque"}))
        << c.name << result.screen;
    EXPECT_TRUE(suite.context.RecordSpans.empty()) << c.name;
    return hostFile("DATA/ITEMS.R01");
  };
  for (const Case& c : cases) {
    const std::string throughCopy = sortedReport(c, &runKp0870);
    EXPECT_NE(throughCopy.find("\r\n149 "), std::string::npos) << c.name;  // a detail line
    for (ProgramMain printEngine : changed)
      EXPECT_EQ(sortedReport(c, printEngine), throughCopy) << c.name;
  }
}

}  // namespace
}  // namespace kps

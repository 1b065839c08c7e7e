#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "calendar/dates.h"
#include "calendar/financial_file.h"
#include "decode/decode_files.h"
#include "frame/output_format.h"
#include "frame/record_file.h"
#include "platform/host_disk.h"
#include "support/temp_dir.h"

namespace kps::test {
namespace {

int runIn(const TempDir& dir, const std::string& command) {
  int status = std::system(("cd '" + dir.path() + "' && " + command).c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// True when `wanted` stand in `lines` in this order (other lines may come between).
bool inOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
  size_t next = 0;
  for (const std::string& line : lines)
    if (next < wanted.size() && line.find(wanted[next]) != std::string::npos) ++next;
  return next == wanted.size();
}

// The demo store's night, as the nightly job runs it: the kps command with "/DECODE" in
// a store written by kps-demo, every program of the chain as it ships.
class DemoNightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(runIn(store, "'" KPS_DEMO_EXECUTABLE "' --today 12-22-2026 . >/dev/null"), 0);
    disk = std::make_unique<HostDisk>(store.path(), std::map<char, std::string>{});
  }

  Record read(const std::string& name, size_t length, uint64_t n) {
    return RecordFile(*disk, name, length).read(n);
  }

  TempDir store;
  std::unique_ptr<HostDisk> disk;
};

TEST_F(DemoNightTest, TheNightRunsHeadlessFromStartUpToTheEndAndLeavesEveryFileDone) {
  // Yesterday, 12-21-2026, is a Monday: weekday code 4.
  constexpr uint64_t kMonday = 4;
  std::vector<Record> stockBefore;
  for (uint64_t w = 1; w <= 7; ++w) stockBefore.push_back(read("DATA\\KPDAYSTK.001", 256, w));
  std::vector<Record> hours;
  for (uint64_t h = 1; h <= 24; ++h) hours.push_back(read("DATA\\KPDHOUR.001", 24, h));
  const std::string message = readHostFile(store.file("MSG.TXT"));
  ASSERT_FALSE(message.empty());
  const auto posted = static_cast<uint64_t>(daySerial(2026, 12, 21) - daySerial(2026, 1, 1) + 1);
  const Record dayBefore = read("DATA\\KPDFIN.001", 430, posted - 1);

  int status = runIn(store, "'" KPS_EXECUTABLE
                            "' --headless --now \"12-22-2026 02:30:00\" --trace "
                            "trace.txt /DECODE </dev/null >out.txt 2>err.txt");

  ASSERT_EQ(status, 0) << readHostFile(store.file("err.txt"));
  EXPECT_EQ(linesOf(readHostFile(store.file("trace.txt"))),
            (std::vector<std::string>{
                "KP0AUTO built-in", "KP0dQUE built-in", "kp0close stand-in", "KP0DMAN1 built-in",
                "kp0dque built-in", "KP0SFC1 stand-in", "KP0FIN4 built-in",  "kp0dque built-in",
                "KP0RQUE stand-in", "KP0850 built-in",  "kp0860 built-in",   "kp0870 built-in",
                "kp0rque stand-in", "KP0850 built-in",  "kp0870 built-in",   "kp0rque stand-in",
                "kp0dque built-in", "kp0rque stand-in", "KP0850 built-in",   "kp0855 built-in",
                "KP0850 built-in",  "kp0870 built-in",  "kp0rque stand-in",  "KP0DQUE built-in",
                "KP0PQUE stand-in"}));
  EXPECT_EQ(readHostFile(store.file("KPDELOG")), "");

  // The day's hours are folded into Monday's averages; the other days are untouched.
  Record monday = read("DATA\\KPDAYSTK.001", 256, kMonday);
  const Record& before = stockBefore[kMonday - 1];
  for (size_t h = 1; h <= 24; ++h) {
    const size_t slot = decode::dayPartSlotOffset(h);
    const float s = static_cast<float>(before.single(slot));
    const float a = static_cast<float>(hours[h - 1].single(0));
    const float n = before.integer(slot + 4);
    const float c = static_cast<float>(hours[h - 1].single(4));
    EXPECT_FLOAT_EQ(static_cast<float>(monday.single(slot)), s == 0 ? a : (s + a) / 2)
        << "hour " << h;
    EXPECT_EQ(monday.integer(slot + 4), n == 0 ? std::round(c) : std::round((n + c) / 2))
        << "hour " << h;
  }
  EXPECT_NE(monday.bytes(), before.bytes());
  for (uint64_t w = 1; w <= 7; ++w) {
    if (w != kMonday) {
      EXPECT_EQ(read("DATA\\KPDAYSTK.001", 256, w), stockBefore[w - 1]) << "weekday " << w;
    }
  }

  // Yesterday's register totals are posted into the financial file, and only that day.
  FinancialFile financial(*disk, "DATA\\KPDFIN.001");
  DayRecord day = financial.read(posted);
  EXPECT_EQ(day.total(1), 5834.00);         // net sales
  EXPECT_NEAR(day.total(85), 2.25, 0.001);  // cash over/short
  EXPECT_EQ(read("DATA\\KPDFIN.001", 430, posted - 1), dayBefore);

  EXPECT_EQ(read("DATA\\KPD050", 256, 1).text(24, 6), "122126");
  // The register is done; the training register is kept out of the queue and keeps the
  // mark start-up gave it.
  EXPECT_EQ(read("DATA\\KPDPCT", 128, 1).text(14, 1), "N");
  EXPECT_EQ(read("DATA\\KPDPCT", 128, 2).text(35, 3), "T01");
  EXPECT_EQ(read("DATA\\KPDPCT", 128, 2).text(14, 1), "Y");

  // The daily reports are in the folder of the poll date's weekday, and no longer where
  // the report writer wrote them.
  const std::string items = readHostFile(store.file("DATA/MON/DAILYITM.R01"));
  EXPECT_NE(items.find("* * * DAILY SALES BY ITEM * * *"), std::string::npos);
  EXPECT_NE(items.find("CHEESEBURGER           2.49    142     353.58"), std::string::npos);
  const std::string period = readHostFile(store.file("DATA/MON/PTDFIN.R01"));
  EXPECT_NE(period.find("20261221  MON    5834.00"), std::string::npos);  // the night's posting
  // The system summary report: the period to date of every store, from the summary file
  // (118108.25 as a column's text of 7 digits).
  const std::string stores = readHostFile(store.file("DATA/MON/STORESPT.R01"));
  EXPECT_NE(stores.find("001 MAIN STREET          12-21-26          118108.30"), std::string::npos);
  EXPECT_FALSE(disk->exists("DATA\\DAILYITM.R01"));
  EXPECT_FALSE(disk->exists("DATA\\KPDRQUE"));

  // The message for headquarters went to the printer and the file is empty.
  std::string printed = readHostFile(store.file("LPT1.TXT"));
  std::string report = "* * * *   Message to Headquarters Report   * * * *\r\n" + message + "\f";
  ASSERT_GE(printed.size(), report.size());
  EXPECT_EQ(printed.substr(printed.size() - report.size()), report);
  EXPECT_EQ(readHostFile(store.file("MSG.TXT")), "");

  EXPECT_TRUE(inOrder(linesOf(readHostFile(store.file("KPSRUN.LOG"))),
                      {
                          "12-22-2026 02:30:00 KP0DQUE   Executing P.O.S. decode QUE program... "
                          "Phase is  0 ",
                          "KP0DQUE   Current date is 12-22-2026... Last poll date was 12-21-26...",
                          "KP0DQUE   Setting Payroll decode flag...",
                          "KP0DQUE   Chaining to MAN1 P.O.S. decode program...",
                          "KP0DMAN1  ***BEGIN JOB DMAN1*** Version : 3.1:001",
                          "KP0FIN4   ***BEGIN JOB KP0FIN4***",
                          "KP0FIN4   ***END OF JOB KP0FIN4",
                          "KP0DQUE   End of special function code check...",
                          "KP0DQUE   Running daily reports for store 001...",
                          "KP0RQUE   Running report DAILYITM...",
                          "KP0RQUE   Report DAILYITM written to DATA\\MON\\DAILYITM.R01",
                          "KP0RQUE   Running report PTDFIN...",
                          "KP0RQUE   Report PTDFIN written to DATA\\MON\\PTDFIN.R01",
                          "KP0RQUE   Daily reports for store 001 are done...",
                          "KP0DQUE   Running system summary reports...",
                          "KP0RQUE   Running report STORESPT...",
                          "KP0RQUE   Report STORESPT written to DATA\\MON\\STORESPT.R01",
                          "KP0RQUE   System summary reports are done...",
                          "KP0DQUE   P.O.S. decode and reporting sequence has ended...",
                      }));
  // The demo names only special-function codes that have a program.
  EXPECT_EQ(readHostFile(store.file("KPSRUN.LOG")).find("Invalid special function code"),
            std::string::npos);
}

}  // namespace
}  // namespace kps::test

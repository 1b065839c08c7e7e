/*
 * Runs the summary extraction program on small made-up stores and checks the summary file it
 * leaves. A typical test lists stores in KPD050, gives them a day file whose totals are simple
 * functions of the record number, and passes the kind of span in WorkList[1], the same entry in
 * which the program reports SUMMARY DONE. The expected sums are recomputed from those functions.
 * Stores that cannot be summed are recognised by their titles and zero sums, and failed runs by
 * the program that was started last.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/dates.h"
#include "calendar/financial_file.h"
#include "calendar/period_table.h"
#include "calendar/summary_extraction.h"
#include "calendar/summary_file.h"
#include "frame/record_file.h"
#include "frame/runtime.h"
#include "frame/setup_files.h"
#include "platform/error.h"
#include "support/headless_suite.h"

namespace kps {
namespace {

// Every store's year: 28-day periods from Friday 01/01/1988, weeks starting on Monday, so
// the first week (Friday to Sunday) is a partial one.
constexpr int kMonday = 4;
const std::string kFirstDay = "01/01/1988";

// Totals of day record k: field 1 (a double) k, field 11 (a single) k + 0.1, field 85 2k.
double doubleTotal(int k) {
  return k;
}
double singleTotal(int k) {
  // The cast repeats the rounding of a field stored as a single. Without it the expected sums
  // would carry digits that the file never held.
  return static_cast<float>(k + 0.1);
}

class SummaryExtraction : public ::testing::Test {
 protected:
  SummaryExtraction() {
    // KP0850 follows a finished extraction and KP0000 an error. With a stub in their place the run
    // stops there, and started.back() tells which way it went.
    for (ProgramEntry& entry : suite.programs)
      if (sameProgramName(entry.name, "KP0850") || sameProgramName(entry.name, "KP0000"))
        entry.main = &test::endsTheSuite;
    // An entry is added as well, so the name is in the table even if the loop found none to
    // change.
    suite.programs.push_back({"KP0850", "test", ProgramKind::kSuite, &test::endsTheSuite});
  }

  Disk& disk() { return suite.hostDisk; }

  // A store directory without the files of a case before, for the next case.
  void clearFiles() {
    for (const char* name : {"KPD050", "KPDPDATE", "KPDSUMM", "KPDFIN.001"})
      if (disk().exists(name)) disk().remove(name);
  }

  // Appends the store after the last record, so the order of the calls is the order of the file
  // and, with it, of the summary.
  void addStore(const std::string& number, const std::string& name) {
    RecordFile file(disk(), "KPD050", setup::kStoreControlRecordLength);
    Record record(std::string(setup::kStoreControlRecordLength, ' '));
    setFieldText(record, setup::kStoreControlNumber, number);
    setFieldText(record, setup::kStoreControlName, name);
    file.write(file.recordCount() + 1, record);
  }
  // Opens the file and writes no record. addStore() relies in the same way on opening to create
  // the file, since clearFiles() may have removed it.
  void emptyStoreControl() { RecordFile(disk(), "KPD050", setup::kStoreControlRecordLength); }

  // The store's calendar as the periods editor saves it, with the current date given, and
  // the totals of every day of the year.
  void writeYear(const std::string& store, const std::string& currentDate,
                 char orientation = kOrientationDaily) {
    FinancialFile file(disk(), "KPDFIN." + store);
    file.extendWithBlankRecords(kFiscalYearDays);
    PeriodTable table;
    table.setFirstDay(kFirstDay);
    table.generateTwentyEightDayPeriods();
    table.setCurrentDate(currentDate);
    // Comes after the ending dates and the current date are set, because the period is found from
    // them, and before the save, which stores the result.
    locateCurrentPeriod(table);
    savePeriodTable(file, table, kMonday);
    for (int k = 1; k <= kFiscalYearDays; ++k) {
      // Each record is read back after the calendar was saved, so that writing the totals keeps
      // the calendar fields already in it.
      DayRecord day = file.read(static_cast<uint64_t>(k));
      day.setTotal(1, doubleTotal(k));
      day.setTotal(11, singleTotal(k));
      day.setTotal(85, 2 * k);
      if (k == 1) day.setPostingOrientation(orientation);
      file.write(static_cast<uint64_t>(k), day);
    }
  }
  void writePollDate(const std::string& mmddyy) {
    RecordFile file(disk(), "KPDPDATE", 128);
    Record record(std::string(128, ' '));
    record.setText(0, 6, mmddyy);
    file.write(1, record);
  }

  test::SuiteRun run(const std::string& kind) {
    // The kind is " 6" for the current day, " 7" for week to date and " 8" for period to date.
    suite.context.WorkList[1] = kind;
    return suite.run("KP0855");
  }

  std::vector<Record> summary() {
    RecordFile file(disk(), "KPDSUMM", kSummaryRecordLength);
    std::vector<Record> records;
    for (uint64_t r = 1; r <= file.recordCount(); ++r) records.push_back(file.read(r));
    return records;
  }
  static std::string title(const Record& record) { return fieldText(record, kSummaryTitle); }
  // The sums are read as doubles for each field, also for 11 to 85, which are singles in the day
  // record. The offset therefore comes from the summary's own layout.
  static double sum(const Record& record, int field) {
    return record.dbl(fieldSpan(kSummaryLayout, field).offset);
  }
  // The sums the records from..to give.
  static void expectSums(const Record& record, int from, int to) {
    // EXPECT_EQ compares doubles exactly, so the days are added one by one in record order;
    // another order could change the last bits of the eleventh sum.
    double first = 0, eleventh = 0, last = 0;
    for (int k = from; k <= to; ++k) {
      first += doubleTotal(k);
      eleventh += singleTotal(k);
      last += 2 * k;
    }
    EXPECT_EQ(sum(record, 1), first);
    EXPECT_EQ(sum(record, 11), eleventh);  // the singles summed as doubles
    EXPECT_EQ(sum(record, 85), last);
    // The days leave field 2 at zero, so a sum here would mean that a neighbouring field was added
    // in.
    EXPECT_EQ(sum(record, 2), 0);
  }
  static void expectZeroSums(const Record& record) {
    for (int n = 1; n <= kFinancialTotalCount; ++n) EXPECT_EQ(sum(record, n), 0) << n;
  }

  test::HeadlessSuite suite;
};

// Fills the text to the title's 40 characters, so that the comparison covers the whole field and
// leftover bytes after the text would show.
std::string padded(std::string text) {
  text.resize(40, ' ');
  return text;
}

struct SpanCase {
  std::string name;
  std::string kind;
  std::string currentDate;
  int firstRecord;
  int lastRecord;
};

TEST_F(SummaryExtraction, EachSpanCoversTheDaysItsCalendarGives) {
  // Record 1 is 01/01/1988, so the second 28-day period starts at record 29, 01/29/1988, and
  // 02/05/1988 is record 31 + 5 = 36. Mondays fall on records 4 and 11, which makes the week to
  // date of 01/13/1988 run from 11 to 13.
  const std::vector<SpanCase> cases = {
      {"period to date on the first day of a period: that day alone", " 8", "01/29/1988", 29, 29},
      {"period to date within the period", " 8", "02/05/1988", 29, 36},
      {"period to date in the first period", " 8", "01/10/1988", 1, 10},
      {"week to date in the year's first, partial week", " 7", "01/02/1988", 1, 2},
      {"week to date on the first day of a week", " 7", "01/04/1988", 4, 4},
      {"week to date within a week", " 7", "01/13/1988", 11, 13},
      {"current day", " 6", "01/13/1988", 13, 13},
  };
  for (const SpanCase& c : cases) {
    SCOPED_TRACE(c.name);
    // addStore() appends, so without this the control file would keep the store of the case before
    // and the summary would get a second record.
    clearFiles();
    addStore("001", "Main Street");
    writeYear("001", c.currentDate);
    const test::SuiteRun result = run(c.kind);
    ASSERT_EQ(result.context.WorkList[1], "SUMMARY DONE") << result.failure;
    EXPECT_EQ(result.started.back(), "KP0850");
    const std::vector<Record> records = summary();
    ASSERT_EQ(records.size(), 1u);
    const DateTexts current = splitScreenDate(c.currentDate);
    // The date starts 25 characters into the title whatever the length of the name, with a
    // two-digit year: 01/13/1988 becomes 01-13-88.
    EXPECT_EQ(title(records[0]), padded("001 Main Street          " + current.month + "-" +
                                        current.day + "-" + current.year.substr(2)));
    expectSums(records[0], c.firstRecord, c.lastRecord);
  }
}

TEST_F(SummaryExtraction, AnAutopollStoreIsCurrentOnlyOnItsPollDate) {
  struct Case {
    std::string name;
    char orientation;
    std::string pollDate;
    bool current;
  };
  // The poll date counts for orientation A alone. Polled on 01/12/1988 with a current date of
  // 01/13/1988, an A store is left out, while a D store with the same poll file still gets its
  // sums. Without a poll file an A store is not current either.
  const std::vector<Case> cases = {
      {"autopoll, polled the day before the current date", 'A', "011288", false},
      {"autopoll, polled on the current date", 'A', "011388", true},
      {"daily orientation, polled the day before", 'D', "011288", true},
      {"autopoll, no poll date", 'A', "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearFiles();
    addStore("001", "Main Street");
    writeYear("001", "01/13/1988", c.orientation);
    if (!c.pollDate.empty()) writePollDate(c.pollDate);
    run(" 6");
    const std::vector<Record> records = summary();
    ASSERT_EQ(records.size(), 1u);
    if (c.current) {
      EXPECT_EQ(title(records[0]), padded("001 Main Street          01-13-88"));
      expectSums(records[0], 13, 13);
    } else {
      // Not Current takes the place of the store's name, whereas Invalid follows the name where
      // the date would stand.
      EXPECT_EQ(title(records[0]), padded("001 Not Current"));
      expectZeroSums(records[0]);
    }
  }
}

TEST_F(SummaryExtraction, ThePollDateIsReadWithTheDecodeQueuesYearWindow) {
  writePollDate("122126,");
  // Two-digit years fall in different centuries: 26 is read as 2026 and 88 as 1988. A blank field
  // gives no date and is not an error.
  EXPECT_EQ(readSummaryPollDate(disk(), "KPDPDATE"), daySerial(2026, 12, 21));
  writePollDate("011288");
  EXPECT_EQ(readSummaryPollDate(disk(), "KPDPDATE"), daySerial(1988, 1, 12));
  writePollDate("      ");
  EXPECT_EQ(readSummaryPollDate(disk(), "KPDPDATE"), std::nullopt);
}

TEST_F(SummaryExtraction, EveryStoreGetsItsRecordInOrderInvalidOnesWithZeroSums) {
  // The numbers are added out of order to tell file order from sorted order, and the invalid store
  // stands in the middle to show that the ones after it are still processed.
  addStore("003", "Third Avenue");
  addStore("001", "Main Street");
  addStore("002", "Harbour Road");
  writeYear("003", "01/13/1988");
  writeYear("002", "01/20/1988");
  // Store 001's file holds records whose first day was never set.
  FinancialFile(disk(), "KPDFIN.001").extendWithBlankRecords(kFiscalYearDays);
  run(" 8");
  const std::vector<Record> records = summary();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(title(records[0]), padded("003 Third Avenue         01-13-88"));
  expectSums(records[0], 1, 13);
  EXPECT_EQ(title(records[1]), padded("001 Main Street          Invalid"));
  expectZeroSums(records[1]);
  EXPECT_EQ(title(records[2]), padded("002 Harbour Road         01-20-88"));
  expectSums(records[2], 1, 20);
}

TEST_F(SummaryExtraction, AStoreWithoutAFinancialFileIsInvalidAndGetsNoFile) {
  addStore("004", "New Store");
  run(" 7");
  const std::vector<Record> records = summary();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(title(records[0]), padded("004 New Store            Invalid"));
  expectZeroSums(records[0]);
  // Looking for the store's days must not create the file as a side effect.
  EXPECT_FALSE(disk().exists("KPDFIN.004"));
}

TEST_F(SummaryExtraction, AnEmptyStoreControlFileLeavesAnEmptySummaryAndHandsBack) {
  emptyStoreControl();
  test::writeHostFile(suite.path("KPDSUMM"), std::string(720, 'x'));  // a previous summary
  const test::SuiteRun result = run(" 8");
  EXPECT_EQ(result.context.WorkList[1], "SUMMARY DONE");
  EXPECT_EQ(result.started.back(), "KP0850");
  EXPECT_TRUE(disk().exists("KPDSUMM"));
  // The old contents must go even though there is nothing to write: the result is a file of length
  // zero, not the previous summary and not a missing file.
  EXPECT_EQ(disk().fileLength("KPDSUMM"), 0u);
}

TEST_F(SummaryExtraction, AFailedWriteLeavesThePreviousSummaryWhole) {
  addStore("001", "Main Street");
  writeYear("001", "01/13/1988");
  const std::string previous(2 * 720, 'p');
  test::writeHostFile(suite.path("KPDSUMM"), previous);
  // The fixtures go through the host disk, so the first write counted here is one of the program's
  // own. The Enter queued below lets the run get past the error display.
  suite.disk.failWrite(1, err::kDiskFull);
  suite.keys("{Enter}");
  const test::SuiteRun result = run(" 8");
  EXPECT_NE(result.context.WorkList[1], "SUMMARY DONE");
  EXPECT_EQ(test::readHostFile(suite.path("KPDSUMM")), previous);
  // The new summary is built under this temporary name. After a failure it must be gone, with the
  // previous summary still in place byte for byte.
  EXPECT_FALSE(disk().exists("KPDSUMM.$$$"));
}

TEST_F(SummaryExtraction, ShowsItsStepsInTheMessageWindow) {
  addStore("001", "Main Street");
  writeYear("001", "01/13/1988");
  const test::SuiteRun result = run(" 7");
  // find() counts bytes, and the box character takes three of them in UTF-8. The text is therefore
  // expected at the border's position plus the border's size plus one blank.
  EXPECT_EQ(result.row(13).find("Writing extracted data to summary file..."),
            result.row(13).find("\u2551") + std::string("\u2551").size() + 1);
}

TEST_F(SummaryExtraction, AKindNotSixSevenOrEightGoesToTheErrorTrap) {
  addStore("001", "Main Street");
  writeYear("001", "01/13/1988");
  suite.keys("{Enter}");
  const test::SuiteRun result = run(" 9");
  EXPECT_NE(result.context.WorkList[1], "SUMMARY DONE");
  EXPECT_EQ(result.started.back(), "KP0000");
  // No summary file appears, so the kind is refused before an output file is put in place.
  EXPECT_FALSE(disk().exists("KPDSUMM"));
}

}  // namespace
}  // namespace kps

/*
 * Checks how a fiscal calendar is built in memory, written into the 450 day records of a store's
 * file and read back. The first tests fill a PeriodTable from its first day and locate the current
 * period without touching a disk; PollingControlTest looks up the weekday code that ends a store's
 * week. SaveTest lays down a patterned file and a table of three periods, and its tests save the
 * table, then compare raw bytes or reload. Dates go into the table first, then locateCurrentPeriod
 * runs, then the save.
 */
#include "calendar/period_table.h"

#include <gtest/gtest.h>

#include <string>

#include "calendar/dates.h"
#include "calendar/financial_file.h"
#include "frame/text_file.h"
#include "platform/host_disk.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace kps {
namespace {

int serialOf(const std::string& screenDate) {
  return daySerial(readScreenDate(screenDate));
}

// Period i ends one day before the first day's day number, i months on, counted from the first day
// and not from the previous ending. A day the month lacks spills into the next one: three months
// after 01/31 is 04/31, which counts as 05/01, so period 3 ends on 04/30.
TEST(PeriodTableTest, CalendarMonthsEndTheDayBeforeTheSameDayOfEachNextMonth) {
  PeriodTable table;
  table.setFirstDay("01/31/1987");
  table.generateCalendarMonths();
  EXPECT_EQ(table.endingDates[1], "03/02/1987");  // 02/31 runs on to 03/03
  EXPECT_EQ(table.endingDates[2], "03/30/1987");
  EXPECT_EQ(table.endingDates[3], "04/30/1987");
  EXPECT_EQ(table.endingDates[11], "12/30/1987");
  EXPECT_EQ(table.endingDates[12], "01/30/1988");
  EXPECT_EQ(table.endingDates[13], "03/01/1988");  // 02/31/1988 of a leap year is 03/02
  for (int i = 14; i <= 20; ++i) EXPECT_EQ(table.endingDates[i], "undefined") << i;

  table.setFirstDay("01/01/1987");
  table.generateCalendarMonths();
  EXPECT_EQ(table.endingDates[1], "01/31/1987");
  EXPECT_EQ(table.endingDates[12], "12/31/1987");
  EXPECT_EQ(table.endingDates[13], "01/31/1988");
}

TEST(PeriodTableTest, TwentyEightDayPeriods) {
  for (const char* first : {"01/01/1987", "12/31/1995", "02/29/2000"}) {
    SCOPED_TRACE(first);
    PeriodTable table;
    table.setFirstDay(first);
    // Slot 20 starts with a leftover date, so the loop below shows that generating 14 periods also
    // clears the slots after them.
    table.endingDates[20] = "12/31/1999";
    table.generateTwentyEightDayPeriods();
    // Ending dates are inclusive: 28 days starting on day 0 end on day 27, and fourteen periods
    // cover 392 days, ending on day 391.
    EXPECT_EQ(serialOf(table.endingDates[1]) - table.firstDaySerial, 27);
    EXPECT_EQ(serialOf(table.endingDates[14]) - table.firstDaySerial, 391);
    for (int i = 15; i <= 20; ++i) EXPECT_EQ(table.endingDates[i], "undefined") << i;
  }
}

TEST(PeriodTableTest, LocatingTheCurrentPeriod) {
  PeriodTable table;
  table.setFirstDay("01/01/1987");
  table.generateCalendarMonths();
  struct Case {
    const char* current;
    int before;
    int after;
  };
  for (const Case& c :
       {Case{"01/01/1987", 9, 1}, Case{"01/31/1987", 9, 1}, Case{"02/01/1987", 9, 2},
        Case{"01/31/1988", 9, 13}, Case{"02/01/1988", 9, 9},  // after the last period: kept
        Case{"12/31/1986", 9, 9}, Case{"undefined", 4, 4}}) {
    SCOPED_TRACE(c.current);
    table.setCurrentDate(c.current);
    // Set just before the call, so that getting the same number back means locateCurrentPeriod
    // left it alone. That is expected for an undefined date and for dates before the first day or
    // after period 13, which ends on 01/31/1988.
    table.currentPeriod = c.before;
    locateCurrentPeriod(table);
    EXPECT_EQ(table.currentPeriod, c.after);
  }
}

class PollingControlTest : public ::testing::Test {
 protected:
  void device(uint64_t n, const std::string& store, const std::string& code) {
    RecordFile file(disk, "KPDPCT", 128);
    Record record(std::string(128, ' '));
    record.setText(35, 3, store);
    record.setText(59, 1, code);
    file.write(n, record);
  }
  test::TempDir dir;
  HostDisk disk{dir.path(), {}};
};

TEST_F(PollingControlTest, EndOfWeekCodeOfTheFirstRecordOfTheStore) {
  EXPECT_EQ(readEndOfWeekCode(disk, "KPDPCT", "001"), 1);
  EXPECT_FALSE(disk.exists("KPDPCT"));  // only read, never made

  device(1, "002", "3");
  device(2, "T01", "4");
  device(3, "  1", "5");
  device(4, "001", "6");
  device(5, "003", " ");
  // Store numbers match despite blank padding, so "  1" counts as "001" and record 3 wins over
  // record 4, while "T01" in record 2 is passed over.
  EXPECT_EQ(readEndOfWeekCode(disk, "KPDPCT", "001"), 5);  // same number, first record
  EXPECT_EQ(readEndOfWeekCode(disk, "KPDPCT", "2"), 3);
  EXPECT_EQ(readEndOfWeekCode(disk, "KPDPCT", "003"), 1);  // no weekday there
  EXPECT_EQ(readEndOfWeekCode(disk, "KPDPCT", "004"), 1);  // no record
  EXPECT_EQ(startOfWeekCode(5), 6);
  EXPECT_EQ(startOfWeekCode(7), 1);
}

// A file whose every byte is distinct from what saving writes, so that a byte written by
// mistake shows.
std::string patternedFile(int records) {
  std::string bytes;
  for (int k = 0; k < records; ++k) {
    // The values run from 0x80 to 0xE0, above the digits, letters, blanks and small numbers that a
    // save puts down. The factor 31 shifts the pattern between neighbouring records, so bytes kept
    // from the wrong one show too.
    for (int i = 0; i < 430; ++i) bytes += static_cast<char>(0x80 + (k * 31 + i * 7) % 97);
  }
  return bytes;
}

class SaveTest : public ::testing::Test {
 protected:
  SaveTest() {
    test::writeHostFile(dir.file("KPDFIN.001"), patternedFile(450));
    // 01/07/1987 is a Wednesday: with the week ending on Tuesday (code 5) the first day
    // starts a week. Three periods of 14 days, the current date in the second.
    table.setFirstDay("01/07/1987");
    table.endingDates[1] = "01/20/1987";
    table.endingDates[2] = "02/03/1987";
    table.endingDates[3] = "02/17/1987";
    table.setCurrentDate("01/27/1987");
    locateCurrentPeriod(table);
  }
  std::string contents() const { return test::readHostFile(dir.file("KPDFIN.001")); }

  test::TempDir dir;
  HostDisk hostDisk{dir.path(), {}};
  test::FaultDisk disk{hostDisk};
  PeriodTable table;
};

TEST_F(SaveTest, WritesTheCalendarFieldsOfEveryDayAndNothingElse) {
  ASSERT_EQ(table.currentPeriod, 2);
  const std::string before = contents();
  {
    FinancialFile file(disk, "KPDFIN.001");
    // Cleared after the file is opened, so that the log holds the save alone.
    disk.clearLog();
    savePeriodTable(file, table, startOfWeekCode(5));
  }
  // Never in place: the whole new file beside the old one, then renamed over it.
  const std::string temporary = temporaryNameFor("KPDFIN.001");
  EXPECT_TRUE(disk.writeSizes("KPDFIN.001").empty());
  EXPECT_EQ(disk.writeSizes(temporary), std::vector<size_t>{450 * 430});
  EXPECT_EQ(disk.log().end()[-2], "rename " + temporary + " KPDFIN.001");
  EXPECT_EQ(disk.log().back(), "open KPDFIN.001");  // open on the new contents

  const std::string after = contents();
  ASSERT_EQ(after.size(), before.size());
  const int first = daySerial(1987, 1, 7);
  for (int k = 1; k <= 450; ++k) {
    SCOPED_TRACE("record " + std::to_string(k));
    const size_t at = 430 * static_cast<size_t>(k - 1);
    const std::string old = before.substr(at, 430);
    const std::string now = after.substr(at, 430);
    // Totals, reserved fields, day flags, field 97, field 99 and filler as they were.
    EXPECT_EQ(now.substr(0, 403), old.substr(0, 403));
    EXPECT_EQ(now[420], old[420]);
    EXPECT_EQ(now.substr(422), old.substr(422));

    // Offsets 403 to 421 hold the date (8 bytes), period (2), week (2) and day name (3), then one
    // byte each at 418 to 421.
    const std::string calendar = now.substr(403, 19);  // fields 91-98
    std::string expected;
    if (k <= 42) {
      const int s = first + k - 1;
      const int period = (k - 1) / 14 + 1;
      // Record 7 gives 2 + 6 / 7 = 2 and record 8 gives 3, so the week changes on each Wednesday.
      const int week = 2 + (k - 1) / 7;  // the first day starts week 2
      expected = serialToScreenDate(s).storedDate();
      expected += static_cast<char>(period);
      expected += '\0';
      expected += static_cast<char>(week);
      expected += '\0';
      expected += dayName(s);
      // Byte 418 becomes C on record 21, is blanked on later days and kept on earlier ones; byte
      // 419 turns to F from record 22 on.
      expected += k < 21 ? old[418] : k == 21 ? 'C' : ' ';  // earlier days keep theirs
      expected += k <= 21 ? ' ' : 'F';
      expected += old[420];
      expected += period == 2 ? 'C' : period == 1 ? 'P' : ' ';
    } else {
      expected = std::string("00000000") + std::string(4, '\0') + "   " + " Z" + old[420] + " ";
    }
    EXPECT_EQ(calendar, expected);
  }
}

TEST_F(SaveTest, TheYearReadsBackAsItWasSaved) {
  table.orientation = 'W';
  {
    FinancialFile file(disk, "KPDFIN.001");
    DayRecord record1 = file.read(1);
    // A save leaves what lies outside the calendar fields as it was, so the orientation has to be
    // put into record 1 here for the load to find it.
    record1.setPostingOrientation('W');
    file.write(1, record1);
    savePeriodTable(file, table, 1);
  }
  FinancialFile file(disk, "KPDFIN.001");
  std::vector<std::string> progress;
  const PeriodTable loaded =
      loadPeriodTable(file, [&](std::string_view previous) { progress.emplace_back(previous); });
  EXPECT_EQ(loaded.firstDay, "01/07/1987");
  EXPECT_EQ(loaded.firstDaySerial, table.firstDaySerial);
  EXPECT_EQ(loaded.endingDates, table.endingDates);
  EXPECT_EQ(loaded.currentDate, "01/27/1987");
  EXPECT_EQ(loaded.currentDateSerial, table.currentDateSerial);
  EXPECT_EQ(loaded.currentPeriod, 2);
  EXPECT_EQ(loaded.orientation, 'W');
  EXPECT_TRUE(loaded.weekly);
  // Up to the first record after the periods, each shown with the date before it.
  ASSERT_EQ(progress.size(), 43u);
  EXPECT_EQ(progress[0], "");
  // progress[k] is the stored date of record k, so the call for record 1 gets an empty text and
  // the 43rd gets the date of record 42.
  EXPECT_EQ(progress[1], "19870107");
  EXPECT_EQ(progress[42], "19870217");
}

TEST_F(SaveTest, AYearOfFourHundredAndFiftyDaysReadsBackItsLastPeriod) {
  table.clearPeriods();
  table.endingDates[1] = serialToScreenDate(table.firstDaySerial + 199).screenDate();
  // Record 450 is the first day plus 449. No Z record can follow it, so the load has to close the
  // last period at the end of the file.
  table.endingDates[2] = serialToScreenDate(table.firstDaySerial + 449).screenDate();
  table.setCurrentDate(table.endingDates[2]);
  locateCurrentPeriod(table);
  {
    FinancialFile file(disk, "KPDFIN.001");
    savePeriodTable(file, table, 1);
  }
  FinancialFile file(disk, "KPDFIN.001");
  const PeriodTable loaded = loadPeriodTable(file);
  EXPECT_EQ(loaded.endingDates, table.endingDates);
  EXPECT_EQ(loaded.currentDate, table.endingDates[2]);
  EXPECT_EQ(loaded.currentPeriod, 2);
}

TEST(PeriodTableLoadTest, ABlankFileLeavesEverythingUndefined) {
  test::TempDir dir;
  HostDisk disk{dir.path(), {}};
  FinancialFile file = openFinancialFile(disk, "KPDFIN.001", 450);
  const PeriodTable loaded = loadPeriodTable(file);
  EXPECT_EQ(loaded.firstDay, "undefined");
  EXPECT_EQ(loaded.currentDate, "undefined");
  EXPECT_EQ(loaded.currentPeriod, 0);
  EXPECT_EQ(loaded.orientation, ' ');
  EXPECT_FALSE(loaded.weekly);
  for (int i = 1; i <= 20; ++i) EXPECT_EQ(loaded.endingDates[i], "undefined") << i;
}

TEST_F(SaveTest, DaysOutsideTheYearsRecordsAreNeverWritten) {
  // The first day moved after the periods were entered: period 1 now ends before it and
  // period 3 runs past record 450.
  table.setFirstDay("01/25/1987");
  // Counted from 01/25/1987 this date would be record 707, so 257 days have no record. Period 1
  // ended on 01/20, before record 1, which therefore opens in period 2.
  table.endingDates[3] = "12/31/1988";
  {
    FinancialFile file(disk, "KPDFIN.001");
    savePeriodTable(file, table, 1);
  }
  const std::string after = contents();
  EXPECT_EQ(after.size(), 450u * 430);
  FinancialFile file(disk, "KPDFIN.001");
  EXPECT_EQ(file.read(1).storedDate(), "19870125");
  EXPECT_EQ(file.read(1).period(), 2);
  EXPECT_EQ(file.read(450).period(), 3);
}

TEST_F(SaveTest, AShortFileIsCompletedWithBlankRecordsFirst) {
  test::writeHostFile(dir.file("KPDFIN.001"), patternedFile(10) + "torn");
  {
    FinancialFile file(disk, "KPDFIN.001");
    savePeriodTable(file, table, 1);
  }
  const std::string after = contents();
  ASSERT_EQ(after.size(), 450u * 430);
  const std::string blank = DayRecord::blank().bytes();
  // The eleventh record began as the four bytes "torn"; it must be blank from its first byte, not
  // padded after them. The comparison stops short of the calendar fields, which the save fills.
  EXPECT_EQ(after.substr(10 * 430, 387), blank.substr(0, 387));
  EXPECT_EQ(after.substr(449 * 430, 387), blank.substr(0, 387));
  FinancialFile file(disk, "KPDFIN.001");
  EXPECT_EQ(file.read(42).period(), 3);
  EXPECT_EQ(file.read(43).status(), 'Z');
}

}  // namespace
}  // namespace kps

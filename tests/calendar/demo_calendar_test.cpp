/*
 * Builds a demo store as of a given day and checks that its fiscal year is up to date. The
 * generated day file is read back both as a period table and record by record, and KP0FIN1 is then
 * run on the same directory to show the same dates.
 */
#include <gtest/gtest.h>

#include <string>

#include "calendar/dates.h"
#include "calendar/financial_file.h"
#include "calendar/period_table.h"
#include "demo/demo_store.h"
#include "support/headless_suite.h"

namespace kps {
namespace {

TEST(DemoCalendarTest, TheDemoStoreOpensOnTheCurrentFiscalYear) {
  test::HeadlessSuite suite;
  DemoStoreSettings settings;
  settings.today = "03-01-2027";
  writeDemoStore(suite.hostDisk, settings);

  FinancialFile file(suite.hostDisk, "DATA\\KPDFIN.001");
  ASSERT_EQ(file.recordCount(), 450u);
  const PeriodTable year = loadPeriodTable(file);
  // Yesterday was 02/28/2027: the year started on 01/01/2027.
  EXPECT_EQ(year.firstDay, "01/01/2027");
  EXPECT_EQ(year.currentDate, "02/28/2027");
  EXPECT_EQ(year.currentPeriod, 2);
  EXPECT_EQ(year.endingDates[1], "01/31/2027");
  EXPECT_EQ(year.endingDates[13], "01/31/2028");
  EXPECT_EQ(year.endingDates[14], "undefined");
  EXPECT_NE(year.orientation, ' ');

  // Weeks start the day after the end-of-week day that KPDPCT gives the store.
  const int startOfWeek = startOfWeekCode(readEndOfWeekCode(suite.hostDisk, "DATA\\KPDPCT", "001"));
  const int first = daySerial(2027, 1, 1);
  // The count rises on each day that opens a week, day 1 included, so a year that begins on the
  // start-of-week day opens in week 2.
  int week = 1;
  for (int k = 1; k <= 396; ++k) {
    if (weekdayCode(first + k - 1) == startOfWeek) ++week;
    ASSERT_EQ(file.read(static_cast<uint64_t>(k)).week(), week) << k;
  }
  // Day 396 is 01/31/2028 (365 + 31), the last ending date, so record 397 is the first one past
  // the table.
  EXPECT_EQ(file.read(397).status(), 'Z');

  suite.context.DataPath = "DATA\\";
  const test::SuiteRun run = suite.run("KP0FIN1");
  EXPECT_NE(run.row(3).find("01/01/2027"), std::string::npos) << run.screen;
  EXPECT_NE(run.row(4).find("02/28/2027"), std::string::npos) << run.screen;
}

}  // namespace
}  // namespace kps

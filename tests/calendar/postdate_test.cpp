/*
 * Checks how a store's posting dates are worked out from its day records and how a date is then
 * sorted into the current or previous week and period. writeCalendar turns a small Calendar into a
 * file; PostDateTest resolves that file and hands the resulting PostDate to classifyPostingDate,
 * so a resolve has to come before a classify. One test counts record reads to bound the cost of
 * the searches. PostDateProgramTest runs the same work through postDate in a headless suite,
 * looking at the refusal screens, the tones and the program that control passes to.
 */
#include "calendar/postdate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/dates.h"
#include "calendar/financial_file.h"
#include "frame/runtime.h"
#include "platform/host_disk.h"
#include "support/headless_suite.h"
#include "support/temp_dir.h"

namespace kps {
namespace {

// A fiscal calendar as the periods editor saves it, small enough to reason about.
struct Calendar {
  DateParts firstDay{12, 1, 1988};
  std::vector<int> periodEnds{20, 40, 60};  // last record of each period
  int currentRecord = 10;
  char orientation = 'D';
  int firstWeek = 1;      // number of the first week (2 when the first day starts a week)
  int firstWeekDays = 7;  // days of the first week; the later weeks have 7
  int records = 70;       // records in the file; those after the last period are "Z"
};

// Expects the period ends in ascending order and takes the first one not below the record: with
// 20, 40 and 60, record 20 is in period 1, 21 in period 2, and 61 gives 0.
int periodOf(const Calendar& calendar, int record) {
  for (size_t p = 0; p < calendar.periodEnds.size(); ++p)
    if (record <= calendar.periodEnds[p]) return static_cast<int>(p) + 1;
  return 0;
}

// With a first week numbered 1 of 3 days, record 4 gives 1 + 1 + 0 / 7 = 2, record 10 gives 2 + 6
// / 7 = 2 and record 11 gives 3.
int weekOf(const Calendar& calendar, int record) {
  if (record <= calendar.firstWeekDays) return calendar.firstWeek;
  return calendar.firstWeek + 1 + (record - calendar.firstWeekDays - 1) / 7;
}

void writeCalendar(Disk& disk, const std::string& name, const Calendar& calendar) {
  RecordFile file(disk, name, kDayRecordLength);
  const int first = daySerial(calendar.firstDay);
  // The list must not be empty, since back() on an empty vector is undefined. A calendar without
  // periods is given as {0}, which puts every record beyond the year.
  const int lastDay = calendar.periodEnds.back();
  for (int k = 1; k <= calendar.records; ++k) {
    DayRecord day = DayRecord::blank();
    if (k <= lastDay) {
      day.setStoredDate(serialToScreenDate(first + k - 1).storedDate());
      day.setPeriod(periodOf(calendar, k));
      day.setWeek(weekOf(calendar, k));
      day.setDayName(dayName(first + k - 1));
      day.setStatus(k <= calendar.currentRecord ? kDayReached : kDayAhead);
      if (k == calendar.currentRecord) day.setCurrentMark(kCurrentMark);
    } else {
      day.setStoredDate(kNoStoredDate);
      day.setStatus(kDayBeyondYear);
    }
    if (k == 1) day.setPostingOrientation(calendar.orientation);
    file.write(static_cast<uint64_t>(k), day.record());
  }
}

class PostDateTest : public ::testing::Test {
 protected:
  // The serial day number of record k of the fixture.
  int dayOf(int record) const { return daySerial(calendar.firstDay) + record - 1; }

  // Writes the calendar again on each call, so a test can change a field of calendar and resolve
  // once more. The results go into dates, where classify finds them.
  PostDateRefusal resolve(int todayRecord) {
    writeCalendar(disk, "KPDFIN.001", calendar);
    RecordFile file(disk, "KPDFIN.001", kDayRecordLength);
    return resolvePostingDates(file, dayOf(todayRecord), dates);
  }

  std::string classify(int record, TodayRule rule = TodayRule::kTagsFollow) {
    DateParts date = serialToDate(dayOf(record));
    dates.QueryMonth = date.month;
    dates.QueryDay = date.day;
    dates.QueryYear = date.year;
    classifyPostingDate(dates, rule);
    // The record number is counted from the year's start even when the answer is error, so records
    // 0 and 61 are checked here as well.
    EXPECT_EQ(dates.QueryRecord, record);
    return dates.PostMode;
  }

  test::TempDir dir;
  HostDisk disk{dir.path(), {}};
  Calendar calendar;
  PostDate dates;
};

TEST_F(PostDateTest, ResolvesTheYearTheCurrentDateAndItsPeriodInPeriodOne) {
  ASSERT_EQ(resolve(11), PostDateRefusal::kNone);
  EXPECT_EQ(dates.Orientation, 'D');
  EXPECT_EQ(dates.YearStart, dayOf(1));
  EXPECT_EQ(dates.LastDayRecord, 60);
  EXPECT_EQ(dates.YearEnd, dayOf(60));
  EXPECT_EQ(dates.CurrentRecord, 10);
  EXPECT_EQ(dates.CurrentDay, dayOf(10));
  EXPECT_EQ(dates.CurrentPeriod, 1);
  EXPECT_EQ(dates.PreviousPeriod, 0);
  EXPECT_EQ(dates.PeriodStart, dayOf(1));
  EXPECT_EQ(dates.PeriodEnd, dayOf(20));
  EXPECT_EQ(dates.PreviousPeriodStart, daySerial(1980, 1, 1));
  EXPECT_EQ(dates.CurrentWeek, 2);
  EXPECT_EQ(dates.WeekStart, dayOf(8));
  EXPECT_EQ(dates.PreviousWeekStart, dayOf(1));
  EXPECT_EQ(dates.CloseFlags, "/DAY");
  // With the period before period 1 reaching back to 1980, every day up to today is valid.
  for (int record = 1; record <= 11; ++record) EXPECT_NE(classify(record), "error") << record;
  EXPECT_EQ(classify(12), "error");
}

TEST_F(PostDateTest, FindsThePeriodStartsOfLaterPeriods) {
  calendar.currentRecord = 30;  // period 2: the previous period starts on record 1
  ASSERT_EQ(resolve(31), PostDateRefusal::kNone);
  EXPECT_EQ(dates.CurrentPeriod, 2);
  EXPECT_EQ(dates.PeriodStart, dayOf(21));
  EXPECT_EQ(dates.PeriodEnd, dayOf(40));
  EXPECT_EQ(dates.PreviousPeriodStart, dayOf(1));

  calendar.currentRecord = 50;
  ASSERT_EQ(resolve(51), PostDateRefusal::kNone);
  EXPECT_EQ(dates.CurrentPeriod, 3);
  EXPECT_EQ(dates.PeriodStart, dayOf(41));
  EXPECT_EQ(dates.PeriodEnd, dayOf(60));
  EXPECT_EQ(dates.PreviousPeriodStart, dayOf(21));
  EXPECT_EQ(classify(20), "error");  // before the previous period
  EXPECT_EQ(classify(21), "pp/");
}

TEST_F(PostDateTest, TheWeekWindowIsTheSevenDaysEndingOnTheCurrentWeeksLastDay) {
  struct Case {
    int firstWeek, firstWeekDays, currentRecord, records, windowStart;
  };
  const Case cases[] = {
      {1, 3, 2, 70, 1},    // week 1 (three days) starts on the first day
      {1, 3, 5, 70, 4},    // week 2 is records 4-10: six days before its last day
      {1, 3, 10, 70, 4},   // its last day
      {2, 7, 3, 70, 1},    // a first day that starts a week is in week 2
      {1, 3, 60, 70, 54},  // the year's last week (records 60-60) reaches back 6 days
      {1, 3, 60, 60, 54},  // the same when the file ends with the year
      {1, 7, 59, 70, 54},  // records 57-60 cut short by the year's end
  };
  // The window starts six records before the last day of the current week, but not before record
  // 1. For current record 5 the week ends on 10, giving 4; for 59 it ends with the year on 60,
  // giving 54.
  for (const Case& c : cases) {
    calendar.firstWeek = c.firstWeek;
    calendar.firstWeekDays = c.firstWeekDays;
    calendar.currentRecord = c.currentRecord;
    calendar.records = c.records;
    ASSERT_EQ(resolve(c.currentRecord + 1), PostDateRefusal::kNone) << c.currentRecord;
    EXPECT_EQ(dates.WeekStart, dayOf(c.windowStart)) << c.currentRecord;
    EXPECT_EQ(dates.PreviousWeekStart, dayOf(c.windowStart) - 7) << c.currentRecord;
  }
}

TEST_F(PostDateTest, UnderWeeklyOrientationTheWeekStartIsCheckedAgainstToday) {
  // The current date is two days after today, which refuses A and D. Under W the start of its
  // week, record 8, is compared instead and lies before record 9.
  calendar.currentRecord = 11;  // week 2 is records 8-14; today is record 9
  for (char orientation : {'W', 'A', 'D'}) {
    calendar.orientation = orientation;
    PostDateRefusal expected =
        orientation == 'W' ? PostDateRefusal::kNone : PostDateRefusal::kIncorrectDate;
    EXPECT_EQ(resolve(9), expected) << orientation;
  }
}

TEST_F(PostDateTest, CloseFlagsNameWhatTheCurrentDateCompletes) {
  // Both ends are multiples of 7, so each period closes together with a week, while record 35
  // closes a week without a period.
  calendar.periodEnds = {21, 42};
  struct Case {
    int currentRecord, todayRecord;
    std::string flags;
  };
  const Case cases[] = {
      {42, 43, "/DAY/WEEK/PERIOD/YEAR"},
      {42, 42, ""},  // not over yet
      {41, 45, "/DAY"},
      {35, 36, "/DAY/WEEK"},
      {21, 22, "/DAY/WEEK/PERIOD"},
      {20, 22, "/DAY"},
  };
  for (const Case& c : cases) {
    calendar.currentRecord = c.currentRecord;
    ASSERT_EQ(resolve(c.todayRecord), PostDateRefusal::kNone);
    EXPECT_EQ(dates.CloseFlags, c.flags) << c.currentRecord << " " << c.todayRecord;
  }
}

TEST_F(PostDateTest, ClassifiesDatesAgainstTheCurrentWeekAndPeriods) {
  calendar.currentRecord = 30;  // period 2 (21-40), week 5 (29-35)
  ASSERT_EQ(resolve(31), PostDateRefusal::kNone);
  struct Case {
    int record;
    std::string tags;
  };
  // The previous week is records 22 to 28, and the previous period reaches back to record 1, so
  // record 0 is already an error. The word today has no slash and stands before the tags; cd/ goes
  // to the current date alone.
  const Case
      cases[] =
          {
              {0, "error"},   {15, "pp/"},    {20, "pp/"},       {22, "cp/pw/"},
              {28, "cp/pw/"}, {29, "cw/cp/"}, {30, "cd/cw/cp/"}, {31, "todaycw/cp/"},
              {32, "error"},  // after today, although in the current week and period
              {61, "error"},
          };
  for (const Case& c : cases) EXPECT_EQ(classify(c.record), c.tags) << c.record;
}

TEST_F(PostDateTest, TheTransferJobsCopyGivesTodayAloneAndOnlyUnderAutopoll) {
  calendar.currentRecord = 30;
  for (char orientation : {'A', 'D'}) {
    calendar.orientation = orientation;
    ASSERT_EQ(resolve(30), PostDateRefusal::kNone);
    EXPECT_EQ(classify(30, TodayRule::kTagsFollow), "todaycd/cw/cp/");
    // Today and the current date are the same day here, so both marks could apply. Under
    // kAutopollAlone, orientation A answers today without tags, and D gives the tags without
    // today.
    EXPECT_EQ(classify(30, TodayRule::kAutopollAlone), orientation == 'A' ? "today" : "cd/cw/cp/");
  }
}

TEST_F(PostDateTest, RefusesAStoreWithoutOrientationOrWithoutDates) {
  calendar.orientation = ' ';
  EXPECT_EQ(resolve(11), PostDateRefusal::kOrientation);  // however complete its dates

  calendar.orientation = 'A';
  calendar.periodEnds = {0};  // no period: record 1 carries no date
  EXPECT_EQ(resolve(11), PostDateRefusal::kTable);

  RecordFile empty(disk, "EMPTY", kDayRecordLength);
  // A file with no records is refused for its table, not for its orientation, though it has no
  // record 1 to hold either.
  EXPECT_EQ(resolvePostingDates(empty, dayOf(1), dates), PostDateRefusal::kTable);
}

TEST_F(PostDateTest, AYearRunningToTheEndOfAFileCutShortIsRefused) {
  // The cut took the days after the last one left, the current date among them.
  calendar.records = 60;
  calendar.currentRecord = 70;
  EXPECT_EQ(resolve(80), PostDateRefusal::kTable);
  // Now the current date is in the file, but the last record is still a day of the year with no Z
  // after it. That is refused unless the year has the full kFiscalYearDays.
  calendar.currentRecord = 10;
  EXPECT_EQ(resolve(11), PostDateRefusal::kTable);
  // A year of the longest length ends on the file's last record by right.
  calendar.records = kFiscalYearDays;
  calendar.periodEnds = {200, kFiscalYearDays};
  EXPECT_EQ(resolve(11), PostDateRefusal::kNone);
}

TEST_F(PostDateTest, TheCurrentDateAfterTodayIsRefused) {
  calendar.currentRecord = 30;
  EXPECT_EQ(resolve(29), PostDateRefusal::kIncorrectDate);
  EXPECT_EQ(resolve(30), PostDateRefusal::kNone);
}

// A full 450-day year of 20 periods: no search reads more than 10 records, the week
// window no more than 9, wherever the current date lies.
TEST_F(PostDateTest, SearchesReadAtMostTenRecordsAndTheWeekWindowNine) {
  calendar.records = kFiscalYearDays;
  calendar.periodEnds.clear();
  for (int p = 1; p <= 20; ++p) calendar.periodEnds.push_back(p * 22 + (p == 20 ? 10 : 0));
  calendar.firstWeekDays = 4;
  for (int current : {1, 2, 7, 8, 100, 225, 226, 449, 450}) {
    calendar.currentRecord = current;
    writeCalendar(disk, "KPDFIN.001", calendar);
    RecordFile file(disk, "KPDFIN.001", kDayRecordLength);
    DayReader days(file);
    auto readsOf = [&](auto search) {
      uint64_t before = file.recordReads();
      search();
      return file.recordReads() - before;
    };
    // M sorts between F and Z, so this looks for the last day of the year. Halving 450 records
    // down to one takes nine steps, as 2^9 is 512, which fits within ten reads.
    EXPECT_LE(readsOf([&] { bisectDays(days, 1, kFiscalYearDays, "M", dayStatusKey); }), 10u);
    EXPECT_LE(readsOf([&] { bisectDays(days, 1, 450, "A", dayStatusKey); }), 10u);
    for (int p = 0; p <= 20; ++p)
      EXPECT_LE(readsOf([&] { bisectDays(days, 1, 450, periodText(p) + ".5", periodKey); }), 10u);
    // The search returns the last record whose key sorts at or below the one asked for. A falls
    // between the blank of reached days and the F of days ahead, so it lands on the current date;
    // 7.5 falls between periods 7 and 8 and lands on 7 * 22 = 154.
    EXPECT_EQ(bisectDays(days, 1, 450, "A", dayStatusKey).record, current);
    EXPECT_EQ(bisectDays(days, 1, 450, periodText(7) + ".5", periodKey).record, 154);
    EXPECT_LE(readsOf([&] { weekWindowStart(days, current, weekOf(calendar, current)); }), 9u);

    uint64_t before = file.recordReads();
    ASSERT_EQ(resolvePostingDates(file, dayOf(current + 1), dates), PostDateRefusal::kNone);
    // Record 1, five searches, the week window and the four records they point at.
    EXPECT_LE(file.recordReads() - before, 1u + 5 * 10 + 9 + 4);
    EXPECT_EQ(dates.LastDayRecord, 450);
    EXPECT_EQ(dates.CurrentRecord, current);
  }
}

// The refusals as a program meets them, through a program that calls the routine.
void callsPostDate(Runtime& runtime) {
  runtime.beginProgram("PDTEST", "1.0:000");
  PostDate dates;
  SharedContext& context = runtime.context();
  // Slots 0 to 3 bring in the mode and the date, and slots 10 to 12 take the answers. std::stoi
  // throws on an empty text, so the date slots need a number even when no date is asked about;
  // SetUp gives them zeros.
  dates.PostMode = context.WorkList[0];
  dates.QueryMonth = std::stoi(context.WorkList[1]);
  dates.QueryDay = std::stoi(context.WorkList[2]);
  dates.QueryYear = std::stoi(context.WorkList[3]);
  postDate(runtime, context.StoreNumber, dates);
  // Reached only when postDate comes back; after a refusal control goes on to KP0000 instead.
  context.WorkList[10] = dates.PostMode;
  context.WorkList[11] = std::to_string(dates.CurrentRecord);
  context.WorkList[12] = dates.CloseFlags;
  runtime.endSuite(0);
}

class PostDateProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The main menu is replaced by a stub that ends the suite, so a run that gets to KP0000 stops
    // there and the test can check that it was started.
    for (ProgramEntry& entry : suite.programs)
      if (entry.name == "KP0000") entry.main = &test::endsTheSuite;
    suite.programs.push_back({"PDTEST", "test", ProgramKind::kSuite, &callsPostDate});
    suite.context.WorkList[0] = "";
    suite.context.WorkList[1] = suite.context.WorkList[2] = suite.context.WorkList[3] = "0";
  }
  void writeStore(const Calendar& calendar) {
    HostDisk disk(suite.dir.path(), {});
    writeCalendar(disk, "KPDFIN.001", calendar);
  }
  // Exactly three tones are wanted, so a log that still holds those of an earlier run fails. The
  // length of the middle tone is left open.
  bool soundedRefusalTones() {
    const auto& log = suite.speaker.log();
    return log.size() == 3 && log[0].hertz == 500 && log[1].hertz == 3000 && log[2].hertz == 1500 &&
           log[0].ticks == 2 && log[2].ticks == 2;
  }
  test::HeadlessSuite suite;
};

TEST_F(PostDateProgramTest, AStoreWithoutFinancialFileGetsTheTableScreenAndTheMainMenu) {
  suite.context.StoreNumber = "007";
  suite.keys("x");
  auto run = suite.run("PDTEST");
  EXPECT_EQ(run.started, (std::vector<std::string>{"PDTEST", "KP0000"}));
  EXPECT_EQ(
      run.row(8), std::string(14, ' ') + "╔" + [] {
        // The line character takes three bytes in UTF-8, so it cannot be repeated with the count
        // constructor used for the blanks; the corner further down is cut out as three bytes for
        // the same reason.
        std::string edge;
        for (int i = 0; i < 54; ++i) edge += "═";
        return edge;
      }() + "╗");
  EXPECT_EQ(run.row(9),
            std::string(14, ' ') + "║ Financial Periods Table not correct for store 007.   ║");
  EXPECT_EQ(run.row(13), std::string(14, ' ') + "║" + std::string(54, ' ') + "║");
  EXPECT_EQ(run.row(14),
            std::string(14, ' ') + "║         [Press any key to return to Main Menu]       ║");
  EXPECT_EQ(run.row(15).substr(14, 3), "╚");
  EXPECT_TRUE(soundedRefusalTones());
  EXPECT_FALSE(test::hostFileExists(suite.path("KPDFIN.007")));  // not created by the refusal
}

TEST_F(PostDateProgramTest, NoOrientationAndADateAfterTodayHaveTheirOwnScreens) {
  Calendar calendar;
  calendar.orientation = ' ';
  writeStore(calendar);
  suite.clock.set("12-11-1988", "01:00:00");
  suite.keys("x");
  auto run = suite.run("PDTEST");
  EXPECT_TRUE(run.shows("* Posting orientation not defined under *"));
  EXPECT_TRUE(run.shows("* DEFINE FINANCIAL PERIODS for store 001*"));
  EXPECT_TRUE(run.shows("Press any key to return to Main Menu..."));
  EXPECT_EQ(run.started.back(), "KP0000");
  EXPECT_TRUE(soundedRefusalTones());

  calendar.orientation = 'A';
  writeStore(calendar);
  suite.clock.set("12-09-1988", "01:00:00");  // the current date is 12-10-1988
  // A new speaker drops the three tones of the first run, which would otherwise make the log six
  // long.
  suite.speaker = Speaker();
  suite.keys("x");
  run = suite.run("PDTEST");
  EXPECT_EQ(run.row(9),
            std::string(14, ' ') + "║  * * *  INCORRECT DATE ENCOUNTERED STORE [001]* * *  ║");
  EXPECT_EQ(run.row(10),
            std::string(14, ' ') + "║ Current date must fall on or before todays date.     ║");
  EXPECT_EQ(run.started.back(), "KP0000");
  EXPECT_TRUE(soundedRefusalTones());
}

TEST_F(PostDateProgramTest, TheRefusalWaitsForAKey) {
  // This store has no file, so the table screen comes up; without a key the run must stop there
  // and not go on to the menu.
  suite.keys("");
  auto run = suite.run("PDTEST");
  EXPECT_EQ(run.status, kExitNeedsKey);
}

// "ONLY" classifies on what the call before found, without the file.
void resolvesThenClassifiesOnly(Runtime& runtime) {
  runtime.beginProgram("PDONLY", "1.0:000");
  PostDate dates;
  postDate(runtime, "001", dates);
  // With the file gone, a second call that still read it would be refused and would not reach the
  // line that fills slot 10.
  runtime.disk().remove("KPDFIN.001");
  // PostMode carries the mode in and the tags out, so ONLY is set after the first call. The same
  // dates object is passed again because it holds what that call found.
  dates.PostMode = "ONLY";
  dates.QueryMonth = 12;
  dates.QueryDay = 10;
  dates.QueryYear = 1988;
  postDate(runtime, "001", dates);
  runtime.context().WorkList[10] = dates.PostMode;
  runtime.endSuite(0);
}

TEST_F(PostDateProgramTest, OnlyModeClassifiesOnTheResultsOfTheCallBefore) {
  suite.programs.push_back({"PDONLY", "test", ProgramKind::kSuite, &resolvesThenClassifiesOnly});
  writeStore(Calendar{});
  suite.clock.set("12-11-1988", "01:00:00");
  auto run = suite.run("PDONLY");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.context.WorkList[10], "cd/cw/cp/");
}

TEST_F(PostDateProgramTest, AResolvedStoreReturnsToTheCaller) {
  writeStore(Calendar{});
  suite.clock.set("12-11-1988", "01:00:00");
  suite.context.WorkList[1] = "12";
  suite.context.WorkList[2] = "11";
  suite.context.WorkList[3] = "1988";
  auto run = suite.run("PDTEST");
  EXPECT_EQ(run.status, 0);
  // 12/11/1988 is today and record 11, inside the current week (8 to 14) and period (1 to 20), but
  // the current date is record 10, so cd/ is absent.
  EXPECT_EQ(run.context.WorkList[10], "todaycw/cp/");
  EXPECT_EQ(run.context.WorkList[11], "10");
  EXPECT_EQ(run.context.WorkList[12], "/DAY");
  EXPECT_TRUE(suite.speaker.log().empty());
}

}  // namespace
}  // namespace kps

/*
 * Runs the program KP0FIN1 from queued keystrokes on a headless suite and checks the screen, the
 * sounds, the disk log and the bytes of KPDFIN.001. A test usually prepares a year on the host
 * disk, runs the editor with a key string, and then reads the file back record by record. Status 0
 * means that the suite ended, status 3 that the program was still waiting for a key when the
 * string ran out. The suite object outlives a run, so a second run in the same test works on the
 * files that the first one left.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/dates.h"
#include "calendar/financial_file.h"
#include "calendar/period_table.h"
#include "frame/runtime.h"
#include "frame/text_file.h"
#include "support/headless_suite.h"

namespace kps {
namespace {

// The length of a day record in bytes; record k, counted from 1, starts at byte (k - 1) * 430.
constexpr size_t kRecord = 430;

// Keys that choose item n of a menu whose bar starts on item 1.
std::string item(int n) {
  std::string keys;
  // Counting from 1 leaves item 1 without a Down key; item(3) gives "{Down}{Down}{Enter}".
  for (int i = 1; i < n; ++i) keys += "{Down}";
  return keys + "{Enter}";
}

// F1 in the main menu brings up a second menu: its first item saves and leaves, its second leaves
// without saving.
const std::string kSaveAndExit = "{F1}" + item(1);
const std::string kExitOnly = "{F1}" + item(2);

// The expected screens are text files in the source tree and are compared whole, so a deliberate
// change of the layout has to be made there too.
std::string expectedScreen(const std::string& name) {
  return test::readHostFile(std::string(KPS_SOURCE_DIR) + "/tests/calendar/data/" + name);
}

std::string screenDateOf(int serial) {
  return serialToScreenDate(serial).screenDate();
}

// Month, day and year typed into a date entry: MM/DD/YYYY without the separators.
std::string typed(const std::string& screenDate) {
  // Takes the digits at 0, 3 and 6 and skips the separators: "01/31/1987" becomes "01311987".
  return screenDate.substr(0, 2) + screenDate.substr(3, 2) + screenDate.substr(6, 4);
}

class PeriodsEditorTest : public ::testing::Test {
 protected:
  PeriodsEditorTest() {
    // KP0000 is started when the editor is left. Here its entry point is replaced by one that ends
    // the suite, so a run finishes there and the tests can look for KP0000 as the last program
    // started.
    for (ProgramEntry& entry : suite.programs)
      if (sameProgramName(entry.name, "KP0000")) entry.main = &test::endsTheSuite;
  }

  // A year saved as the editor saves it, with the orientation in record 1.
  void saveYear(const PeriodTable& table, char orientation, int endOfWeek = 1) {
    // Starts from 450 blank records, so nothing from an earlier case survives. The work goes
    // through suite.hostDisk, whereas the tests examine the log of suite.disk.
    writeBlankFinancialFile(suite.hostDisk, "KPDFIN.001", 450);
    FinancialFile file(suite.hostDisk, "KPDFIN.001");
    DayRecord first = file.read(1);
    first.setPostingOrientation(orientation);
    file.write(1, first);
    // The caller's table is const; locating the current period is done on a copy.
    PeriodTable saved = table;
    locateCurrentPeriod(saved);
    savePeriodTable(file, saved, startOfWeekCode(endOfWeek));
  }

  // Calendar months from 01/31/1987, current date 03/15/1987 (period 2).
  void saveFixtureYear(char orientation = 'D') {
    // The first day is record 1, so 02/28 is record 29, 03/02 is record 31 and the current date
    // 03/15 is record 44. Tests below rely on these numbers.
    PeriodTable table;
    table.setFirstDay("01/31/1987");
    table.generateCalendarMonths();
    table.setCurrentDate("03/15/1987");
    saveYear(table, orientation);
  }

  void putTotals(int fromDay, int toDay) {
    FinancialFile file(suite.hostDisk, "KPDFIN.001");
    for (int k = fromDay; k <= toDay; ++k) {
      DayRecord day = file.read(static_cast<uint64_t>(k));
      // Day and field can both be read from the value: day 4, field 1 gives 401.25. The fraction
      // .25 is exact in binary, so the 4-byte fields hold these values without rounding.
      for (int field = 1; field <= 85; ++field) day.setTotal(field, k * 100 + field + 0.25);
      file.write(static_cast<uint64_t>(k), day);
    }
  }

  void endOfWeekInPollingControl(const std::string& code) {
    // Builds a KPDPCT file with one 128-byte record: "001", which is also the extension of the
    // financial file used here, at byte 35 and the end-of-week code at byte 59.
    RecordFile devices(suite.hostDisk, "KPDPCT", 128);
    Record device(std::string(128, ' '));
    device.setText(35, 3, "001");
    device.setText(59, 1, code);
    devices.write(1, device);
  }

  std::string fileBytes() const { return test::readHostFile(suite.path("KPDFIN.001")); }
  DayRecord day(int k) const {
    // Reads the file again on every call, so the result is what is on the disk now and not a state
    // kept from before the run.
    return DayRecord(Record(fileBytes().substr(kRecord * static_cast<size_t>(k - 1), kRecord)));
  }

  test::SuiteRun run(const std::string& keys) {
    suite.keys(keys);
    return suite.run("KP0FIN1");
  }

  bool wasWritten(const std::string& name) const {
    // An entry that begins with "open " doesn't count, as the editor may open the file just to
    // read it. The name is matched anywhere in the entry, so "KPDFIN" also finds longer names that
    // contain it.
    for (const std::string& entry : suite.disk.log())
      if (entry.rfind("open ", 0) != 0 && entry.find(name) != std::string::npos) return true;
    return false;
  }

  test::HeadlessSuite suite;
};

TEST_F(PeriodsEditorTest, TheMainScreenOfALoadedYear) {
  saveFixtureYear();
  // The local variable hides the method of the same name, even in its own initializer, so the call
  // needs this->.
  const test::SuiteRun run = this->run("");
  EXPECT_EQ(run.status, 3);  // waiting in the menu
  EXPECT_EQ(run.screen, expectedScreen("kp0fin1_main_screen.txt")) << run.screen;
  EXPECT_TRUE(suite.disk.touchedNothing());
}

TEST_F(PeriodsEditorTest, TheWholeTableWhileThePeriodsAreEntered) {
  saveFixtureYear();
  // The first day confirmed as it stands; the entry waits in period 1's cell.
  const test::SuiteRun run = this->run(item(3) + "{Enter}{Enter}{Enter}");
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.screen, expectedScreen("kp0fin1_period_table.txt")) << run.screen;
}

TEST_F(PeriodsEditorTest, DatesAreShownDayFirstWithTheOption) {
  saveFixtureYear();
  // This flag switches the display to day first: 01/31/1987 is shown as 31-01-1987.
  suite.context.ModeFlags[4] = 'I';
  const test::SuiteRun run = this->run("");
  EXPECT_NE(run.row(3).find("1st day of fiscal year \u25ba 31-01-1987  \u2502"), std::string::npos)
      << run.row(3);
  EXPECT_NE(run.row(4).find("\u25ba 15-03-1987  \u2502"), std::string::npos) << run.row(4);
  EXPECT_NE(run.row(17).find("  30-11-1987     \u2551"), std::string::npos) << run.row(17);
}

TEST_F(PeriodsEditorTest, AnEmptyFileIsCreatedWithBlankRecordsBeforeTheMainScreen) {
  test::writeHostFile(suite.path("KPDFIN.001"), "");
  const test::SuiteRun run = this->run("");
  EXPECT_EQ(run.status, 3);
  std::string blank;
  for (int i = 0; i < 450; ++i) blank += DayRecord::blank().bytes();
  EXPECT_EQ(fileBytes(), blank);
  EXPECT_EQ(run.row(3), "                  \u25021st day of fiscal year \u25ba undefined   \u2502");
  EXPECT_EQ(run.row(4), "                  \u2502Current date           \u25ba undefined   \u2502");
  EXPECT_NE(
      run.row(17).find("10   \u2502  undefined      \u2551   20   \u2502  undefined      \u2502"),
      std::string::npos)
      << run.row(17);
  EXPECT_EQ(run.row(23), "");  // the notice is blanked afterwards
}

TEST_F(PeriodsEditorTest, CalendarMonthsFromTheLastDayOfJanuary) {
  // Eight digits complete the date without Enter. The space is a separate key, pressed before the
  // menu is used again.
  const test::SuiteRun run = this->run(item(1) + "01311987" + " " + kSaveAndExit);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.started.back(), "KP0000");
  // A month after 01/31 would be February 31, which counted on from February 1 is 03/03; the
  // period ends the day before, on 03/02. The next one ends the day before 03/31.
  EXPECT_NE(run.row(8).find("03/02/1987"), std::string::npos) << run.row(8);
  EXPECT_NE(run.row(9).find("03/30/1987"), std::string::npos) << run.row(9);
  EXPECT_NE(run.row(3).find("01/31/1987"), std::string::npos) << run.row(3);
  // One day of January, 28 of February and 2 of March make 03/02 record 31. The checks on records
  // 31/32 and 59/60 pin both sides of a period's end.
  EXPECT_EQ(day(31).storedDate(), "19870302");
  EXPECT_EQ(day(31).period(), 1);
  EXPECT_EQ(day(32).period(), 2);
  EXPECT_EQ(day(59).storedDate(), "19870330");
  EXPECT_EQ(day(59).period(), 2);
  EXPECT_EQ(day(60).period(), 3);
}

// 01/01/26 is a 2026 calendar, as a manager typing it today means.
TEST_F(PeriodsEditorTest, ATwoDigitYearBelowEightyIsInThisCentury) {
  // A two-digit year doesn't fill the year field, so this entry needs the Enter that an
  // eight-digit date does without.
  const test::SuiteRun run = this->run(item(1) + "010126{Enter}" + " " + kSaveAndExit);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.row(3).find("01/01/2026"), std::string::npos) << run.row(3);
  EXPECT_EQ(day(1).storedDate(), "20260101");
}

TEST_F(PeriodsEditorTest, TwentyEightDayPeriodsEndThe391stDayAfterTheFirst) {
  const test::SuiteRun run = this->run(item(2) + "01011987" + " " + kSaveAndExit);
  EXPECT_EQ(run.status, 0);
  // 14 periods of 28 days are 392 days. The first day is one of them, so the last lies 391 days
  // on: 365 days lead to 01/01/1988 and 26 more to 01/27/1988.
  const std::string last = screenDateOf(daySerial(1987, 1, 1) + 391);
  EXPECT_EQ(last, "01/27/1988");
  EXPECT_NE(run.row(11).find("14   \u2502  01/27/1988"), std::string::npos) << run.row(11);
  EXPECT_EQ(day(392).storedDate(), "19880127");
  EXPECT_EQ(day(392).period(), 14);
  // The first record past the last period has period 0 and status 'Z'.
  EXPECT_EQ(day(393).period(), 0);
  EXPECT_EQ(day(393).status(), 'Z');
}

TEST_F(PeriodsEditorTest, OtherPeriodsRefusals) {
  // The first day counts as day 1, so first + 449 is day 450, the last one allowed, and first +
  // 450 is the first date refused for length.
  const int first = daySerial(1987, 1, 1);
  struct Case {
    std::string keys;  // after the first day
    std::string message;
  };
  // In the last case the three Enters pass through month, day and year of period 1 without
  // defining it, so the date typed for period 2 has no predecessor.
  const Case cases[] = {
      {"12311986", "Must be greater than previous period"},
      {"01011987", "Must be greater than previous period"},  // period 1 ends after the first day
      {"01311987" + std::string("01301987"), "Must be greater than previous period"},
      {"01311987" + typed(screenDateOf(first + 450)),
       "Attempted to exceed 450 days in fiscal year"},
      {"{Enter}{Enter}{Enter}02281987", "Previous period must be defined first"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // The first day is entered anew in each case and nothing is saved, so no case depends on the
    // one before.
    const test::SuiteRun run = this->run(item(3) + "01011987" + c.keys);
    EXPECT_EQ(run.status, 3);  // in the error box
    EXPECT_TRUE(run.shows(c.message)) << run.screen;
  }
}

TEST_F(PeriodsEditorTest, OtherPeriodsUpToTheLastDayOfTheYear) {
  const int first = daySerial(1987, 1, 1);
  const std::string last = screenDateOf(first + 449);
  const test::SuiteRun run =
      this->run(item(3) + "01011987" + "01311987" + typed(last) + "{F1}" + kSaveAndExit);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.row(9).find("02   \u2502  " + last), std::string::npos) << run.row(9);
  EXPECT_EQ(day(31).period(), 1);
  EXPECT_EQ(day(32).period(), 2);
  // Period 2 runs to the last record of the file, so no record with period 0 marks its end.
  EXPECT_EQ(day(450).period(), 2);
  EXPECT_EQ(fileBytes().size(), 450 * kRecord);
  // Read back with that ending date although no record of period 0 follows.
  const test::SuiteRun again = this->run(item(3) + "{Enter}{Enter}{Enter}");
  EXPECT_NE(again.row(9).find("02   \u2502  " + last), std::string::npos) << again.row(9);
}

TEST_F(PeriodsEditorTest, CurrentDateUnderWeeklyOrientation) {
  // 01/06/1987 is a Tuesday, 01/07/1987 a Wednesday.
  struct Case {
    char orientation;
    const char* endOfWeek;  // in KPDPCT; nullptr: no file
    const char* date;
    bool accepted;
  };
  // With code "5" a Tuesday is accepted and a Wednesday refused, but orientation 'D' takes the
  // same Wednesday. Without KPDPCT the Tuesday is refused and Friday 01/02/1987 accepted.
  const Case cases[] = {
      {'W', "5", "01061987", true},     {'W', "5", "01071987", false},
      {'D', "5", "01071987", true},     {'W', nullptr, "01061987", false},
      {'W', nullptr, "01021987", true},  // no code: Friday
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.orientation) + " " + c.date);
    PeriodTable table;
    table.setFirstDay("01/01/1987");
    table.generateCalendarMonths();
    // The table is saved without a current date, so the typed date can appear in row 4 only if the
    // editor accepted it.
    saveYear(table, c.orientation);
    if (c.endOfWeek) {
      endOfWeekInPollingControl(c.endOfWeek);
    } else if (suite.hostDisk.exists("KPDPCT")) {
      // A file left by an earlier case would supply its code and hide the behaviour without one.
      suite.hostDisk.remove("KPDPCT");
    }
    const test::SuiteRun run = this->run(item(5) + c.date);
    EXPECT_EQ(run.status, 3);
    // The message must appear exactly when the date is refused, so one comparison covers both
    // outcomes.
    EXPECT_EQ(run.shows("Current date must fall at end of week"), !c.accepted) << run.screen;
    const std::string shown = std::string(c.date).substr(0, 2) + "/" +
                              std::string(c.date).substr(2, 2) + "/" +
                              std::string(c.date).substr(4);
    EXPECT_EQ(run.row(4).find(shown) != std::string::npos, c.accepted) << run.row(4);
  }
}

TEST_F(PeriodsEditorTest, CurrentDateChecks) {
  PeriodTable table;
  table.setFirstDay("01/01/1987");
  table.generateCalendarMonths();
  saveYear(table, 'D');
  const int first = daySerial(1987, 1, 1);
  struct Case {
    std::string keys;
    std::string message;  // empty: accepted
  };
  // The upper limit here is one day later than for period ends: first + 450 passes and first + 451
  // is refused. The year 0 in the last case is turned down by the date entry with its own message.
  const Case cases[] = {
      {"12311986", "The date selected is out of range"},
      {typed(screenDateOf(first + 451)), "The date selected is out of range"},
      {typed(screenDateOf(first + 450)), ""},  // record 451 is accepted
      {"{Enter}{Enter}0{Enter}", "Invalid entry..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const test::SuiteRun run = this->run(item(5) + c.keys);
    EXPECT_EQ(run.status, 3);
    if (c.message.empty()) {
      EXPECT_FALSE(run.shows("Data entry error")) << run.screen;
    } else {
      EXPECT_TRUE(run.shows(c.message)) << run.screen;
    }
  }
  // The explanation stands in the window while the date is asked.
  const test::SuiteRun run = this->run(item(5));
  EXPECT_NE(run.row(14).find("     CURRENT DATE is the last date for data that has"),
            std::string::npos)
      << run.screen;
  EXPECT_NE(run.row(20).find(" to be polled is yesterday."), std::string::npos);
  // No current date has been saved, so the entry offers the date of the suite's clock.
  EXPECT_NE(run.row(12).find("Enter current date   :  12/21/1988"), std::string::npos)
      << run.row(12);
}

TEST_F(PeriodsEditorTest, SavingReplacesTheFileChangingOnlyTheTailsOfTheYearsRecords) {
  saveFixtureYear();
  // Totals that aren't zero in all 450 records, so that a save which lost or moved them would show
  // in the comparison below.
  putTotals(1, 450);
  const std::string before = fileBytes();
  suite.disk.clearLog();
  // Current date 04/02/1987 (record 62, period 3).
  const test::SuiteRun run = this->run(item(5) + "04021987" + kSaveAndExit);
  EXPECT_EQ(run.status, 0);
  // The file itself receives no write. The whole year, 450 * 430 = 193500 bytes, goes out in a
  // single write under the temporary name.
  EXPECT_TRUE(suite.disk.writeSizes("KPDFIN.001").empty());
  EXPECT_EQ(suite.disk.writeSizes(temporaryNameFor("KPDFIN.001")), std::vector<size_t>{450 * 430});
  const std::string after = fileBytes();
  // Bytes 0-386 of every record must be as before; the save may change only the tail from byte 387
  // on. The loop counts from 0, the failure message from 1.
  for (size_t k = 0; k < 450; ++k)
    EXPECT_EQ(after.substr(k * kRecord, 387), before.substr(k * kRecord, 387)) << k + 1;
  EXPECT_EQ(day(62).currentMark(), 'C');
  EXPECT_EQ(day(62).status(), ' ');
  EXPECT_EQ(day(63).currentMark(), ' ');
  // Records after the current date get status 'F'; the current one has a space.
  EXPECT_EQ(day(63).status(), 'F');
  EXPECT_EQ(day(44).currentMark(), 'C');  // the old current date keeps its mark
  // Period 3 is current and covers records 60-90, marked 'C'. Period 2 before it is marked 'P',
  // while the records on the outer sides of the two, 31 and 91, stay blank.
  EXPECT_EQ(day(31).periodMark(), ' ');
  EXPECT_EQ(day(32).periodMark(), 'P');
  EXPECT_EQ(day(60).periodMark(), 'C');
  EXPECT_EQ(day(90).periodMark(), 'C');
  EXPECT_EQ(day(91).periodMark(), ' ');
  // The editor opens on what was saved.
  const test::SuiteRun again = this->run("");
  EXPECT_NE(again.row(4).find("04/02/1987"), std::string::npos) << again.row(4);
}

TEST_F(PeriodsEditorTest, SavingWithoutAFirstDayOnlyBeeps) {
  // This run creates the missing file, so the snapshot and the cleared log below leave that work
  // out.
  const test::SuiteRun first = this->run("");
  const std::string before = fileBytes();
  suite.disk.clearLog();
  // The speaker's log carries on from run to run, so the single beep is counted from here.
  const size_t tones = suite.speaker.log().size();
  const test::SuiteRun run = this->run(kSaveAndExit);
  EXPECT_EQ(run.status, 3);  // back in the editor's menu
  EXPECT_EQ(run.started, std::vector<std::string>{"KP0FIN1"});
  ASSERT_EQ(suite.speaker.log().size(), tones + 1);
  EXPECT_TRUE(suite.speaker.log().back().beep);
  EXPECT_EQ(fileBytes(), before);
  EXPECT_FALSE(wasWritten("KPDFIN"));
}

TEST_F(PeriodsEditorTest, ExitOnlyLeavesTheFileAsItWas) {
  saveFixtureYear();
  const std::string before = fileBytes();
  suite.disk.clearLog();
  // Two ways of leaving without a save: the second item of the exit menu, and F1 pressed again in
  // that menu.
  for (const std::string& leave : {kExitOnly, std::string("{F1}{F1}")}) {
    SCOPED_TRACE(leave);
    // A new first day and a new current date are entered before leaving, so there are changes to
    // be dropped.
    const test::SuiteRun run = this->run(item(1) + "01011990" + " " + item(5) + "01021990" + leave);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.started.back(), "KP0000");
    EXPECT_EQ(fileBytes(), before);
    EXPECT_FALSE(wasWritten("KPDFIN"));
  }
}

TEST_F(PeriodsEditorTest, PostingOrientationIsWrittenAtOnce) {
  saveFixtureYear('D');
  const std::string before = fileBytes();
  test::SuiteRun run = this->run(item(4) + "x");
  EXPECT_TRUE(run.shows("Invaild orientation flag")) << run.screen;
  run = this->run(item(4));
  EXPECT_NE(run.row(11).find("Posting orientation :D"), std::string::npos) << run.row(11);
  EXPECT_NE(run.row(14).find("[A=autopoll/D=daily/W=weekly]"), std::string::npos);

  // The lower-case letter is stored as 'W', and it reaches the file although the editor is left
  // without saving.
  run = this->run(item(4) + "w" + kExitOnly);
  EXPECT_EQ(run.status, 0);
  std::string expected = before;
  // The orientation is the second of the ten characters at byte 393. Comparing the whole file
  // shows that nothing else changed.
  expected.replace(393, 10, " W        ");
  EXPECT_EQ(fileBytes(), expected);
  // Empty, back and exit change nothing.
  for (const char* keys : {"{Enter}", "{Bksp}", "{F1}"}) {
    // The file now holds 'W' from the run above, and it must still hold it after each of these
    // answers.
    run = this->run(item(4) + keys + kExitOnly);
    EXPECT_EQ(fileBytes(), expected) << keys;
  }
}

TEST_F(PeriodsEditorTest, ResetTotalsOverARangeThatIncludesTheFirstDay) {
  saveFixtureYear('D');
  putTotals(1, 5);
  {
    // Record 1's day flags with more in them than the orientation.
    FinancialFile file(suite.hostDisk, "KPDFIN.001");
    DayRecord first = file.read(1);
    // Every flag character but the orientation is an 'X', so that the reset has something to blank
    // around the one it keeps.
    std::string flags(day_field::kDayFlags.width, 'X');
    flags[day_field::kOrientationInFlags] = 'D';
    first.setDayFlags(flags);
    file.write(1, first);
  }
  const std::string before = fileBytes();
  // From the first day (the default) to 02/02/1987, record 3.
  const test::SuiteRun run = this->run(item(7) + "{Enter}{Enter}{Enter}" + "02021987" + kExitOnly);
  EXPECT_EQ(run.status, 0);
  const std::string after = fileBytes();
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    const DayRecord reset = day(k);
    for (int field = 1; field <= 85; ++field) EXPECT_EQ(reset.total(field), 0) << field;
    // Fields 86-90 become spaces, but for record 1's posting orientation (field 90,
    // character 2), which is kept.
    std::string cleared(23, ' ');
    // The slice starts at byte 380, so the orientation falls at 393 - 380 + 1 = 14 within it.
    if (k == 1) cleared[day_field::kDayFlags.offset - 380 + day_field::kOrientationInFlags] = 'D';
    EXPECT_EQ(after.substr(kRecord * (k - 1) + 380, 23), cleared);
    // The calendar fields stay.
    const size_t tail = kRecord * (k - 1) + 403;
    // 17 bytes from 403 to 419: date, period, week, day name, current mark and status. The
    // comparison stops before byte 420, which clearing the totals blanks.
    EXPECT_EQ(after.substr(tail, 17), before.substr(tail, 17));
  }
  EXPECT_EQ(day(1).postingOrientation(), 'D');
  // Nothing from record 4 onward may change, which pins the end of the range as inclusive at
  // record 3.
  EXPECT_EQ(after.substr(3 * kRecord), before.substr(3 * kRecord));
  EXPECT_EQ(day(4).total(1), 401.25);
}

TEST_F(PeriodsEditorTest, ResetTotalsChecks) {
  saveFixtureYear('D');
  struct Case {
    std::string keys;
    std::string message;
  };
  // 01/30/1987 is the day before the first day and is refused both as start and as end; 01/30/1989
  // lies beyond the 450 days. An end before the start has a message of its own.
  const Case cases[] = {
      {"01301987", "The date selected is out of range"},
      {"{Enter}{Enter}{Enter}01301987", "The date selected is out of range"},
      {"02021987" + std::string("02011987"), "Ending date must be after starting date"},
      {"{Enter}{Enter}{Enter}01301989", "The date selected is out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const test::SuiteRun run = this->run(item(7) + c.keys);
    EXPECT_TRUE(run.shows(c.message)) << run.screen;
  }
  // Without a first day only a beep.
  test::writeHostFile(suite.path("KPDFIN.001"), "");
  const size_t tones = suite.speaker.log().size();
  const test::SuiteRun run = this->run(item(7));
  EXPECT_EQ(run.status, 3);
  ASSERT_EQ(suite.speaker.log().size(), tones + 1);
  EXPECT_TRUE(suite.speaker.log().back().beep);
}

TEST_F(PeriodsEditorTest, ResetDateTable) {
  saveFixtureYear();
  const std::string before = fileBytes();
  const test::SuiteRun run = this->run(item(6));
  EXPECT_TRUE(run.shows("Press any key to continue"));
  EXPECT_NE(run.row(8).find("01   \u2502  undefined      \u2551"), std::string::npos) << run.row(8);
  // The table is cleared on the screen only; without a save the file keeps the year.
  EXPECT_EQ(fileBytes(), before);
}

TEST_F(PeriodsEditorTest, CalendarViewerOnQuestionMark) {
  // The clock says 12-21-1988; 12/01/1988 is a Thursday.
  test::SuiteRun run = this->run(item(1) + "?");
  EXPECT_EQ(run.status, 3);
  const std::string v = "\u2502";
  auto cells = [&](int row) {
    const std::string line = run.row(row);
    return line;
  };
  EXPECT_NE(cells(13).find(v + "   December, 1988      " + v), std::string::npos) << run.screen;
  EXPECT_NE(cells(15).find(v + "Sun" + v + "Mon" + v + "Tue" + v + "Wed" + v + "Thu" + v + "Fri" +
                           v + "Sat" + v),
            std::string::npos);
  // The month begins on a Thursday, so four empty cells come before 01. Each week takes one row,
  // which puts the week of the 25th four rows further down.
  EXPECT_NE(cells(17).find(v + "   " + v + "   " + v + "   " + v + "   " + v + " 01" + v + " 02" +
                           v + " 03" + v),
            std::string::npos)
      << cells(17);
  EXPECT_NE(cells(21).find(v + " 25" + v + " 26" + v + " 27" + v + " 28" + v + " 29" + v + " 30" +
                           v + " 31" + v),
            std::string::npos)
      << cells(21);
  EXPECT_NE(run.row(11).find("[\u2192\u2190 Year] [\u2191\u2193 Month]"), std::string::npos);
  EXPECT_NE(run.row(24).find("Press [Esc] to exit"), std::string::npos);

  // Up is the next month, wrapping without changing the year; each redraw sounds a tone.
  suite.speaker = Speaker();
  run = this->run(item(1) + "?{Up}");
  EXPECT_NE(run.row(13).find("January, 1988"), std::string::npos) << run.screen;
  ASSERT_FALSE(suite.speaker.log().empty());
  EXPECT_EQ(suite.speaker.log().back().hertz, 900);
  EXPECT_EQ(suite.speaker.log().back().ticks, 1);

  // The next use starts where the last one ended; after Esc the field is asked again.
  run = this->run(item(1) + "?{Right}{Right}{Esc}" + "?");
  // Two years on from December 1988. The start is the clock's month again although the run before
  // ended on January, so the position is kept within a run and not between runs.
  EXPECT_NE(run.row(13).find("December, 1990"), std::string::npos) << run.screen;
  run = this->run(item(1) + "?{Esc}0202{Enter} ");
  // The month and day are typed and Enter takes the year as offered, 1988.
  EXPECT_NE(run.row(3).find("02/02/1988"), std::string::npos) << run.row(3);
  run = this->run(item(1) + "?2222{Left}");
  // The digit 2 acts as the Down key: four steps back from December give August, and Left goes
  // back one year.
  EXPECT_NE(run.row(13).find("August, 1987"), std::string::npos) << run.screen;
}

TEST_F(PeriodsEditorTest, ADiskFullWhileSavingLeavesTheOldFileWholeAndAWholeNumberOfRecords) {
  // A file of 100 records, which the save completes to a year: the disk is full on the way.
  saveFixtureYear();
  test::writeHostFile(suite.path("KPDFIN.001"), fileBytes().substr(0, 100 * kRecord));
  const std::string before = fileBytes();
  // The disk fills at once, within the third record (1000 = 2 * 430 + 140), or halfway through
  // record 101, just past the length of the old file.
  for (uint64_t room : {uint64_t{0}, uint64_t{1000}, uint64_t{100 * kRecord + 215}}) {
    SCOPED_TRACE(room);
    suite.disk.fillAfter("KPDFIN", room);
    const test::SuiteRun run = this->run(kSaveAndExit + "{Enter}");
    EXPECT_EQ(run.started.back(), "KP0000");
    EXPECT_EQ(fileBytes().size(), before.size());
    // Compared inside EXPECT_TRUE so that a failure doesn't print both files, 43000 bytes each.
    EXPECT_TRUE(fileBytes() == before);
    // The partly written temporary file must not be left behind either.
    EXPECT_FALSE(test::hostFileExists(suite.path(temporaryNameFor("KPDFIN.001"))));
  }
}

TEST_F(PeriodsEditorTest, AFailingWriteIsAnAbend) {
  saveFixtureYear();
  suite.disk.failWrite(1, 61);
  const test::SuiteRun run = this->run(kSaveAndExit + "{Enter}");
  EXPECT_EQ(run.started.back(), "KP0000");
  const std::string log = test::readHostFile(suite.path("KPDELOG"));
  // The error number 61 given to failWrite comes back in the log entry. Only the first 26
  // characters are compared, so the rest of the entry is left open.
  EXPECT_EQ(log.substr(0, 26), "PROG KP0FIN1   ABEND   61 ") << log;
}

}  // namespace
}  // namespace kps

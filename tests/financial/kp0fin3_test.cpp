/*
 * Plays key strings into KP0FIN3, which edits the totals of one calendar day, and reads the day
 * record back afterwards. TotalsEditor prepares the calendar and the clock; a case then writes the
 * field definitions and starting totals it needs before it runs the keys. The main rule under
 * check is that a change to a reconciled field also moves field 85, the over/short, within the
 * same record write. The rest covers the list display, refused dates, files that are missing or
 * short, and the text form of an amount.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "calendar/financial_file.h"
#include "calendar_fixture.h"
#include "financial/definition_files.h"
#include "financial/editor_screens.h"
#include "frame/mbf.h"
#include "support/headless_suite.h"

namespace kps {
namespace {

using test::kCurrentRecord;

// The current date's three fields taken as they are offered.
const std::string kTakeCurrentDate = "{Enter}{Enter}{Enter}";
// Out of the list, then out of the program at the date.
const std::string kLeave = "{Esc}{F1}";

// From field 1 (highlighted when the list opens) to field f, and Enter.
std::string chooseField(int field) {
  // Counts steps from field 1, so after an edit, when the highlight stays on the edited field, the
  // number is relative: from field 1, chooseField(2) goes one further.
  std::string keys;
  for (int n = 1; n < field; ++n) keys += "{Down}";
  return keys + "{Enter}";
}

class TotalsEditor {
 public:
  TotalsEditor() {
    for (ProgramEntry& entry : suite.programs)
      if (sameProgramName(entry.name, "KP0000")) entry.main = &test::endsTheSuite;
    // The clock is one day ahead of the calendar's current date. Taking the offered date still
    // leads to record 10, 12/10/1988, which shows that the offer comes from the calendar.
    suite.clock.set("12-11-1988", "10:00:00");
    test::writeCalendar(disk(), "KPDFIN.001");
  }

  Disk& disk() { return suite.hostDisk; }

  // Starts from the created defaults for each number and lets change adjust single fields. Must
  // come before run, or the program creates a definition file with its own defaults.
  void writeDefinitions(int count, const std::function<void(int, FieldDefinition&)>& change = {}) {
    RecordFile file(disk(), "KPDDFINA.001", FieldDefinition::kLength);
    for (int n = 1; n <= count; ++n) {
      FieldDefinition definition = FieldDefinition::created(n);
      if (change) change(n, definition);
      file.write(static_cast<uint64_t>(n), definition.record());
    }
  }
  // Reads the whole day, changes one total and writes it back, so the calendar part of the record
  // survives.
  void setStored(int field, double value, int record = kCurrentRecord) {
    FinancialFile file(disk(), "KPDFIN.001");
    DayRecord day = file.read(static_cast<uint64_t>(record));
    day.setTotal(field, value);
    file.write(static_cast<uint64_t>(record), day);
  }
  double stored(int field, int record = kCurrentRecord) {
    FinancialFile file(disk(), "KPDFIN.001");
    return file.read(static_cast<uint64_t>(record)).total(field);
  }
  // Counts the writes of a full day record made through suite.disk. The preparation in setStored
  // goes to hostDisk directly and is not part of the count.
  size_t dayRecordWrites() {
    std::vector<size_t> sizes = suite.disk.writeSizes("KPDFIN.001");
    return static_cast<size_t>(std::count(sizes.begin(), sizes.end(), kDayRecordLength));
  }

  test::SuiteRun run(const std::string& keys) {
    suite.keys(keys);
    return suite.run("KP0FIN3");
  }

  test::HeadlessSuite suite;
};

// A line of the total list as the window shows it (UTF-8).
std::string shownLine(const std::string& number, const std::string& descriptor,
                      const std::string& amount) {
  // The amount must have at most 9 characters: the fill is an unsigned difference, and a longer
  // text would turn it into a huge count.
  std::string padded = descriptor;
  padded.resize(20, ' ');
  return "║" + number + " " + padded + " " + std::string(9 - amount.size(), ' ') + amount + " ║";
}

// Totals above field 10 are kept in single precision, so an expected value has to be rounded the
// same way before it is compared.
float single(double value) {
  return static_cast<float>(value);
}

TEST(TotalsEditorOverShort, AReconciledTotalMovesTheOverShortByItsBalanceSide) {
  struct Case {
    const char* what;
    int field;
    const char* reconcile;
    const char* side;
    const char* typed;
    double value;      // the field afterwards
    double overShort;  // field 85 afterwards (5.00 before)
  };
  // Field 85 starts at 5 and moves by new minus old, added for a credit and subtracted for a
  // debit. Raising 100 to 110 gives 5 - 10 = -5 or 5 + 10 = 15. Letters store 0, a change of -100,
  // which gives 5 + 100 = 105 on the debit side and 5 - 100 = -95 on the credit side.
  const Case cases[] = {
      {"debit raised by 10", 11, "Y", "D", "110", 110, -5},
      {"credit raised by 10", 11, "Y", "C", "110", 110, 15},
      {"a blank side counts as debit", 11, "Y", " ", "110", 110, -5},
      {"a double field on the credit side", 1, "Y", "C", "90.5", 90.5, -4.5},
      {"not reconciled", 11, "N", "D", "110", 110, 5},
      {"reconcile flag other than Y", 11, "y", "C", "110", 110, 5},
      {"the same value again", 11, "Y", "C", "100", 100, 5},
      {"the same value written differently", 11, "Y", "C", "100.00", 100, 5},
      {"letters store 0", 11, "Y", "D", "ABC", 0, 105},
      {"letters store 0 on the credit side", 11, "Y", "C", "X1", 0, -95},
      {"a fraction a single holds inexactly, typed as stored", 12, "Y", "C", "100.1", 100.1, 5},
  };
  for (const Case& c : cases) {
    TotalsEditor editor;
    editor.writeDefinitions(85, [&](int n, FieldDefinition& definition) {
      if (n != c.field) return;
      definition.setReconcileFlag(c.reconcile);
      definition.setBalanceSide(c.side);
    });
    // Field 12 starts from 100.1 rounded to single precision. Typing 100.1 must count as no
    // change, although the stored number and the double 100.1 differ slightly.
    editor.setStored(c.field, c.field == 12 ? single(100.1) : 100);
    editor.setStored(85, 5);
    auto run = editor.run(kTakeCurrentDate + chooseField(c.field) + c.typed + "{Enter}" + kLeave);
    EXPECT_EQ(run.status, 0) << c.what << ": " << run.failure;
    EXPECT_DOUBLE_EQ(editor.stored(c.field), c.field > 10 ? single(c.value) : c.value) << c.what;
    EXPECT_DOUBLE_EQ(editor.stored(85), single(c.overShort)) << c.what;
    EXPECT_EQ(editor.dayRecordWrites(), 1u) << c.what;  // written after the edit, changed or not
  }
}

TEST(TotalsEditorOverShort, EmptyEntriesAndTheExitKeyChangeNothingButStillWrite) {
  // An emptied field followed by Enter keeps the old 100, unlike letters, which store 0.
  for (const char* keys : {"{Enter}", "{F1}", "{Esc}{Enter}"}) {
    TotalsEditor editor;
    editor.writeDefinitions(85, [](int n, FieldDefinition& definition) {
      if (n == 11) definition.setReconcileFlag("Y");
    });
    editor.setStored(11, 100);
    editor.setStored(85, 5);
    auto run = editor.run(kTakeCurrentDate + chooseField(11) + keys + kLeave);
    EXPECT_EQ(run.status, 0) << keys << run.failure;
    EXPECT_DOUBLE_EQ(editor.stored(11), 100) << keys;
    EXPECT_DOUBLE_EQ(editor.stored(85), 5) << keys;
    EXPECT_EQ(editor.dayRecordWrites(), 1u) << keys;
  }
}

TEST(TotalsEditorOverShort, TheBackKeyAsksAgainAndSeveralEditsAddUp) {
  TotalsEditor editor;
  editor.writeDefinitions(85, [](int n, FieldDefinition& definition) {
    if (n == 1 || n == 2) definition.setReconcileFlag("Y");
    if (n == 2) definition.setBalanceSide("D");
    if (n == 1) definition.setBalanceSide("C");
  });
  // Field 1 up by 20 (credit), then field 2 up by 5 (debit), with a back key first.
  auto run = editor.run(kTakeCurrentDate + chooseField(1) + "20{Enter}" + chooseField(2) +
                        "{Bksp}5{Enter}" + kLeave);
  EXPECT_EQ(run.status, 0) << run.failure;
  EXPECT_DOUBLE_EQ(editor.stored(1), 20);
  EXPECT_DOUBLE_EQ(editor.stored(2), 5);
  // Credit adds the 20 and debit takes off the 5: 0 + 20 - 5 = 15.
  EXPECT_DOUBLE_EQ(editor.stored(85), 15);
  // One write for each finished edit; the back key that asks again adds none.
  EXPECT_EQ(editor.dayRecordWrites(), 2u);
}

TEST(TotalsEditorList, TheListShowsTheDaysTotalsAndKeepsItsPlaceAfterAnEdit) {
  TotalsEditor editor;
  editor.writeDefinitions(85, [](int n, FieldDefinition& definition) {
    if (n == 11) definition.setReconcileFlag("Y");
  });
  editor.setStored(1, 5834);
  editor.setStored(11, 350.04);
  editor.setStored(12, 0.5);
  // Field 11 chosen, edited, and the list shown again: nine fields above it, as before.
  auto run = editor.run(kTakeCurrentDate + chooseField(11) + "12.5{Enter}");
  EXPECT_EQ(run.status, 3);  // waiting in the list
  EXPECT_EQ(run.row(1).find("Edit financial totals - Store 001"), 23u) << run.row(1);
  EXPECT_TRUE(run.shows(shownLine("002", "DEPOSIT", ".00"))) << run.screen;
  // The descriptor comes from FieldDefinition::created. The defaults this editor writes itself
  // call field 11 "TAX".
  EXPECT_TRUE(run.shows(shownLine("011", "SALES TAX", "12.50"))) << run.screen;
  EXPECT_TRUE(run.shows(shownLine("012", "FOOD COST", ".50"))) << run.screen;
  EXPECT_EQ(run.row(13).substr(0, 22), std::string(22, ' '));
  // Row 13 is the fixed highlight and the list moves beneath it, so finding field 11 there means
  // that the place was kept.
  EXPECT_NE(run.row(13).find("011 SALES TAX"), std::string::npos) << run.screen;
  // The over/short line shows the new value too: 0 + (350.04 - 12.50), a blank side
  // counting as debit.
  auto after = editor.run(kTakeCurrentDate + "{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}");
  // A second run reads the totals from disk again, so this line also proves that the new
  // over/short was stored. Five pages down are enough to reach the last field, where the list
  // stops.
  EXPECT_NE(after.row(13).find(shownLine("085", "CASH OVER/SHORT", "337.54")), std::string::npos)
      << after.screen;
  EXPECT_TRUE(after.shows("◄┘-paste │")) << after.screen;
}

TEST(TotalsEditorList, TheEditWindowShowsTheDescriptorAndTheValue) {
  TotalsEditor editor;
  editor.writeDefinitions(85);
  editor.setStored(11, 350.04);
  auto run = editor.run(kTakeCurrentDate + chooseField(11));
  EXPECT_EQ(run.status, 3);
  // The descriptor fills 20 characters, 9 of text and 11 blanks, and the amount follows in its
  // 9-character form.
  EXPECT_EQ(run.row(15), std::string(16, ' ') + "║   SALES TAX" + std::string(11, ' ') +
                             "   350.04" + std::string(13, ' ') + "║")
      << run.screen;
}

TEST(TotalsEditorList, FieldEightyFiveIsNotEdited) {
  TotalsEditor editor;
  editor.writeDefinitions(85);
  editor.setStored(85, 7);
  auto run = editor.run(kTakeCurrentDate + "{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}{Enter}");
  EXPECT_EQ(run.status, 3);
  EXPECT_FALSE(run.shows("║   CASH OVER/SHORT")) << run.screen;  // no edit window
  // Enter on field 85 does nothing at all: not even the write that follows an unchanged edit takes
  // place.
  EXPECT_EQ(editor.dayRecordWrites(), 0u);
  EXPECT_NE(run.row(13).find(shownLine("085", "CASH OVER/SHORT", "7.00")), std::string::npos)
      << run.screen;
}

TEST(TotalsEditorList, AShortDefinitionFileListsOnlyItsFields) {
  TotalsEditor editor;
  editor.writeDefinitions(12);
  auto run = editor.run(kTakeCurrentDate + "{PgDn}");
  EXPECT_EQ(run.status, 3);
  // The last of the 12 stops at the highlight.
  EXPECT_NE(run.row(13).find("012 FOOD COST"), std::string::npos) << run.screen;
  // The row below the highlight is empty. Its 35 blanks are the width of a list line: 3 for the
  // number, 20 for the descriptor, 9 for the amount and 3 separating blanks.
  EXPECT_EQ(run.row(14), std::string(22, ' ') + "║" + std::string(35, ' ') + "║") << run.screen;
  // A definition file longer than the day record's 85 totals lists 85.
  TotalsEditor longer;
  // Paging goes further here than 85 fields need, so a list that went on to 90 would show a later
  // field under the highlight.
  longer.writeDefinitions(90);
  auto many = longer.run(kTakeCurrentDate + "{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}");
  EXPECT_EQ(many.status, 3) << many.failure;
  EXPECT_NE(many.row(13).find("085 CASH OVER/SHORT"), std::string::npos) << many.screen;
}

TEST(TotalsEditorDates, ADayOutsideTheYearOnlyBeeps) {
  // The day before the year's first, and day 456.
  for (const char* date : {"11301988", "03011990"}) {
    TotalsEditor editor;
    editor.writeDefinitions(85);
    // After the beep the program is back at the date, which is where F1 leaves it.
    auto run = editor.run(date + std::string("{F1}"));
    EXPECT_EQ(run.status, 0) << date << run.failure;
    EXPECT_EQ(run.started, (std::vector<std::string>{"KP0FIN3", "KP0000"})) << date;
    EXPECT_EQ(editor.suite.speaker.log().size(), 1u) << date;
  }
  // A day of the year past the end of a short file is refused too, not written past it.
  TotalsEditor editor;
  editor.writeDefinitions(85);
  // Cuts the file to 30 records. 12/31/1988 is record 31, a day of the year but one past the end,
  // and the unchanged length below shows that nothing was appended.
  RecordFile(editor.disk(), "KPDFIN.001", kDayRecordLength).truncate(30);
  auto run = editor.run("12311988{F1}");
  EXPECT_EQ(run.status, 0) << run.failure;
  EXPECT_EQ(editor.suite.hostDisk.fileLength("KPDFIN.001"), 30 * kDayRecordLength);
}

TEST(TotalsEditorFiles, AMissingDefinitionFileIsCreatedWithThisEditorsDefaults) {
  TotalsEditor editor;
  auto run = editor.run(kTakeCurrentDate);
  EXPECT_EQ(run.status, 3);
  RecordFile file(editor.disk(), "KPDDFINA.001", FieldDefinition::kLength);
  ASSERT_EQ(file.recordCount(), 85u);
  const std::vector<std::pair<int, std::string>> named = {
      {1, "NET SALES"},  {2, "DEPOSIT"},        {5, "undefined"},  {11, "TAX"},
      {12, "FOOD COST"}, {13, "WASTE DOLLARS"}, {14, "undefined"}, {85, "CASH OVER/SHORT"}};
  for (const auto& [n, descriptor] : named) {
    FieldDefinition definition = readFieldDefinition(file, static_cast<uint64_t>(n));
    EXPECT_EQ(trimRight(definition.descriptor()), descriptor) << n;
    // Behind the 20 descriptor characters the last ten bytes are blank, the percentage included,
    // where FieldDefinition::created puts 100. Four blanks read as a number far below 0.001, so
    // the percentage still counts as 100.
    EXPECT_EQ(definition.record().bytes().substr(20), "N 0000000000" + std::string(10, ' ')) << n;
    EXPECT_TRUE(definition.percentNeedsRepair()) << n;  // reads as 100
  }
  EXPECT_TRUE(run.shows("001 NET SALES")) << run.screen;
  EXPECT_EQ(run.row(23).substr(0, 22), std::string(22, ' '));  // the notice is gone
}

TEST(TotalsEditorFiles, WithoutACalendarPostdateRefusesBeforeAnything) {
  TotalsEditor editor;
  editor.suite.hostDisk.remove("KPDFIN.001");
  auto run = editor.run("x");
  EXPECT_EQ(run.status, 0) << run.failure;
  EXPECT_EQ(run.started.back(), "KP0000");
  // The refusal comes before the definition file is opened, so its defaults are not created
  // either.
  EXPECT_FALSE(editor.suite.hostDisk.exists("KPDDFINA.001"));
}

TEST(AmountText, NineCharactersTwoDecimals) {
  struct Case {
    double value;
    const char* shown;
  };
  // A zero before the point is left out, and a negative amount that rounds to zero loses its sign.
  // 2.675 goes up to 2.68 although its double lies just below the half. A result too long for nine
  // characters loses digits on the left: 1234567.891 becomes 234567.89, and 999999.999 rounds to
  // 1000000.00 and shows 000000.00.
  const Case cases[] = {
      {5834, "  5834.00"},       {0.5, "      .50"},    {0, "      .00"},
      {-10, "   -10.00"},        {-0.5, "     -.50"},   {2.675, "     2.68"},
      {1.2349, "     1.23"},     {1.2355, "     1.24"}, {0.0049, "      .00"},
      {0.005, "      .01"},      {-0.004, "      .00"}, {1234567.891, "234567.89"},
      {999999.999, "000000.00"}, {350.04, "   350.04"}, {single(350.04), "   350.04"},
  };
  for (const Case& c : cases) EXPECT_EQ(amountText(c.value), c.shown) << c.value;
}

}  // namespace
}  // namespace kps

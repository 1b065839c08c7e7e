// KP0FIN1: the financial periods editor. The store's fiscal calendar is loaded from its
// financial file into a working table, edited on one screen, and written back into the
// calendar fields of the day records by "Save table and exit". "Posting orientation" and
// "Reset totals" write the file at once.

#include <optional>
#include <string>
#include <vector>

#include "calendar/calendar_programs.h"
#include "calendar/calendar_viewer.h"
#include "calendar/date_entry.h"
#include "calendar/dates.h"
#include "calendar/financial_file.h"
#include "calendar/period_table.h"
#include "frame/field_input.h"
#include "frame/key_wait.h"
#include "frame/menu.h"
#include "frame/output_format.h"
#include "frame/runtime.h"
#include "frame/screen_services.h"
#include "frame/screen_text.h"
#include "frame/window.h"

namespace kps {
namespace {

// The box pieces, by their names in the frame's screen vocabulary.
using namespace glyph;
constexpr char kPointer = glyph::kPointerRight;

// The order of these texts is tied to MainChoice: run() compares the menu's answer with the enum,
// so a text added or moved here needs the same change there.
const std::vector<std::string> kMainMenu = {
    "   Calendar months   ", "    28 day periods   ", "    Other periods    ",
    " Posting orientation ", "   Set current date  ", "   Reset date table  ",
    "     Reset totals    ", "   Exit to main menu ",
};
// Numbering starts at 1 to match the positions chooseFromMenu answers with, so the third text,
// other periods, is 3.
enum MainChoice {
  kCalendarMonths = 1,
  kTwentyEightDays,
  kOtherPeriods,
  kPostingOrientation,
  kSetCurrentDate,
  kResetDateTable,
  kResetTotals,
  kExitToMainMenu,
};

const std::vector<std::string> kExitMenu = {" Save table and exit", "     Exit only"};
// The answer for the first text of kExitMenu; exitToMainMenu() takes every other answer as leaving
// without saving.
constexpr int kSaveAndExit = 1;
constexpr int kMenuStyle = 5;

const std::vector<std::string> kCurrentDateHelp = {
    "     CURRENT DATE is the last date for data that has",
    " been succesfully processed (usually todays date - 1).",
    " However, if you are setting a store up for the first",
    " time and wish to poll yesterdays data from a P.O.S, ",
    " you will need to set CURRENT DATE to yesterdays date",
    " -1.  This will tell the system that the next valid date",
    " to be polled is yesterday.",
};
// Element of MenuLines that takes the first help line. The seven lines fill elements 5 to 11,
// which leaves the upper rows of the window free for the date prompt.
constexpr size_t kCurrentDateHelpFirstRow = 5;

// The windows: the one every question and notice opens, and the current date's with its
// help text.
constexpr WindowArea kDialogWindow{10, 10, 15, 65};
constexpr WindowArea kCurrentDateHelpWindow{10, 10, 23, 65};  // interior row of the first help line

constexpr std::string_view kPressAnyKey = "Press any key to continue";

// A text left-aligned in exactly `width` characters.
std::string fitted(std::string text, size_t width) {
  // resize both pads and cuts, so a short or empty date still overwrites the whole cell and the
  // box edge after it stays in its column.
  text.resize(width, ' ');
  return text;
}

// Keeps two copies of the calendar: file_, the financial file, and table_, the working table the
// screen is drawn from. Period edits and the current date change table_ and reach the file through
// save(); the posting orientation is written to both at once, so the two do not drift apart.
// load() has to run before any other step.
class PeriodsEditor {
 public:
  explicit PeriodsEditor(Runtime& runtime)
      : runtime_(runtime),
        context_(runtime.context()),
        screen_(runtime.screen()),
        variant_(periodsDateEntryVariant(runtime.context())) {}

  // The loop has no exit of its own. The program is left through leaveToMainMenu() in
  // exitToMainMenu(), and a refused save comes back here with the table as it was edited.
  void run() {
    load();
    for (;;) {
      switch (chooseFromMenu(runtime_, kMainMenu, kMenuStyle, MenuCentring::kOnFirstItem)) {
        case kCalendarMonths:
          // Leaving the date entry with the exit key skips the generation, although the first day
          // has already been taken over by then.
          if (enterFirstDay()) generated([this] { table_.generateCalendarMonths(); });
          break;
        case kTwentyEightDays:
          if (enterFirstDay()) generated([this] { table_.generateTwentyEightDayPeriods(); });
          break;
        case kOtherPeriods:
          if (enterFirstDay()) enterOtherPeriods();
          break;
        case kPostingOrientation:
          setPostingOrientation();
          break;
        case kSetCurrentDate:
          setCurrentDate();
          break;
        case kResetDateTable:
          // No question is asked first, but the periods are cleared in the working table; leaving
          // with "Exit only" keeps those on file.
          generated([this] { table_.clearPeriods(); });
          break;
        case kResetTotals:
          resetTotals();
          break;
        // Takes kExitToMainMenu and also any answer outside the enum, so an unexpected one leads
        // to the exit question.
        default:
          exitToMainMenu();
          break;
      }
    }
  }

 private:
  // --- Loading and the main screen -------------------------------------------------

  void load() {
    startScreen(runtime_, "Define financial periods for store #" + context_.StoreNumber + "   ");
    // Opened here and not in the constructor, after the screen is set up. Everything that later
    // uses file_ relies on this line having run.
    file_.emplace(openFinancialFileWithNotice(runtime_, kEditorBlankRecords));
    openWindow(runtime_, kDialogWindow);
    printAt(12, 11, "Loading date table...");
    // The callback only reports progress: stored dates that are not set are passed over, the
    // others are shown as the table is read.
    table_ = loadPeriodTable(*file_, [this](std::string_view previous) {
      if (!readStoredDate(previous).isSet()) return;
      printAt(13, 11, shown(storedToScreenDate(previous)));
      runtime_.presentIfDue();
    });
    closeWindow(runtime_);
    endOfWeek_ = readEndOfWeekCode(runtime_.disk(), pollingControlFile(), context_.StoreNumber);
    drawMainScreen();
  }

  std::string pollingControlFile() const { return runtime_.dataFile(kPollingControlFileBase); }

  // The frame is counted out by columns. The two kUpT pieces of the top border fall on columns 19
  // and 57, where the sides of the header box come down, so the header needs no bottom line.
  // Changing a width here means changing the header, the rows and periodEntryPlace() too.
  void drawMainScreen() {
    drawHeader();
    printAt(5, 12,
            kTopLeft + repeat(kH, 6) + kUpT + kDownT + repeat(kH, 17) + kDoubleDownT +
                repeat(kH, 8) + kDownT + repeat(kH, 9) + kUpT + repeat(kH, 7) + kTopRight);
    printAt(6, 12,
            std::string{kV} + "Period " + kV + "  Ending Date    " + kDoubleV + " Period " + kV +
                "  Ending Date    " + kV);
    printAt(7, 12,
            kRightT + repeat(kH, 7) + kCross + repeat(kH, 17) + kDoubleCross + repeat(kH, 8) +
                kCross + repeat(kH, 17) + kLeftT);
    drawTableRows();
    printAt(18, 12,
            kBottomLeft + repeat(kH, 7) + kUpT + repeat(kH, 17) + kDoubleUpT + repeat(kH, 8) +
                kUpT + repeat(kH, 17) + kBottomRight);
  }

  // The text between the sides must be 37 characters, as long as the top line: 23 for the label, 1
  // for the pointer, 1 blank, 10 for the date and 2 blanks.
  void drawHeader() {
    printAt(2, 19, kTopLeft + repeat(kH, 37) + kTopRight);
    printAt(3, 19,
            std::string{kV} + "1st day of fiscal year " + kPointer + " " +
                fitted(shown(table_.firstDay), 10) + "  " + kV);
    printAt(4, 19,
            std::string{kV} + "Current date" + std::string(11, ' ') + kPointer + " " +
                fitted(shown(table_.currentDate), 10) + "  " + kV);
  }

  // Each screen row holds two periods, i on the left and i + 10 on the right: row 8 shows 1 and
  // 11, row 17 shows 10 and 20. The dates start in columns 23 and 50.
  void drawTableRows() {
    for (int i = 1; i <= 10; ++i) {
      printAt(7 + i, 12,
              std::string{kV} + "  " + zeroPad(i, 2) + "   " + kV + "  " + endingDateCell(i) +
                  "     " + kDoubleV + "   " + zeroPad(i + 10, 2) + "   " + kV + "  " +
                  endingDateCell(i + 10) + "     " + kV);
    }
  }

  // Periods count from 1 and are used directly as the index into endingDates.
  std::string endingDateCell(int period) const {
    return fitted(shown(table_.endingDates[static_cast<size_t>(period)]), 10);
  }

  // Every date this program shows goes through the display form.
  std::string shown(std::string_view date) const { return displayDate(date, context_); }

  void printAt(int row, int column, std::string_view text) {
    kps::printAt(screen_, row, column, text);
  }

  void pressAnyKey() {
    // Centres the text on 80 columns: its 25 characters give (80 - 25) * 0.5 = 27.5, rounded to a
    // whole column.
    const int column = static_cast<int>(roundToWhole((80.0 - kPressAnyKey.size()) * 0.5));
    screen_.setAttribute(brightAttribute(context_));
    printAt(24, column, kPressAnyKey);
    setColours(runtime_, ColourPair::kNormal);
    waitAtMessage(runtime_, 24, column);
    printAt(24, column, std::string(kPressAnyKey.size(), ' '));
  }

  // The one way to ask for a date here, so that every entry has the same variant and can call up
  // the same calendar viewer.
  DateEntryResult enterDate(int row, int column, std::string prompt, std::string defaultDate) {
    DateEntryRequest request;
    request.row = row;
    request.column = column;
    request.prompt = std::move(prompt);
    request.defaultDate = std::move(defaultDate);
    request.variant = variant_;
    request.viewer = [this] { viewer_.show(runtime_); };
    return dateEntry(runtime_, request);
  }

  void entryError(std::string_view message, std::string_view fieldText) {
    showEntryError(runtime_, message, fieldText);
  }

  void beep() { runtime_.speaker().beep(); }

  // --- Generating the periods ----------------------------------------------------------

  // Asks the first day of the fiscal year; false when the entry ended with the exit key.
  // The date entered becomes the first day either way.
  bool enterFirstDay() {
    openWindow(runtime_, kDialogWindow);
    // Offers the first day already set, or else January 1 of the system year.
    const std::string defaultDate =
        table_.firstDaySet() ? table_.firstDay : "01/01/" + systemYear();
    DateEntryResult entry;
    for (;;) {
      entry = enterDate(12, 11, "Enter 1st day of fiscal year", defaultDate);
      // There is no earlier question to go back to, so the back key beeps and the same question is
      // asked again.
      if (!entry.back()) break;
      beep();
    }
    closeWindow(runtime_);
    table_.setFirstDay(entry.screenDate());
    drawHeader();
    return !entry.exitKey();
  }

  std::string systemYear() const {
    const std::string today = runtime_.clock().date();
    // The year is taken as the last four characters: "03/15/2024" gives "2024". A shorter text is
    // returned whole, because size() - 4 is unsigned and would wrap round.
    return today.size() >= 4 ? today.substr(today.size() - 4) : today;
  }

  template <class Generate>
  void generated(Generate generate) {
    generate();
    drawTableRows();
    pressAnyKey();
  }

  // Entry of the ending dates in the table itself, period by period, until the exit key.
  void enterOtherPeriods() {
    int period = 1;
    for (;;) {
      const auto [row, column] = periodEntryPlace(period);
      const std::string& ending = table_.endingDates[static_cast<size_t>(period)];
      // Built anew on each pass, so after a refusal the entry offers the table's date again and
      // not the refused text.
      const std::string defaultDate =
          ending == kUndefinedDate ? std::string(kEmptyDateEntry) : ending;
      const DateEntryResult entry = enterDate(row, column, "", defaultDate);
      const DateParts date = entry.date();
      if (date.month + date.day + date.year == 0) {
        printAt(row, column + 2, "undefined ");
        if (entry.exitKey()) return;
      } else if (entry.exitKey()) {
        // What was typed is not kept: the cell shows the table again.
        printAt(row, column + 2, endingDateCell(period));
        return;
      } else if (const auto refusal = checkEndingDate(period, date)) {
        entryError(*refusal, shown(entry.screenDate()));
        continue;
      } else {
        table_.endingDates[static_cast<size_t>(period)] = entry.screenDate();
      }
      // The back key moves one period up, but a date entered with it has passed the same check and
      // been stored first.
      period = nextPeriod(period, entry.back() ? -1 : 1);
    }
  }

  // The entry starts two columns left of the drawn date, hence the column + 2 where cells are
  // rewritten. Period 3 is entered at row 10, column 21; period 13 at row 10, column 48.
  static std::pair<int, int> periodEntryPlace(int period) {
    if (period <= 10) return {period + 7, 21};
    return {period - 3, 48};
  }

  // Wraps at both ends: back from period 1 goes to the last, forward from the last goes to 1. The
  // exit key is therefore what ends the entry.
  static int nextPeriod(int period, int step) {
    period += step;
    if (period < 1) return kMaxPeriods;
    if (period > kMaxPeriods) return 1;
    return period;
  }

  std::optional<std::string> checkEndingDate(int period, const DateParts& date) const {
    // Must come first: the next line reads the ending date of the previous period, which has to be
    // set for that.
    if (period > 1 && !table_.periodSet(period - 1)) return "Previous period must be defined first";
    // Period 1 has no predecessor and is measured from the first day itself. As an equal date is
    // refused too, period 1 ends on the second day of the year at the earliest.
    const int previousEnd = period == 1 ? table_.firstDaySerial : table_.endingSerial(period - 1);
    const int serial = daySerial(date);
    if (serial <= previousEnd) return "Must be greater than previous period";
    // Each day of the fiscal year has its own record, the first day being record 1, so the record
    // number is also the length of the year up to this date.
    if (table_.recordOf(serial) > kFiscalYearDays)
      return "Attempted to exceed 450 days in fiscal year";
    return std::nullopt;
  }

  // --- Posting orientation ---------------------------------------------------------------

  void setPostingOrientation() {
    constexpr std::string_view kPrompt = "Posting orientation :";
    openWindow(runtime_, kDialogWindow);
    printAt(14, 11, "[A=autopoll/D=daily/W=weekly]");
    printAt(11, 13, std::string(kPrompt) + file_->read(1).postingOrientation());
    for (;;) {
      FieldRequest request;
      request.prompt = kPrompt;
      request.position = fieldPosition(11, 13);
      request.length = 1;
      const FieldResult typed = readField(runtime_, request);
      // Exit, back and an empty answer leave the orientation alone. The test for empty also
      // protects answer[0] on the next line.
      if (typed.exitKey || typed.back || typed.answer.empty()) break;
      const char letter = typed.answer[0];
      if (letter != kOrientationAutopoll && letter != kOrientationDaily &&
          letter != kOrientationWeekly) {
        entryError("Invaild orientation flag", typed.answer);
        continue;
      }
      // The record is read whole, changed in one field and written back, so the other contents of
      // day 1 survive.
      DayRecord first = file_->read(1);
      first.setPostingOrientation(letter);
      file_->write(1, first);
      table_.orientation = letter;
      // Keeps the working table in step with the file; from here on checkCurrentDate() asks for an
      // end of week, or stops asking.
      table_.weekly = letter == kOrientationWeekly;
      printAt(11, 13 + static_cast<int>(kPrompt.size()), std::string(1, letter));
      break;
    }
    closeWindow(runtime_);
  }

  // --- Current date ------------------------------------------------------------------------

  void setCurrentDate() {
    openWindow(runtime_, kCurrentDateHelpWindow);
    showCurrentDateHelp();
    const std::string defaultDate =
        table_.currentDateSet() ? table_.currentDate : runtime_.clock().date();
    for (;;) {
      const DateEntryResult entry = enterDate(12, 11, "Enter current date   :", defaultDate);
      // The back key leaves without changing the date, like the exit key, but with a beep.
      if (entry.back()) {
        beep();
        break;
      }
      if (entry.exitKey()) {
        closeWindow(runtime_);
        return;
      }
      if (const auto refusal = checkCurrentDate(entry.date())) {
        entryError(*refusal, shown(entry.screenDate()));
        continue;
      }
      takeCurrentDate(entry.screenDate());
      break;
    }
    drawHeader();
    closeWindow(runtime_);
  }

  void showCurrentDateHelp() {
    auto& lines = context_.MenuLines;
    // MenuLines is shared through the context, so old text is cleared first; otherwise it would
    // appear among the help lines.
    for (size_t i = 1; i < lines.size(); ++i) lines[i].clear();
    for (size_t i = 0; i < kCurrentDateHelp.size(); ++i)
      lines[kCurrentDateHelpFirstRow + i] = kCurrentDateHelp[i];
    WindowRequest request;
    request.operation = kWindowWriteLines;
    windowService(runtime_, request);
  }

  // The number of days from the first day that a date entered here may lie.
  bool withinYear(const DateParts& date) const {
    // Without a first day there is nothing to count from, so every date is out of range.
    if (!table_.firstDaySet()) return false;
    const int days = daySerial(date) - table_.firstDaySerial;
    return days >= 0 && days <= kFiscalYearDays;
  }

  std::optional<std::string> checkCurrentDate(const DateParts& date) const {
    // An unset date is turned away before the later checks convert it to a serial number.
    if (!date.isSet()) return "Invaild date";
    if (!withinYear(date)) return "The date selected is out of range";
    if (table_.weekly && weekdayCode(daySerial(date)) != endOfWeek_)
      return "Current date must fall at end of week";
    return std::nullopt;
  }

  void takeCurrentDate(const std::string& date) {
    table_.setCurrentDate(date);
    const int record = table_.recordOf(table_.currentDateSerial);
    // Guards the read, as only these records hold days; outside them currentPeriod keeps its
    // value. The period comes from the file, so ending dates edited since the last save do not
    // count until save() locates the period again.
    if (record >= 1 && record <= kFiscalYearDays)
      table_.currentPeriod = file_->read(static_cast<uint64_t>(record)).period();
  }

  // --- Reset totals ----------------------------------------------------------------------

  void resetTotals() {
    // Records are found by counting from the first day, so without one no totals can be addressed.
    if (!table_.firstDaySet()) {
      beep();
      return;
    }
    openWindow(runtime_, kDialogWindow);
    for (;;) {
      const DateEntryResult start = enterDate(12, 11, "Enter starting date :", table_.firstDay);
      if (start.back()) {
        beep();
        continue;
      }
      if (start.exitKey()) break;
      if (!start.date().isSet()) {
        entryError("Invalid date", shown(start.screenDate()));
        continue;
      }
      if (!withinYear(start.date())) {
        entryError("The date selected is out of range", shown(start.screenDate()));
        continue;
      }
      const std::optional<DateParts> end = enterEndingDate(start.date());
      // Nothing returned means asking for the starting date again; a date that is not set ends the
      // loop below without clearing.
      if (!end) continue;
      if (end->isSet()) clearTotals(start.date(), *end);
      break;
    }
    closeWindow(runtime_);
  }

  // The ending date; nothing to ask the starting date again, a date that is not set to
  // leave.
  std::optional<DateParts> enterEndingDate(const DateParts& start) {
    // An unset date or one before the start is asked for again here, while one outside the year
    // goes back to the starting date. The same day as the start is accepted and clears a single
    // day.
    for (;;) {
      const DateEntryResult end = enterDate(13, 11, "Enter ending date   :", table_.firstDay);
      if (end.back()) {
        beep();
        return std::nullopt;
      }
      if (end.exitKey()) return DateParts{};
      const DateParts date = end.date();
      if (!date.isSet()) {
        entryError("Invaild date", shown(end.screenDate()));
        continue;
      }
      if (!withinYear(date)) {
        entryError("The date selected is out of range", shown(end.screenDate()));
        return std::nullopt;
      }
      if (daySerial(date) < daySerial(start)) {
        entryError("Ending date must be after starting date", shown(end.screenDate()));
        continue;
      }
      return date;
    }
  }

  void clearTotals(const DateParts& start, const DateParts& end) {
    WindowRequest clear;
    clear.operation = kWindowClear;
    windowService(runtime_, clear);
    // Both ends are included. With a first day of 01/01, the range 01/03 to 01/05 clears records 3
    // to 5; k - 1 below turns the record number back into its date.
    for (int k = table_.recordOf(daySerial(start)); k <= table_.recordOf(daySerial(end)); ++k) {
      const auto record = static_cast<uint64_t>(k);
      DayRecord day = file_->read(record);
      const std::string date = serialToScreenDate(table_.firstDaySerial + k - 1).screenDate();
      printAt(12, 11, "Resetting " + shown(date));
      runtime_.presentIfDue();
      // Record 1's day flags also hold the store's posting orientation: a setting, not a
      // total, so it outlives the reset (else the next night stops for want of it).
      const char orientation = day.postingOrientation();
      day.clearTotals();
      if (record == 1) day.setPostingOrientation(orientation);
      // Each day is written as soon as it is cleared, so a run that stops midway leaves the
      // earlier days reset and the later ones untouched.
      file_->write(record, day);
    }
  }

  // --- Leaving ---------------------------------------------------------------------------

  void exitToMainMenu() {
    if (chooseFromMenu(runtime_, kExitMenu, kMenuStyle, MenuCentring::kOnFirstItem) ==
        kSaveAndExit) {
      // When the save is refused the program stays in the main menu, so the edits are not lost and
      // a first day can still be entered.
      if (!save()) return;
    }
    leaveToMainMenu(runtime_);
  }

  // Writes the table into the file; false (after a beep) when there is no first day.
  bool save() {
    // Read again, replacing the code from load(), because savePeriodTable() below is given the
    // start of the week derived from it.
    endOfWeek_ = readEndOfWeekCode(runtime_.disk(), pollingControlFile(), context_.StoreNumber);
    if (!table_.firstDaySet()) {
      beep();
      return false;
    }
    openWindow(runtime_, kDialogWindow);
    printAt(12, 11, "Locating current period...");
    // Has to precede the saving, so that the current period is worked out from the ending dates as
    // edited.
    locateCurrentPeriod(table_);
    SaveProgress progress;
    progress.savingDay = [this](int period, int serial) {
      printAt(12, 11,
              "Saving Period " + zeroPad(period, 2) + " " +
                  shown(serialToScreenDate(serial).screenDate()));
      runtime_.presentIfDue();
    };
    progress.resettingRecord = [this](int record) {
      printAt(12, 11, "Resetting remaining records " + zeroPad(record, 3));
      runtime_.presentIfDue();
    };
    savePeriodTable(*file_, table_, startOfWeekCode(endOfWeek_), progress);
    closeWindow(runtime_);
    return true;
  }

  Runtime& runtime_;
  SharedContext& context_;
  Screen& screen_;
  DateEntryVariant variant_;
  // Empty until load() opens the file.
  std::optional<FinancialFile> file_;
  PeriodTable table_;
  // The initial 1 stands only until load() reads the store's code.
  int endOfWeek_ = 1;
  // Kept as a member because the callback in each date request reaches it through this editor.
  CalendarViewer viewer_;
};

}  // namespace

void runKp0fin1(Runtime& runtime) {
  runtime.beginProgram("KP0FIN1", "5.1:00", TrapWording::kAbend);
  PeriodsEditor(runtime).run();
}

}  // namespace kps

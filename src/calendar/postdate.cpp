#include "calendar/postdate.h"

#include <array>
#include <optional>

#include "frame/key_wait.h"
#include "frame/run_log.h"
#include "frame/runtime.h"
#include "frame/screen_services.h"
#include "frame/screen_text.h"
#include "frame/store_file_name.h"

namespace kps {
namespace {

// Each failure sounds these, two clock ticks each.
constexpr std::array<double, 3> kRefusalTones = {500, 3000, 1500};
constexpr double kRefusalToneTicks = 2;

// The message box: rows 8-15 from column 15, double-line edges, 54 characters inside.
constexpr int kBoxTop = 8;
constexpr int kBoxColumn = 15;
constexpr size_t kBoxInside = 54;

bool isOrientation(char letter) {
  return letter == kOrientationAutopoll || letter == kOrientationDaily ||
         letter == kOrientationWeekly;
}

// The serial day number of a record's stored date; none when it is no date.
std::optional<int> serialOf(const DayRecord& day) {
  DateParts date = day.date();
  if (!date.isSet()) return std::nullopt;
  return daySerial(date);
}

// One more than the last day of `period`: the first day of the period after it.
int firstRecordAfterPeriod(DayReader& days, int lastDayRecord, int period) {
  return bisectDays(days, 1, lastDayRecord, periodText(period) + ".5", periodKey).record + 1;
}

// The resolution proper; a refusal leaves the results as far as they got.
struct Resolution {
  DayReader days;
  PostDate& d;

  PostDateRefusal run(int today) {
    if (days.count() < 1) return PostDateRefusal::kTable;
    d.Today = today;

    DayRecord first = days.read(1);
    d.Orientation = first.postingOrientation();
    if (!isOrientation(d.Orientation)) return PostDateRefusal::kOrientation;
    if (!take(first, d.YearStart)) return PostDateRefusal::kTable;

    FoundDay last = bisectDays(days, 1, kFiscalYearDays, "M", dayStatusKey);
    d.LastDayRecord = last.record;
    if (!take(last.day, d.YearEnd)) return PostDateRefusal::kTable;
    // Only the longest year may end on the file's last record: a shorter file whose year
    // runs to its end was cut short, and its last record is no current date to post to.
    if (static_cast<uint64_t>(d.LastDayRecord) >= days.count() && days.count() < kFiscalYearDays)
      return PostDateRefusal::kTable;

    FoundDay current = bisectDays(days, 1, d.LastDayRecord, "A", dayStatusKey);
    d.CurrentRecord = current.record;
    if (!take(current.day, d.CurrentDay)) return PostDateRefusal::kTable;
    d.CurrentPeriod = current.day.period();
    d.CurrentWeek = current.day.week();
    d.PreviousPeriod = d.CurrentPeriod - 1;

    if (!findPeriodStart() || !findPreviousPeriodStart() || !findPeriodEnd() || !findWeekStart())
      return PostDateRefusal::kTable;

    int dayToCheck = d.Orientation == kOrientationWeekly ? d.WeekStart : d.CurrentDay;
    if (d.Today < dayToCheck) return PostDateRefusal::kIncorrectDate;
    setCloseFlags();
    return PostDateRefusal::kNone;
  }

  // The record's date into `serial`; false when the record holds no date.
  static bool take(const DayRecord& day, int& serial) {
    std::optional<int> date = serialOf(day);
    if (!date) return false;
    serial = *date;
    return true;
  }

  // `serial` = date of record `number` when that record lies in `period`.
  bool takeWhenInPeriod(int number, int period, int& serial) {
    DayRecord day = days.read(number);
    return day.period() != period || take(day, serial);
  }

  bool findPeriodStart() {
    int start = d.CurrentPeriod == 1
                    ? 1
                    : firstRecordAfterPeriod(days, d.LastDayRecord, d.CurrentPeriod - 1);
    return takeWhenInPeriod(start, d.CurrentPeriod, d.PeriodStart);
  }

  bool findPreviousPeriodStart() {
    if (d.CurrentPeriod == 1) {
      d.PreviousPeriodStart = daySerial(readStoredDate(kFarPastStoredDate));
      return true;
    }
    int start = d.CurrentPeriod == 2
                    ? 1
                    : firstRecordAfterPeriod(days, d.LastDayRecord, d.CurrentPeriod - 2);
    return takeWhenInPeriod(start, d.PreviousPeriod, d.PreviousPeriodStart);
  }

  bool findPeriodEnd() {
    FoundDay end =
        bisectDays(days, 1, d.LastDayRecord, periodText(d.CurrentPeriod) + ".5", periodKey);
    if (d.PeriodStart == 0 || end.day.period() != d.CurrentPeriod) return true;
    return take(end.day, d.PeriodEnd);
  }

  bool findWeekStart() {
    int start = weekWindowStart(days, d.CurrentRecord, d.CurrentWeek);
    if (!take(days.read(start), d.WeekStart)) return false;
    d.PreviousWeekStart = d.WeekStart - 7;
    return true;
  }

  // Closings count only for a day that is over.
  void setCloseFlags() {
    if (d.CurrentDay >= d.Today) return;
    d.CloseFlags += "/DAY";
    if (d.WeekStart + 6 == d.CurrentDay) d.CloseFlags += "/WEEK";
    if (d.PeriodEnd == d.CurrentDay) d.CloseFlags += "/PERIOD";
    if (d.YearEnd == d.CurrentDay) d.CloseFlags += "/YEAR";
  }
};

void clearResults(PostDate& d) {
  PostDate cleared;
  cleared.PostMode = std::move(d.PostMode);
  cleared.QueryMonth = d.QueryMonth;
  cleared.QueryDay = d.QueryDay;
  cleared.QueryYear = d.QueryYear;
  d = std::move(cleared);
}

// A line fitted to the box's inside, so that the box keeps its edges whatever the store.
std::string boxLine(std::string_view text) {
  std::string line(text.substr(0, kBoxInside));
  line.resize(kBoxInside, ' ');
  return line;
}

void printBox(Runtime& runtime, const std::array<std::string, 6>& lines) {
  Screen& screen = runtime.screen();
  setColours(runtime, ColourPair::kNormal);
  screen.locate(kBoxTop, kBoxColumn);
  screen.print(glyph::kDoubleTopLeft + std::string(kBoxInside, glyph::kDoubleH) +
               glyph::kDoubleTopRight);
  for (size_t i = 0; i < lines.size(); ++i) {
    screen.locate(kBoxTop + 1 + static_cast<int>(i), kBoxColumn);
    screen.print(glyph::kDoubleV + boxLine(lines[i]) + glyph::kDoubleV);
  }
  screen.locate(kBoxTop + 1 + static_cast<int>(lines.size()), kBoxColumn);
  screen.print(glyph::kDoubleBottomLeft + std::string(kBoxInside, glyph::kDoubleH) +
               glyph::kDoubleBottomRight);
}

std::array<std::string, 6> tableLines(std::string_view store) {
  return {" Financial Periods Table not correct for store " + std::string(store) + ".   ",
          " Please logon to this store, using the F3 key at the  ",
          " Main Menu. Then proceed to SETUP/STORE SETUP/DEFINE  ",
          " FINANCIAL PERIODS.                                   ",
          "",
          "         [Press any key to return to Main Menu]       "};
}

std::array<std::string, 6> incorrectDateLines(std::string_view store) {
  return {"  * * *  INCORRECT DATE ENCOUNTERED STORE [" + std::string(store) + "]* * *  ",
          " Current date must fall on or before todays date.     ",
          " Please check current date in financial periods or    ",
          " todays date.                                         ",
          "",
          "          [Press any key to return to main menu]      "};
}

std::array<std::string, 6> orientationLines(std::string_view store) {
  return {"*****************************************",
          "* Posting orientation not defined under *",
          "* DEFINE FINANCIAL PERIODS for store " + std::string(store) + "*",
          "*****************************************",
          "",
          "Press any key to return to Main Menu..."};
}

// The refusal: its screen (also kept in the run log, for a refusal met at night), the
// tones, any key, and the main menu.
[[noreturn]] void refuse(Runtime& runtime, PostDateRefusal refusal, std::string_view store) {
  std::array<std::string, 6> lines;
  // Where the refusal's text starts: the operator reads it from there.
  int row = runtime.screen().cursorRow();
  int column = 1;
  switch (refusal) {
    case PostDateRefusal::kOrientation:
      lines = orientationLines(store);
      for (const std::string& line : lines) runtime.screen().printLine(line);
      break;
    case PostDateRefusal::kIncorrectDate:
    default:
      lines = refusal == PostDateRefusal::kIncorrectDate ? incorrectDateLines(store)
                                                         : tableLines(store);
      printBox(runtime, lines);
      row = kBoxTop + 1;
      column = kBoxColumn + 1 + static_cast<int>(lines[0].find_first_not_of(' '));
      break;
  }
  for (const std::string& line : lines)
    if (!trimRight(line).empty()) appendRunLog(runtime, trimRight(line));
  for (double hertz : kRefusalTones) runtime.speaker().tone(hertz, kRefusalToneTicks);
  waitAtMessage(runtime, row, column);
  runtime.handOver("KP0000");
}

int todaySerial(Runtime& runtime) {
  return daySerial(readScreenDate(runtime.clock().date()));
}

}  // namespace

DayRecord DayReader::read(int number) {
  if (inFile(number)) return DayRecord(file_.read(static_cast<uint64_t>(number)));
  DayRecord beyond = DayRecord::blank();
  beyond.setStatus(kDayBeyondYear);
  return beyond;
}

FoundDay bisectDays(DayReader& days, int lo, int hi, std::string_view target,
                    const std::function<std::string(const DayRecord&)>& keyOf) {
  int record = (lo + hi) / 2;
  DayRecord day = days.read(record);
  std::string key = keyOf(day);
  while (lo <= hi) {
    if (target > key) {
      lo = record + 1;
    } else if (target == key) {
      break;
    } else {
      hi = record - 1;
    }
    record = (lo + hi) / 2;
    if (record == 0) record = 1;
    day = days.read(record);
    key = keyOf(day);
  }
  return {record, std::move(day)};
}

std::string dayStatusKey(const DayRecord& day) {
  return std::string(1, day.status());
}

std::string periodText(int period) {
  std::string text = std::to_string(period);
  if (text.size() < 2) text.insert(0, 2 - text.size(), ' ');
  return text;
}

std::string periodKey(const DayRecord& day) {
  return periodText(day.period());
}

int weekWindowStart(DayReader& days, int currentRecord, int currentWeek) {
  if (currentWeek == 1) return 1;
  // Should the first record read already lie in the current week, the week runs on at
  // least that far.
  int start = currentRecord + 8 - 6;
  for (int number = currentRecord + 8; number >= 1; --number) {
    if (days.inFile(number) && days.read(number).week() == currentWeek) break;
    start = number - 7;
  }
  return start < 1 ? 1 : start;
}

PostDateRefusal resolvePostingDates(RecordFile& financialFile, int today, PostDate& dates) {
  clearResults(dates);
  Resolution resolution{DayReader(financialFile), dates};
  return resolution.run(today);
}

void classifyPostingDate(PostDate& d, TodayRule rule) {
  if (d.QueryMonth == 0 || d.QueryDay == 0 || d.QueryYear == 0) return;
  const int day = daySerial(d.QueryYear, d.QueryMonth, d.QueryDay);
  d.QueryRecord = day - d.YearStart + 1;
  d.PostMode.clear();

  if (day < d.YearStart || day > d.YearEnd || day > d.Today || day < d.PreviousPeriodStart) {
    d.PostMode = "error";
    return;
  }
  if (day == d.Today) {
    if (rule == TodayRule::kTagsFollow) {
      d.PostMode = "today";
    } else if (d.Orientation == kOrientationAutopoll) {
      d.PostMode = "today";
      return;
    }
  }
  if (day == d.CurrentDay) d.PostMode += "cd/";
  if (d.WeekStart <= day && day <= d.WeekStart + 6) d.PostMode += "cw/";
  if (d.PeriodStart <= day && day <= d.PeriodEnd) d.PostMode += "cp/";
  if (d.WeekStart - 7 <= day && day <= d.WeekStart - 1) d.PostMode += "pw/";
  if (d.PreviousPeriodStart <= day && day <= d.PeriodStart - 1) d.PostMode += "pp/";
}

void postDate(Runtime& runtime, std::string_view storeNumber, PostDate& dates, TodayRule rule) {
  if (dates.PostMode.find("ONLY") == std::string::npos) {
    PostDateRefusal refusal = PostDateRefusal::kTable;
    {
      const std::string name =
          storeFileName(runtime.context().DataPath, kFinancialFileBase, storeNumber);
      // Only read here: a store without a financial file is refused, not given one. Any
      // other failure to open it (a data path naming a file, a file that cannot be read)
      // is the error trap's.
      std::optional<RecordFile> file;
      try {
        file.emplace(RecordFile::openExisting(runtime.disk(), name, kDayRecordLength));
      } catch (const Error& failed) {
        if (failed.number() != err::kFileNotFound) throw;
      }
      if (file) {
        file->loadWhole();  // the resolution bisects the calendar many times
        refusal = resolvePostingDates(*file, todaySerial(runtime), dates);
      } else {
        clearResults(dates);
      }
    }
    if (refusal != PostDateRefusal::kNone) refuse(runtime, refusal, storeNumber);
  }
  classifyPostingDate(dates, rule);
}

}  // namespace kps

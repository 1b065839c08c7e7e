#pragma once
// The fiscal calendar of one store as the periods editor works on it: the first day of
// the fiscal year, the ending dates of up to 20 periods, the current date and period and
// the posting orientation. It is read from the calendar fields of the financial file and
// written back into them by save(); nothing else of it is kept anywhere.
//
// Dates are kept as screen dates MM/DD/YYYY, or "undefined" for a date not set.

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "calendar/dates.h"
#include "calendar/financial_file.h"
#include "frame/setup_files.h"
#include "platform/disk.h"

namespace kps {

inline constexpr int kMaxPeriods = 20;
inline constexpr int kCalendarMonthPeriods = 13;
inline constexpr int kTwentyEightDayPeriods = 14;

struct PeriodTable {
  std::string firstDay{kUndefinedDate};
  int firstDaySerial = 0;
  std::array<std::string, kMaxPeriods + 1> endingDates;  // [1] .. [20]; [0] unused
  std::string currentDate{kUndefinedDate};
  int currentDateSerial = 0;
  int currentPeriod = 0;
  char orientation = ' ';  // as record 1 holds it
  bool weekly = false;

  PeriodTable() { clearPeriods(); }

  bool firstDaySet() const { return readScreenDate(firstDay).isSet(); }
  bool currentDateSet() const { return readScreenDate(currentDate).isSet(); }
  bool periodSet(int period) const { return readScreenDate(endingDates.at(period)).isSet(); }
  int endingSerial(int period) const { return daySerial(readScreenDate(endingDates.at(period))); }

  // A screen date, or "undefined" for a date that is not set; the serial follows it.
  void setFirstDay(std::string_view screenDate);
  void setCurrentDate(std::string_view screenDate);
  // Every period's ending date "undefined".
  void clearPeriods();

  // 13 periods ending the day before the same day of each of the 13 following months
  // (a day past the end of a month runs on: 01/31 gives 03/02 for period 1).
  void generateCalendarMonths();
  // 14 periods of 28 days from the first day.
  void generateTwentyEightDayPeriods();

  // Record number of a day in the financial file: serial - first-day serial + 1.
  int recordOf(int serial) const { return serial - firstDaySerial + 1; }
};

// Reads the table from the financial file (records 1-450). `progress`, when given, is
// told the date shown as progress before each record is looked at (the previous record's
// stored date; empty before record 1).
PeriodTable loadPeriodTable(
    FinancialFile& file, const std::function<void(std::string_view previousStored)>& progress = {});

// The store's end-of-week day (weekday code 1-7) from the polling control file KPDPCT:
// 128-byte records, store number at offset 35 (3 characters), end-of-week code at 59 (1
// character); the first record whose store number has the numeric value of `storeNumber`
// gives the code. A missing file, no such record, or a code that is no weekday gives 1
// (Friday). The file is only read.
int readEndOfWeekCode(Disk& disk, const std::string& pctName, std::string_view storeNumber);
// The weekday after the end of the week.
int startOfWeekCode(int endOfWeekCode);

inline constexpr std::string_view kPollingControlFileBase = setup::kCommParameterFile;
inline constexpr size_t kPollingControlRecordLength = setup::kCommRecordLength;
inline constexpr size_t kPollingStoreOffset = setup::kCommFields[setup::kStoreField].offset;
inline constexpr size_t kPollingEndOfWeekOffset =
    setup::kCommFields[setup::kPayrollDayField].offset;

// The first period, in order while periods are set, whose days (from the first day to its
// ending date) include the current date; the current period keeps its value when none does.
void locateCurrentPeriod(PeriodTable& table);

// What save() reports while it works.
struct SaveProgress {
  std::function<void(int period, int serial)> savingDay;
  std::function<void(int record)> resettingRecord;
};

// Writes the calendar fields of every day record of the year: the whole file is read, the
// calendar fields changed in memory (every other byte, the totals included, is carried
// over unchanged, records after the year's too) and the file replaced in one step, so that
// a failure or a kill leaves the old calendar or the new one, never a mix. For each defined
// period in order, each of its days
// gets its stored date, period, week number (counted from 1, one up on every day whose
// weekday code is `startOfWeekCode`, before it is stored), day name, the current-date mark
// "C" or, after the current date, the status "F", and the period mark "C" or "P"; the
// records after the last period up to record 450 get "00000000", period 0, week 0, no day
// name, no marks and status "Z". Only days within records 1-450 are written. A file
// shorter than 450 records is completed with blank records (a torn last record is
// dropped). The file is open on the new contents afterwards. The caller locates the
// current period first (locateCurrentPeriod). Requires the first day to be set.
void savePeriodTable(FinancialFile& file, const PeriodTable& table, int startOfWeekCode,
                     const SaveProgress& progress = {});

}  // namespace kps

#include "calendar/period_table.h"

#include <algorithm>

#include "frame/record_file.h"

namespace kps {
namespace {

// A stored date as the table keeps it: a screen date, or "undefined" when not set.
std::string tableDate(std::string_view stored) {
  if (!readStoredDate(stored).isSet()) return std::string(kUndefinedDate);
  return storedToScreenDate(stored);
}

int serialOrZero(std::string_view screenDate) {
  const DateParts date = readScreenDate(screenDate);
  return date.isSet() ? daySerial(date) : 0;
}

// Reads the table as the editor does on starting: records 1 to 450 in order, collecting
// the period numbers, until a record of period 0 or the 21st period.
class TableLoader {
 public:
  TableLoader(FinancialFile& file,
              const std::function<void(std::string_view previousStored)>& progress)
      : file_(file), progress_(progress) {}

  PeriodTable load() {
    bool stopped = false;
    for (int k = 1; k <= kFiscalYearDays && !stopped; ++k) stopped = takeRecord(k);
    // A year whose periods run to the last record has no period-0 record after it.
    if (!stopped) table_.endingDates[static_cast<size_t>(collecting_)] = tableDate(previous_);
    if (!marked_) {
      table_.setCurrentDate(tableDate(previous_));
      table_.currentPeriod = firstRecordPeriod_;
    } else {
      table_.setCurrentDate(table_.currentDate);
    }
    return table_;
  }

 private:
  // Returns true when loading stops after this record.
  bool takeRecord(int k) {
    const DayRecord day = file_.read(static_cast<uint64_t>(k));
    if (day.postingOrientation() == kOrientationWeekly) table_.weekly = true;
    if (day.currentMark() == kCurrentMark) {
      table_.currentDate = tableDate(day.storedDate());
      table_.currentPeriod = day.period();
      marked_ = true;
    }
    if (progress_) progress_(previous_);
    if (k == 1) {
      table_.setFirstDay(tableDate(day.storedDate()));
      table_.orientation = day.postingOrientation();
      firstRecordPeriod_ = day.period();
    }
    if (day.period() != collecting_) {
      table_.endingDates[static_cast<size_t>(collecting_)] = tableDate(previous_);
      ++collecting_;
    }
    previous_ = day.storedDate();
    return collecting_ > kMaxPeriods || day.period() == 0;
  }

  FinancialFile& file_;
  const std::function<void(std::string_view)>& progress_;
  PeriodTable table_;
  int collecting_ = 1;  // the period whose days are being read
  std::string previous_;
  bool marked_ = false;
  int firstRecordPeriod_ = 0;
};

// The day and its period mark, as saving writes them into a tail.
void markDay(DayRecord& tail, int serial, int period, int week, const PeriodTable& table) {
  tail.setStoredDate(serialToScreenDate(serial).storedDate());
  tail.setPeriod(period);
  tail.setWeek(week);
  tail.setDayName(dayName(serial));
  tail.setStatus(kDayReached);
  tail.setPeriodMark(' ');
  if (serial == table.currentDateSerial) tail.setCurrentMark(kCurrentMark);
  if (serial > table.currentDateSerial) {
    tail.setCurrentMark(' ');
    tail.setStatus(kDayAhead);
  }
  if (period == table.currentPeriod) tail.setPeriodMark(kCurrentMark);
  if (period == table.currentPeriod - 1) tail.setPeriodMark(kPreviousPeriodMark);
}

void markBeyondYear(DayRecord& tail) {
  tail.setStoredDate(kNoStoredDate);
  tail.setPeriod(0);
  tail.setWeek(0);
  tail.setDayName("");
  // No day beyond the periods is the current date; an old mark would mislead the
  // programs that look for the last "C".
  tail.setCurrentMark(' ');
  tail.setPeriodMark(' ');
  tail.setStatus(kDayBeyondYear);
}

// The whole financial file in memory while the calendar is saved into it, at least a
// year of records long (blank records after the last whole one).
class YearImage {
 public:
  explicit YearImage(std::string bytes) : bytes_(std::move(bytes)) {
    const std::string blank = DayRecord::blank().bytes();
    while (bytes_.size() < kFiscalYearDays * kDayRecordLength) bytes_ += blank;
  }
  DayRecord tail(uint64_t day) const {
    return DayRecord::tail(bytes_.substr(tailOffset(day), kDayTailLength));
  }
  void setTail(uint64_t day, const DayRecord& tail) {
    bytes_.replace(tailOffset(day), kDayTailLength, tail.bytes());
  }
  const std::string& bytes() const { return bytes_; }

 private:
  static size_t tailOffset(uint64_t day) {
    return static_cast<size_t>(day - 1) * kDayRecordLength + kDayTailOffset;
  }
  std::string bytes_;
};

}  // namespace

void PeriodTable::setFirstDay(std::string_view screenDate) {
  firstDay = screenDate;
  firstDaySerial = serialOrZero(firstDay);
}

void PeriodTable::setCurrentDate(std::string_view screenDate) {
  currentDate = screenDate;
  currentDateSerial = serialOrZero(currentDate);
}

void PeriodTable::clearPeriods() {
  for (std::string& date : endingDates) date = kUndefinedDate;
}

void PeriodTable::generateCalendarMonths() {
  const DateParts first = readScreenDate(firstDay);
  int month = first.month;
  int year = first.year;
  clearPeriods();
  for (int i = 1; i <= kCalendarMonthPeriods; ++i) {
    if (++month > 12) {
      month = 1;
      ++year;
    }
    endingDates[static_cast<size_t>(i)] =
        serialToScreenDate(daySerial(year, month, first.day) - 1).screenDate();
  }
}

void PeriodTable::generateTwentyEightDayPeriods() {
  clearPeriods();
  for (int i = 1; i <= kTwentyEightDayPeriods; ++i) {
    endingDates[static_cast<size_t>(i)] =
        serialToScreenDate(firstDaySerial + 28 * i - 1).screenDate();
  }
}

PeriodTable loadPeriodTable(FinancialFile& file,
                            const std::function<void(std::string_view previousStored)>& progress) {
  return TableLoader(file, progress).load();
}

int readEndOfWeekCode(Disk& disk, const std::string& pctName, std::string_view storeNumber) {
  constexpr int kNoCode = 1;  // Friday
  if (!disk.exists(pctName)) return kNoCode;
  RecordFile devices = RecordFile::openExisting(disk, pctName, kPollingControlRecordLength);
  const double store = leadingNumber(storeNumber);
  const uint64_t count = devices.recordCount();
  for (uint64_t n = 1; n <= count; ++n) {
    const Record device = devices.read(n);
    if (leadingNumber(device.text(kPollingStoreOffset, 3)) != store) continue;
    const double code = leadingNumber(device.text(kPollingEndOfWeekOffset, 1));
    return code >= 1 && code <= 7 ? static_cast<int>(code) : kNoCode;
  }
  return kNoCode;
}

int startOfWeekCode(int endOfWeekCode) {
  return endOfWeekCode >= 7 ? 1 : endOfWeekCode + 1;
}

void locateCurrentPeriod(PeriodTable& table) {
  for (int i = 1; i <= kMaxPeriods && table.periodSet(i); ++i) {
    if (table.currentDateSerial >= table.firstDaySerial &&
        table.currentDateSerial <= table.endingSerial(i)) {
      table.currentPeriod = i;
      return;
    }
  }
}

void savePeriodTable(FinancialFile& file, const PeriodTable& table, int startOfWeek,
                     const SaveProgress& progress) {
  YearImage image(file.wholeRecordBytes());
  const int first = table.firstDaySerial;
  const int last = first + kFiscalYearDays - 1;
  int week = 1;
  int periodStart = first;
  for (int i = 1; i <= kMaxPeriods && table.periodSet(i); ++i) {
    const int periodEnd = table.endingSerial(i);
    // Periods that lie (partly) outside the year's 450 records, as a first day moved after
    // the periods were entered leaves them, are written only within those records.
    for (int s = std::max(periodStart, first); s <= std::min(periodEnd, last); ++s) {
      const auto k = static_cast<uint64_t>(table.recordOf(s));
      DayRecord tail = image.tail(k);
      if (weekdayCode(s) == startOfWeek) ++week;
      if (progress.savingDay) progress.savingDay(i, s);
      markDay(tail, s, i, week, table);
      image.setTail(k, tail);
    }
    periodStart = periodEnd + 1;
  }
  for (int s = std::max(periodStart, first); s <= last; ++s) {
    const auto k = static_cast<uint64_t>(table.recordOf(s));
    if (progress.resettingRecord) progress.resettingRecord(static_cast<int>(k));
    DayRecord tail = image.tail(k);
    markBeyondYear(tail);
    image.setTail(k, tail);
  }
  file.replaceWith(image.bytes());
}

}  // namespace kps

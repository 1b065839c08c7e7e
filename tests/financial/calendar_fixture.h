#pragma once
// A store calendar for the financial programs' tests: one 40-day period from 12/01/1988,
// seven-day weeks, the current date on record 10 (12/10/1988), the rest of the 60
// records beyond the year.

#include <string>

#include "calendar/dates.h"
#include "calendar/financial_file.h"
#include "frame/record_file.h"

namespace kps::test {

inline constexpr int kCurrentRecord = 10;
inline constexpr int kYearDays = 40;
inline constexpr int kFileDays = 60;

inline void writeCalendar(Disk& disk, const std::string& name) {
  RecordFile file(disk, name, kDayRecordLength);
  const int first = daySerial(1988, 12, 1);
  for (int k = 1; k <= kFileDays; ++k) {
    DayRecord day = DayRecord::blank();
    if (k <= kYearDays) {
      day.setStoredDate(serialToScreenDate(first + k - 1).storedDate());
      day.setPeriod(1);
      day.setWeek(1 + (k - 1) / 7);
      day.setDayName(dayName(first + k - 1));
      day.setStatus(k <= kCurrentRecord ? kDayReached : kDayAhead);
    } else {
      day.setStoredDate(kNoStoredDate);
      day.setStatus(kDayBeyondYear);
    }
    if (k == 1) day.setPostingOrientation(kOrientationDaily);
    file.write(static_cast<uint64_t>(k), day.record());
  }
}

}  // namespace kps::test

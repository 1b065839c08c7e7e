#pragma once
// Date arithmetic of the suite: serial day numbers and their inverse, weekdays, and the
// fixed text forms that dates are kept in. Everything here is pure.
//
// The calendar is the suite's own: every year divisible by 4 is a leap year, 1900
// included, so 02/29/1900 exists. Between 03/01/1900 and 12/31/2099 a serial day number
// is the Gregorian day count (01/01/0001 = day 1) plus 380. A day past the end of its
// month runs on into the next month (04/31 is 05/01); the calendar-month period generator
// relies on that. Dates before 1900 or after 2099 are outside the supported range: the
// functions stay defined there but the values carry no meaning.

#include <string>
#include <string_view>

#include "frame/context.h"
#include "frame/numeric_value.h"
#include "frame/output_format.h"  // zeroPad, for the fixed-width date texts

namespace kps {

// Text forms with a fixed meaning.
inline constexpr std::string_view kUndefinedDate = "undefined";    // screen form of a date not set
inline constexpr std::string_view kEmptyDateEntry = "00/00/0000";  // entry default, date not set
inline constexpr std::string_view kNoStoredDate = "00000000";      // record beyond the periods
inline constexpr std::string_view kFarPastStoredDate = "19800101";

// A date as three whole numbers, as read from a date text. A date is set only when none
// of the three is 0 ("undefined", "00/00/0000" and "00000000" all read as not set).
struct DateParts {
  int month = 0;
  int day = 0;
  int year = 0;

  bool isSet() const { return month != 0 && day != 0 && year != 0; }
  bool operator==(const DateParts&) const = default;
};

// Serial day number of a date with a four-digit year. The day is not checked against
// the month. A month outside 1-12 adds no month offset.
int daySerial(int year, int month, int day);
int daySerial(const DateParts& date);

// Weekday of a serial day number: index 0-6 with 0 = Friday, code = index + 1
// (1 Friday ... 7 Thursday; settings and records name weekdays by code), and the
// three-letter name "FRI" ... "THU".
int weekdayIndex(int serial);
int weekdayCode(int serial);
std::string dayName(int serial);

// The inverse of daySerial, exact for every date from 01/01/1900 to 12/31/2099.
int serialYear(int serial);
int serialDayOfYear(int serial);                                // 1-366
int monthOfDayOfYear(int dayOfYear, int year);                  // 1-12
int dayOfMonthOfDayOfYear(int dayOfYear, int month, int year);  // 1-31
DateParts serialToDate(int serial);

// The texts of one day, each zero-padded: "MM", "DD", "YYYY".
struct DateTexts {
  std::string month;
  std::string day;
  std::string year;

  std::string screenDate() const { return month + "/" + day + "/" + year; }  // MM/DD/YYYY
  std::string storedDate() const { return year + month + day; }              // YYYYMMDD
};
DateTexts serialToScreenDate(int serial);

// A screen date cut into its texts as they stand: characters 1-2, 4-5 and 7-10.
DateTexts splitScreenDate(std::string_view text);

// Screen date MM/DD/YYYY (always with "/") of three numbers.
std::string screenDate(const DateParts& date);

// Reading date texts. A screen date or system date (MM/DD/YYYY, MM-DD-YYYY): month =
// characters 1-2, day = characters 4-5, year = the last 4 characters. A stored date
// (YYYYMMDD): year = characters 1-4, month 5-6, day 7-8. Each part is its leading whole
// number; a part that is no number reads as 0.
DateParts readScreenDate(std::string_view text);
DateParts readStoredDate(std::string_view text);

// The year of a two-digit year, read in a window: 80-99 are 1980-1999, 00-79 are
// 2000-2079 (the suite's dates begin in 1980).
int yearOfTwoDigits(int twoDigitYear);

// A stored date rearranged character by character as MM/DD/YYYY ("00000000" gives
// "00/00/0000"); callers decide what a date that is not set is shown as.
std::string storedToScreenDate(std::string_view stored);

// The text to show for a screen date or "undefined". With the day-first option a date
// is shown DD-MM-YYYY (MMDDYYYY without separators becomes DDMMYYYY); without it a date
// with separators is rebuilt with "/" (03-15-1987 shows as 03/15/1987). A text whose
// numeric value is below 1 ("undefined", "00/00/0000") comes back unchanged.
std::string displayDate(std::string_view text, bool dayFirst);
std::string displayDate(std::string_view text, const SharedContext& context);

// The day-first option: character 5 of ModeFlags is "I".
bool dayFirstDates(const SharedContext& context);

}  // namespace kps

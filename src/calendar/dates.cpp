/*
 * Converts dates to serial day numbers and back, and cuts or rebuilds the fixed-width texts they
 * are kept in. daySerial builds the number; serialToDate undoes it in steps, year first, then day
 * of year, month and day, each needing the results before it. Both directions share the month
 * offsets and the leap rule, so a change to either must suit both. The text readers go by
 * character position and give 0 for a part that is no number.
 */
#include "calendar/dates.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace kps {
namespace {

// Days before each month minus 28 per earlier month, two digits a month.
constexpr std::string_view kMonthOffsets = "000303060811131619212426";
constexpr std::string_view kDayNames = "FRISATSUNMONTUEWEDTHU";

// Day-of-year thresholds that end January ... November.
constexpr int kLeapThresholds[] = {31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};
constexpr int kCommonThresholds[] = {31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// C++ division truncates toward zero, so an inexact negative quotient is lowered by one: -1 / 4
// gives 0, then -1. daySerial meets this case in year 0.
long long floorDiv(long long a, long long b) {
  long long quotient = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --quotient;
  return quotient;
}

long long floorMod(long long a, long long b) {
  return a - b * floorDiv(a, b);
}

// Must agree with the (year - 1) / 4 leap days counted in daySerial and serialDayOfYear; a century
// exception here alone would break the round trip.
bool isLeapYear(long long year) {
  return floorMod(year, 4) == 0;
}

// April reads the digits "06": 31 + 28 + 31 = 90 days precede it, which is 3 * 28 + 6.
int monthOffset(int month) {
  if (month < 1 || month > 12) return 0;
  const size_t at = 2 * static_cast<size_t>(month - 1);
  return (kMonthOffsets[at] - '0') * 10 + (kMonthOffsets[at + 1] - '0');
}

int leapDay(int year, int month) {
  return month > 2 && isLeapYear(year) ? 1 : 0;
}

// Characters start .. start + length - 1 of a text (1-based), as far as the text goes.
std::string_view mid(std::string_view text, size_t start, size_t length = std::string_view::npos) {
  if (start < 1 || start > text.size()) return {};
  return text.substr(start - 1, length);
}

std::string_view lastChars(std::string_view text, size_t count) {
  return text.size() <= count ? text : text.substr(text.size() - count);
}

// A date part is a whole number; a fraction is dropped and a value that no date part
// could have counts as no number.
int datePart(std::string_view text) {
  const double value = leadingNumber(text);
  // Written as a negated comparison so that NaN is caught too; converting NaN or a value too large
  // for int would be undefined.
  if (!(std::fabs(value) < 1e6)) return 0;
  return static_cast<int>(value);
}

}  // namespace

// 03/15/1987 gives 725255 + 496 + 56 + 3 + 15 = 725825, and 725825 modulo 7 is 2, a Sunday.
int daySerial(int year, int month, int day) {
  const long long serial = 365LL * year + floorDiv(year - 1LL, 4) + 28LL * (month - 1LL) +
                           monthOffset(month) + day + leapDay(year, month);
  return static_cast<int>(serial);
}

int daySerial(const DateParts& date) {
  return daySerial(date.year, date.month, date.day);
}

int weekdayIndex(int serial) {
  return static_cast<int>(floorMod(serial, 7));
}

int weekdayCode(int serial) {
  return weekdayIndex(serial) + 1;
}

std::string dayName(int serial) {
  return std::string(kDayNames.substr(3 * static_cast<size_t>(weekdayIndex(serial)), 3));
}

// Y = floor((X - X / 1461) / 365) with an exact quotient, which is floor(4X / 1461).
int serialYear(int serial) {
  // Four years hold 1461 days. The last day of 1988, 726482, gives 2905928 / 1461, just under
  // 1989; the next day gives 1989.
  return static_cast<int>(floorDiv(4LL * serial, 1461));
}

int serialDayOfYear(int serial) {
  const long long year = serialYear(serial);
  return static_cast<int>(serial - 365 * year - floorDiv(year - 1, 4));
}

// Counts the month ends already passed, so the result stays within 1-12. Day 60 is still February
// in a leap year but March in a common one.
int monthOfDayOfYear(int dayOfYear, int year) {
  const int* thresholds = isLeapYear(year) ? kLeapThresholds : kCommonThresholds;
  int month = 1;
  for (int i = 0; i < 11; ++i) {
    if (dayOfYear > thresholds[i]) ++month;
  }
  return month;
}

int dayOfMonthOfDayOfYear(int dayOfYear, int month, int year) {
  return dayOfYear - 28 * (month - 1) - monthOffset(month) - leapDay(year, month);
}

DateParts serialToDate(int serial) {
  DateParts date;
  date.year = serialYear(serial);
  const int dayOfYear = serialDayOfYear(serial);
  date.month = monthOfDayOfYear(dayOfYear, date.year);
  date.day = dayOfMonthOfDayOfYear(dayOfYear, date.month, date.year);
  return date;
}

DateTexts serialToScreenDate(int serial) {
  const DateParts date = serialToDate(serial);
  return {zeroPad(date.month, 2), zeroPad(date.day, 2), zeroPad(date.year, 4)};
}

DateTexts splitScreenDate(std::string_view text) {
  return {std::string(mid(text, 1, 2)), std::string(mid(text, 4, 2)), std::string(mid(text, 7, 4))};
}

std::string screenDate(const DateParts& date) {
  return zeroPad(date.month, 2) + "/" + zeroPad(date.day, 2) + "/" + zeroPad(date.year, 4);
}

DateParts readScreenDate(std::string_view text) {
  return {datePart(mid(text, 1, 2)), datePart(mid(text, 4, 2)), datePart(lastChars(text, 4))};
}

DateParts readStoredDate(std::string_view text) {
  return {datePart(mid(text, 5, 2)), datePart(mid(text, 7, 2)), datePart(mid(text, 1, 4))};
}

std::string storedToScreenDate(std::string_view stored) {
  std::string screen(mid(stored, 5, 2));
  screen += '/';
  screen += mid(stored, 7, 2);
  screen += '/';
  screen += mid(stored, 1, 4);
  return screen;
}

std::string displayDate(std::string_view text, bool dayFirst) {
  if (!(leadingNumber(text) >= 1)) return std::string(text);
  // A missing third character counts as a separator, as an empty text sorts below "0".
  const bool separated = text.size() < 3 || static_cast<unsigned char>(text[2]) < '0';
  std::string shown;
  // Both "/" and "-" sort below "0", so a digit in third place means MMDDYYYY. Day first,
  // 03/15/1987 becomes 15-03-1987 and 03151987 becomes 15031987.
  if (dayFirst && separated) {
    shown.append(mid(text, 4, 2)).append("-").append(mid(text, 1, 2)).append("-");
    shown.append(mid(text, 7));
  } else if (dayFirst) {
    shown.append(mid(text, 3, 2)).append(mid(text, 1, 2)).append(mid(text, 5));
  } else if (separated) {
    shown.append(mid(text, 1, 2)).append("/").append(mid(text, 4, 2)).append("/");
    shown.append(mid(text, 7));
  } else {
    shown = text;
  }
  return shown;
}

std::string displayDate(std::string_view text, const SharedContext& context) {
  return displayDate(text, dayFirstDates(context));
}

bool dayFirstDates(const SharedContext& context) {
  return context.ModeFlags.size() >= 5 && context.ModeFlags[4] == 'I';
}

int yearOfTwoDigits(int twoDigitYear) {
  return twoDigitYear >= 80 ? 1900 + twoDigitYear : 2000 + twoDigitYear;
}

}  // namespace kps

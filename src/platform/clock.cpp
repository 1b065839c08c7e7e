/*
 * Reads the host's clocks and turns local time into fixed-width text, and checks such text when it
 * comes in from outside. Calendar time comes from the wall clock, which can be set back, while
 * intervals come from the monotonic clocks. FixedClock can replace the latter with a counter that
 * moves at each look.
 */
#include "platform/clock.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace kps {
namespace {

std::tm localNow() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  return parts;
}

// The length test comes first, so a true result also proves that these positions exist.
bool digitsAt(const std::string& text, size_t start, size_t count) {
  if (text.size() < start + count) return false;
  for (size_t i = start; i < start + count; ++i)
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

// `month` must be 1 to 12, as it indexes the table. 2000 is a leap year, 1900 is not.
int daysInMonth(int month, int year) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

int64_t Clock::nowMicros() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  // 12 s and 345678901 ns give 12345678; the rest below a microsecond is dropped.
  return static_cast<int64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1'000;
}

int64_t preciseMicros() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1'000;
}

// With a step of 500 the first look reads 500 and the second 1000, so an extra call shifts what
// later callers see.
int64_t FixedClock::nowMicros() {
  if (stepMicros_ == 0) return Clock::nowMicros();
  steppedMicros_ += stepMicros_;
  return steppedMicros_;
}

std::string SystemClock::date() {
  std::tm t = localNow();
  char text[48];
  // tm counts months from 0 and years from 1900: month 0, day 5, year 127 becomes "01-05-2027".
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900);
  return text;
}

std::string hostMailDate() {
  std::tm t = localNow();
  // The names of days and months in English, whatever the host's locale.
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Room for a sign, four digits and the closing null, as in "+0100".
  char zone[8];
  std::strftime(zone, sizeof zone, "%z", &t);
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %s", kDays[t.tm_wday % 7],
                t.tm_mday, kMonths[t.tm_mon % 12], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec,
                zone);
  return text;
}

std::string SystemClock::time() {
  std::tm t = localNow();
  char text[48];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

// The date fills positions 0 to 9, a space 10 and the time 11 to 18, so only lengths 10 and 19
// pass. Use the outputs only after true: `date` is already set when a bad time is refused.
bool parseMoment(const std::string& text, std::string& date, std::string& time) {
  if (!digitsAt(text, 0, 2) || text[2] != '-' || !digitsAt(text, 3, 2) || text[5] != '-' ||
      !digitsAt(text, 6, 4))
    return false;
  int month = std::stoi(text.substr(0, 2));
  int day = std::stoi(text.substr(3, 2));
  // The month is checked before daysInMonth() is called with it. "02-29-2028" passes, "02-29-2027"
  // does not.
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(month, std::stoi(text.substr(6, 4))))
    return false;
  date = text.substr(0, 10);
  if (text.size() == 10) {
    time = "00:00:00";
    return true;
  }
  if (text.size() != 19 || text[10] != ' ' || !digitsAt(text, 11, 2) || text[13] != ':' ||
      !digitsAt(text, 14, 2) || text[16] != ':' || !digitsAt(text, 17, 2))
    return false;
  if (std::stoi(text.substr(11, 2)) > 23 || std::stoi(text.substr(14, 2)) > 59 ||
      std::stoi(text.substr(17, 2)) > 59)
    return false;
  time = text.substr(11, 8);
  return true;
}

}  // namespace kps

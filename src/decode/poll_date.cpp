/*
 * Turns the poll date's digit texts into a checked date, and such a date into its weekday code
 * through its day serial.
 */
#include "decode/poll_date.h"

#include <algorithm>
#include <cctype>

namespace kps::decode {
namespace {

bool allDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// Needs digits only, which readPollDate checks first; "12" goes 1, then 1 * 10 + 2 = 12.
int numberOf(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

}  // namespace

std::optional<DateParts> readPollDate(std::string_view monthDay, std::string_view year) {
  if (monthDay.size() != 4 || year.size() != 2 || !allDigits(monthDay) || !allDigits(year))
    return std::nullopt;
  DateParts date{numberOf(monthDay.substr(0, 2)), numberOf(monthDay.substr(2, 2)),
                 yearOfTwoDigits(numberOf(year))};
  // The day's limit is 31 in every month, so "0230" is accepted while "1301" and "0100" give
  // nothing.
  if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31) return std::nullopt;
  return date;
}

int weekdayCodeOf(const DateParts& date) {
  return weekdayCode(daySerial(date));
}

}  // namespace kps::decode

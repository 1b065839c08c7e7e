#pragma once
// The poll date: the business day whose sales the registers delivered. The queue keeps
// it in the context as PollDate "MMDD" and PollYear "YY" (from the poll date file) and
// the decode programs work out its weekday from them.

#include <optional>
#include <string_view>

#include "calendar/dates.h"

namespace kps::decode {

// The poll date of "MMDD" and "YY", or nothing when the texts are not digits or do not
// name a month 1-12 and a day 1-31.
std::optional<DateParts> readPollDate(std::string_view monthDay, std::string_view year);

// The weekday code of a date: 1 Friday, 2 Saturday, ..., 7 Thursday.
int weekdayCodeOf(const DateParts& date);

}  // namespace kps::decode

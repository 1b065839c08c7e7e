/*
 * Checks that parseMoment takes a month-day-year text, with or without a time, only if the
 * calendar and the 24-hour clock have that moment, and that a date alone gets midnight.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace kps {
namespace {

TEST(ParseMoment, TakesOnlyDatesTheCalendarHas) {
  struct Case {
    const char* text;
    bool valid;
  };
  // 2000 is a leap year because 400 divides it; 1900, divisible by 100 only, is not.
  for (const Case& c : {Case{"12-31-2026 23:59:59", true},
                        {"02-28-2026 10:00:00", true},
                        {"02-29-2028 10:00:00", true},
                        {"02-29-2000", true},
                        {"02-29-2026 10:00:00", false},
                        {"02-29-1900", false},
                        {"02-30-2028 10:00:00", false},
                        {"04-31-2026 10:00:00", false},
                        {"13-01-2026 10:00:00", false},
                        {"12-22-2026 24:00:00", false}}) {
    std::string date, time;
    EXPECT_EQ(parseMoment(c.text, date, time), c.valid) << c.text;
  }
  std::string date, time;
  ASSERT_TRUE(parseMoment("02-29-2028", date, time));
  EXPECT_EQ(date, "02-29-2028");
  EXPECT_EQ(time, "00:00:00");
}

}  // namespace
}  // namespace kps

/*
 * Checks the conversions between day serials, date parts and date texts, with std::chrono as an
 * independent calendar. The main test walks through two centuries day by day and turns each serial
 * back into its year, day of year, month and texts, so both directions have to agree. The helpers
 * below give the expected values, with February 1900 as the one deliberate difference from the
 * Gregorian calendar. The later tests pin fixed values and the edges: month ends, unreadable
 * texts, padding and number parsing.
 */
#include "calendar/dates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>

namespace kps {
namespace {

namespace chr = std::chrono;

// Days in a month of the suite's calendar: the Gregorian one, except that 1900 is a leap
// year too.
int daysInMonth(int year, int month) {
  if (year == 1900 && month == 2) return 29;
  // `last` stands for the month's final day, so chrono settles the leap years: 2000 gives 29 for
  // February, 2100 would give 28.
  const chr::year_month_day_last last{chr::year{year} / chr::month{static_cast<unsigned>(month)} /
                                      chr::last};
  return static_cast<int>(static_cast<unsigned>(last.day()));
}

// Gregorian day count with 01/01/0001 as day 1.
int gregorianDayCount(int year, int month, int day) {
  const chr::sys_days date{chr::year{year} / chr::month{static_cast<unsigned>(month)} /
                           chr::day{static_cast<unsigned>(day)}};
  const chr::sys_days dayOne{chr::year{1} / chr::January / chr::day{1}};
  // The difference from day one to itself is 0, so 1 is added to start the count at 1.
  return static_cast<int>((date - dayOne).count()) + 1;
}

// Weekday index of a real date: 0 = Friday ... 6 = Thursday.
int gregorianWeekdayIndex(int year, int month, int day) {
  const chr::weekday weekday{
      chr::sys_days{chr::year{year} / chr::month{static_cast<unsigned>(month)} /
                    chr::day{static_cast<unsigned>(day)}}};
  // Chrono counts from Sunday = 0; adding 2 moves Friday to 7, which wraps to 0, and Saturday to
  // 8, which wraps to 1.
  return static_cast<int>((weekday.c_encoding() + 2) % 7);  // Sunday 0 -> 2, Friday 5 -> 0
}

TEST(DatesTest, EveryDayFrom1900To2099RoundTrips) {
  // Starts one day early, so that the first pass can already check that serials rise by exactly 1.
  int previous = daySerial(1899, 12, 31);
  int days = 0;
  for (int year = 1900; year <= 2099; ++year) {
    int dayOfYear = 0;
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= daysInMonth(year, month); ++day) {
        ++dayOfYear;
        ++days;
        SCOPED_TRACE(std::to_string(month) + "/" + std::to_string(day) + "/" +
                     std::to_string(year));
        const int serial = daySerial(year, month, day);
        // ASSERT stops at the first wrong day; a broken formula would otherwise report tens of
        // thousands of failures.
        ASSERT_EQ(serial, previous + 1);
        previous = serial;

        ASSERT_EQ(serialYear(serial), year);
        ASSERT_EQ(serialDayOfYear(serial), dayOfYear);
        ASSERT_EQ(monthOfDayOfYear(dayOfYear, year), month);
        ASSERT_EQ(dayOfMonthOfDayOfYear(dayOfYear, month, year), day);
        ASSERT_EQ(serialToDate(serial), (DateParts{month, day, year}));

        const DateTexts texts = serialToScreenDate(serial);
        ASSERT_EQ(readScreenDate(texts.screenDate()), (DateParts{month, day, year}));
        ASSERT_EQ(readStoredDate(texts.storedDate()), (DateParts{month, day, year}));

        // The extra 29 February 1900 shifts the count by one. On 01/01/1900 the serial 693975 is
        // 379 above the Gregorian count of 693596; from 1 March on the gap is 380. Weekdays are
        // compared from there too, since the earlier ones are off by a day against the real
        // calendar.
        if (serial >= daySerial(1900, 3, 1)) {
          ASSERT_EQ(serial, gregorianDayCount(year, month, day) + 380);
          ASSERT_EQ(weekdayIndex(serial), gregorianWeekdayIndex(year, month, day));
        }
      }
    }
  }
  // The 50 leap days are the 49 from 1904 to 2096, one in every fourth year, and the one in 1900.
  EXPECT_EQ(days, 200 * 365 + 50);  // 1900 has its 29 February as well
}

TEST(DatesTest, SerialFormulaValues) {
  EXPECT_EQ(daySerial(1980, 1, 1), 723195);
  EXPECT_EQ(daySerial(1900, 1, 1), 693975);
  // DateParts lists month, day, year, while the three-number form takes year, month, day.
  EXPECT_EQ(daySerial(DateParts{3, 15, 1987}), daySerial(1987, 3, 15));
  // The last day tested has serial 767024, and 1 << 20 is 1048576.
  EXPECT_LT(daySerial(2099, 12, 31), 1 << 20);
}

TEST(DatesTest, Weekdays) {
  struct Case {
    int year, month, day;
    int index;
    const char* name;
  };
  // Thursday 01/01/1987 has index 6 and the Friday after it 0, so the rows cover the wrap as well
  // as all seven names.
  const Case cases[] = {
      {1980, 1, 1, 4, "TUE"},   {1986, 12, 31, 5, "WED"}, {1987, 1, 1, 6, "THU"},
      {1988, 12, 21, 5, "WED"}, {1987, 1, 2, 0, "FRI"},   {1987, 1, 3, 1, "SAT"},
      {1987, 1, 4, 2, "SUN"},   {1987, 1, 5, 3, "MON"},
  };
  for (const Case& c : cases) {
    const int serial = daySerial(c.year, c.month, c.day);
    EXPECT_EQ(weekdayIndex(serial), c.index) << c.month << "/" << c.day << "/" << c.year;
    // The code is the same weekday counted from 1, so it runs from 1 for Friday to 7 for Thursday.
    EXPECT_EQ(weekdayCode(serial), c.index + 1);
    EXPECT_EQ(dayName(serial), c.name);
  }
  EXPECT_EQ(daySerial(1987, 1, 1), daySerial(1986, 12, 31) + 1);
}

TEST(DatesTest, TwentyNinthOfFebruary1900Exists) {
  // Tested against its neighbours because chrono has no such date to compare with.
  const int leapDay = daySerial(1900, 2, 29);
  EXPECT_EQ(leapDay + 1, daySerial(1900, 3, 1));
  EXPECT_EQ(leapDay - 1, daySerial(1900, 2, 28));
  EXPECT_EQ(serialToScreenDate(leapDay).screenDate(), "02/29/1900");
}

TEST(DatesTest, DaysPastTheEndOfAMonthRunOn) {
  EXPECT_EQ(daySerial(1987, 4, 31), daySerial(1987, 5, 1));
  // February 1987 has 28 days, so day 31 runs 3 days into March; in the leap year 1988 it runs
  // only 2.
  EXPECT_EQ(daySerial(1987, 2, 31), daySerial(1987, 3, 3));
  EXPECT_EQ(daySerial(1988, 2, 31), daySerial(1988, 3, 2));
  // Calendar months from 01/31/1987: each period ends the day before the 31st of the
  // next month, which may not exist.
  EXPECT_EQ(serialToScreenDate(daySerial(1987, 2, 31) - 1).screenDate(), "03/02/1987");
  EXPECT_EQ(serialToScreenDate(daySerial(1987, 3, 31) - 1).screenDate(), "03/30/1987");
}

TEST(DatesTest, EndOfALeapYear) {
  const int serial = daySerial(1980, 12, 31);
  EXPECT_EQ(serialDayOfYear(serial), 366);
  const DateTexts texts = serialToScreenDate(serial);
  EXPECT_EQ(texts.month, "12");
  EXPECT_EQ(texts.day, "31");
  EXPECT_EQ(texts.year, "1980");
  EXPECT_EQ(texts.screenDate(), "12/31/1980");
  EXPECT_EQ(texts.storedDate(), "19801231");
  EXPECT_EQ(serialToScreenDate(serial + 1).screenDate(), "01/01/1981");
  // A single-digit month and day must keep their zeros here, because the stored form has no
  // separators to tell the parts apart.
  EXPECT_EQ(serialToScreenDate(daySerial(1987, 3, 5)).storedDate(), "19870305");
}

TEST(DatesTest, ReadingDateTexts) {
  struct Case {
    const char* text;
    DateParts screen;  // read as a screen or system date
    bool set;
  };
  // The separators are not tied to slashes, and spaces may stand for leading zeros. A text with
  // month 0 still gives its day and year, but isSet() is false, so callers cannot judge by the
  // year alone.
  const Case cases[] = {
      {"03/15/1987", {3, 15, 1987}, true},  {"03-15-1987", {3, 15, 1987}, true},
      {"12/31/2099", {12, 31, 2099}, true}, {" 3/ 5/1987", {3, 5, 1987}, true},
      {"undefined", {0, 0, 0}, false},      {"00/00/0000", {0, 0, 0}, false},
      {"00/15/1987", {0, 15, 1987}, false}, {"", {0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readScreenDate(c.text), c.screen) << c.text;
    EXPECT_EQ(readScreenDate(c.text).isSet(), c.set) << c.text;
  }

  EXPECT_EQ(readStoredDate("19870315"), (DateParts{3, 15, 1987}));
  EXPECT_FALSE(readStoredDate(kNoStoredDate).isSet());
  EXPECT_FALSE(readStoredDate("        ").isSet());
  EXPECT_EQ(readStoredDate(kFarPastStoredDate), (DateParts{1, 1, 1980}));
}

TEST(DatesTest, TextConversions) {
  EXPECT_EQ(storedToScreenDate("19870315"), "03/15/1987");
  EXPECT_EQ(storedToScreenDate(kNoStoredDate), kEmptyDateEntry);
  // The parts of an empty text are empty and the separators are still added, so this is not the
  // same result as for kNoStoredDate.
  EXPECT_EQ(storedToScreenDate(""), "//");

  EXPECT_EQ(screenDate(DateParts{3, 5, 1987}), "03/05/1987");

  const DateTexts split = splitScreenDate("03/15/1987");
  EXPECT_EQ(split.month, "03");
  EXPECT_EQ(split.day, "15");
  EXPECT_EQ(split.year, "1987");
  // The split goes by position, not by content: characters 1-2, 4-5 and 7-10 are taken and the
  // ones between are dropped, which leaves "un", "ef" and "ned".
  EXPECT_EQ(splitScreenDate("undefined").screenDate(), "un/ef/ned");
  EXPECT_EQ(splitScreenDate("").screenDate(), "//");
}

TEST(DatesTest, DisplayDate) {
  struct Case {
    const char* text;
    const char* normal;
    const char* dayFirst;
  };
  // Eight digits without separators are swapped in place, 03151987 to 15031987. The zero date
  // keeps its slashes even with the day first, and a text that is no date comes back unchanged.
  const Case cases[] = {
      {"03/15/1987", "03/15/1987", "15-03-1987"}, {"03-15-1987", "03/15/1987", "15-03-1987"},
      {"03151987", "03151987", "15031987"},       {"undefined", "undefined", "undefined"},
      {"00/00/0000", "00/00/0000", "00/00/0000"}, {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(displayDate(c.text, false), c.normal) << c.text;
    EXPECT_EQ(displayDate(c.text, true), c.dayFirst) << c.text;
  }
}

TEST(DatesTest, DayFirstOptionIsTheFifthModeFlag) {
  SharedContext context;
  EXPECT_FALSE(dayFirstDates(context));
  // The flag letter in the first place does not count, and a text shorter than five characters has
  // to read as "off".
  context.ModeFlags = "I";
  EXPECT_FALSE(dayFirstDates(context));
  context.ModeFlags = "    X";
  EXPECT_FALSE(dayFirstDates(context));
  context.ModeFlags = "    I   ";
  EXPECT_TRUE(dayFirstDates(context));
  EXPECT_EQ(displayDate("03/15/1987", context), "15-03-1987");
}

TEST(DatesTest, ZeroPad) {
  struct Case {
    long long n;
    int width;
    const char* text;
  };
  // The last digits are kept when the number is too long, so 123 in width 2 gives "23". The sign
  // is dropped, and width 0 gives an empty text.
  const Case cases[] = {
      {7, 2, "07"},    {1987, 4, "1987"}, {0, 2, "00"},  {20, 2, "20"},
      {87, 4, "0087"}, {123, 2, "23"},    {-5, 2, "05"}, {5, 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zeroPad(c.n, c.width), c.text) << c.n << " in " << c.width;
  }
}

TEST(DatesTest, LeadingNumber) {
  struct Case {
    const char* text;
    double value;
  };
  // Reading stops at the first character that does not fit. An exponent without digits is ignored,
  // so "1E+" is 1; D works like E, so "2D2" is 200; and a value too small for a double becomes 0.
  const Case cases[] = {
      {"12/31/1980", 12}, {"  7", 7},    {"-3.5x", -3.5}, {"+4", 4},  {".5", 0.5}, {"1E3", 1000},
      {"1e", 1},          {"1E+", 1},    {"2D2", 200},    {"abc", 0}, {"", 0},     {".", 0},
      {"-", 0},           {"1E-999", 0}, {"0.000", 0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(leadingNumber(c.text), c.value) << c.text;
  }
  // Infinity is kept out of the table because it needs its own check; a caller that wants an
  // integer has to test the range before converting.
  EXPECT_TRUE(std::isinf(leadingNumber("1E999")));
  // A date part no date could have reads as 0 rather than overflowing.
  EXPECT_EQ(readStoredDate("1E990101"), (DateParts{1, 1, 0}));
}

}  // namespace
}  // namespace kps

/*
 * Lays out one month as twelve text lines and lets the user leaf through months until Esc. show()
 * takes the system month on first use, opens the window, then repeats wait, step() and draw().
 * draw() gets its text from calendarMonthLines(), which works from its arguments alone, so the
 * object's month and year decide what appears. startAtSystemDate() and step() keep them within 1
 * to 12 and 1900 to 2099, and the month-name lookup relies on the first of these ranges.
 */
#include "calendar/calendar_viewer.h"

#include <algorithm>
#include <array>

#include "calendar/dates.h"
#include "frame/runtime.h"
#include "frame/screen_services.h"
#include "frame/screen_text.h"
#include "frame/window.h"
#include "platform/keys.h"

namespace kps {
namespace {

// Rows 12 to 23 are exactly the twelve lines that calendarMonthLines() returns; draw() does not
// clip, so a change to either must be matched in the other.
constexpr int kTop = 12;
constexpr int kLeft = 45;
constexpr int kBottom = 23;
constexpr int kRight = 75;

constexpr int kLowestYear = 1900;
constexpr int kHighestYear = 2099;

// The box pieces, by their names in the frame's screen vocabulary.
using namespace glyph;

constexpr std::array<const char*, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// Character position (1-based) of each weekday's two digits, by weekday index (0 Friday).
constexpr std::array<size_t, 7> kDayColumn = {24, 28, 4, 8, 12, 16, 20};
constexpr int kSaturdayIndex = 1;

std::string line(std::initializer_list<std::string> pieces) {
  std::string text;
  for (const std::string& piece : pieces) text += piece;
  return text;
}

std::string c(char ch) {
  return std::string(1, ch);
}

}  // namespace

// month must be 1 to 12, because month - 1 indexes kMonthNames unchecked.
std::vector<std::string> calendarMonthLines(int month, int year) {
  const std::string h3 = repeat(c(kH), 3);
  std::vector<std::string> lines;
  lines.push_back(line({"   ", c(kTopLeft), repeat(c(kH), 23), c(kTopRight), "  "}));
  std::string title = line({"   ", c(kV), std::string(23, ' '), c(kV), "  "});
  const std::string name =
      std::string(kMonthNames[static_cast<size_t>(month - 1)]) + ", " + zeroPad(year, 4);
  title.replace(7, name.size(), name);
  lines.push_back(title);
  lines.push_back(line({" ", c(kTopLeft), c(kH), c(kUpT), c(kH), c(kDownT),
                        repeat(h3 + c(kDownT), 5), c(kH), c(kUpT), c(kH), c(kTopRight)}));
  lines.push_back(line({" ", c(kV), "Sun", c(kV), "Mon", c(kV), "Tue", c(kV), "Wed", c(kV), "Thu",
                        c(kV), "Fri", c(kV), "Sat", c(kV)}));
  lines.push_back(line({" ", c(kRightT), repeat(h3 + c(kCross), 6), h3, c(kLeftT)}));
  const std::string week = line({" ", c(kV), repeat("   " + c(kV), 7)});
  // Six rows cover the worst case: a 31-day month that starts on Saturday puts day 1 in the first
  // row and days 30 and 31 in the sixth.
  for (int i = 0; i < 6; ++i) lines.push_back(week);
  lines.push_back(line({" ", c(kBottomLeft), repeat(h3 + c(kUpT), 6), h3, c(kBottomRight)}));

  size_t weekRow = 5;  // index of the first week row
  for (int day = 1; day <= 31; ++day) {
    // Tries 31 days in every month and drops those whose serial falls in another month, so no
    // table of month lengths or leap years is needed.
    const int serial = daySerial(year, month, day);
    if (serialToDate(serial).month != month) continue;
    const int weekday = weekdayIndex(serial);
    lines[weekRow].replace(kDayColumn[static_cast<size_t>(weekday)] - 1, 2, zeroPad(day, 2));
    // Weeks run from Sunday to Saturday, so the day after a Saturday starts the next row.
    if (weekday == kSaturdayIndex) ++weekRow;
  }
  return lines;
}

void CalendarViewer::show(Runtime& runtime) {
  if (!started_) startAtSystemDate(runtime);
  openWindow(runtime, kTop, kLeft, kBottom, kRight);
  draw(runtime);
  for (;;) {
    const std::string key = runtime.keyboard().wait();
    if (key == key::kEsc) break;
    step(key);
    // Any key other than Esc sounds the tone and redraws, even one that step() ignores.
    runtime.speaker().tone(900, 1);
    draw(runtime);
  }
  setColours(runtime, ColourPair::kNormal);
  closeWindow(runtime);
}

void CalendarViewer::startAtSystemDate(Runtime& runtime) {
  const DateParts today = readScreenDate(runtime.clock().date());
  month_ = std::clamp(today.month, 1, 12);
  year_ = std::clamp(today.year, kLowestYear, kHighestYear);
  started_ = true;
}

void CalendarViewer::step(const std::string& key) {
  // Up moves forward and Down back. The month wraps without touching the year: Up from December
  // 1999 shows January 1999. The year stops at its limits instead of wrapping.
  if (key == "8" || key == key::kUp) {
    month_ = month_ == 12 ? 1 : month_ + 1;
  } else if (key == "2" || key == key::kDown) {
    month_ = month_ == 1 ? 12 : month_ - 1;
  } else if (key == "4" || key == key::kLeft) {
    year_ = std::max(kLowestYear, year_ - 1);
  } else if (key == "6" || key == key::kRight) {
    year_ = std::min(kHighestYear, year_ + 1);
  }
}

void CalendarViewer::draw(Runtime& runtime) const {
  Screen& screen = runtime.screen();
  setColours(runtime, ColourPair::kTitle);
  screen.locate(kTop - 1, 50);
  screen.print("[\x1a\x1b Year] [\x18\x19 Month]");
  screen.locate(kBottom + 1, 50);
  screen.print("Press [Esc] to exit");
  const std::vector<std::string> lines = calendarMonthLines(month_, year_);
  const auto width = static_cast<size_t>(kRight - kLeft + 1);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string text = lines[i];
    text.resize(width, ' ');
    screen.locate(kTop + static_cast<int>(i), kLeft);
    screen.print(text);
  }
  setColours(runtime, ColourPair::kNormal);
}

}  // namespace kps

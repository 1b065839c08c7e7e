#pragma once
// The periods editor's calendar viewer: one month as a small calendar in a window over
// rows 12-23, columns 45-75, leafed through with the arrow keys (or 8, 2, 4, 6) until Esc.
// It only shows dates. The month shown is kept between uses within one program run: the
// first use starts at the month of the system date.

#include <string>
#include <vector>

namespace kps {

class Runtime;

class CalendarViewer {
 public:
  void show(Runtime& runtime);

  int month() const { return month_; }
  int year() const { return year_; }

 private:
  void startAtSystemDate(Runtime& runtime);
  void draw(Runtime& runtime) const;
  void step(const std::string& key);

  bool started_ = false;
  int month_ = 1;
  int year_ = 1900;
};

// The 12 lines of 30 characters (code page 437) that show a month.
std::vector<std::string> calendarMonthLines(int month, int year);

}  // namespace kps

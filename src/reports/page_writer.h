#pragma once
// The lines of a report as they go to its output, and its pages: the page heading, the
// column headings, the line counter that decides where a page ends, the form feeds, and
// the detail, total, label and rule lines. Style "S" pages; style "C" (an export file)
// has the column headings once and no page heading, record number or form feed.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reports/abort_key_watch.h"
#include "reports/print_line.h"
#include "reports/report_output.h"
#include "reports/report_plan.h"

namespace kps {

inline constexpr int kPageLimit = 60;
inline constexpr int kFirstLineOfPage = 9;  // the counter once the first record of a page is read
inline constexpr std::string_view kContinued = "Continued...";

// Puts `text` into a heading line from `position` (from 1) on, cut at the line's end.
void placeText(std::string& line, int position, std::string_view text);

// The printer control codes of the output: empty for a file.
struct PitchCodes {
  std::string condensed;
  std::string normal;
};

class PageWriter {
 public:
  // `heading`: the three lines of the page heading, the page number put in at 129-131.
  PageWriter(const ReportPlan& plan, ReportOutput& output, AbortKeyWatch& watch, PitchCodes codes,
             std::array<std::string, 3> heading);
  PageWriter(const PageWriter&) = delete;
  PageWriter& operator=(const PageWriter&) = delete;

  // The pitch of the report and the lines every page repeats, laid out once.
  void layOut();
  // The first page's heading and column headings.
  void firstPage();
  // The end of the report: the end marker, the normal pitch and the last page's end.
  void end();
  bool standard() const { return standard_; }
  const std::string& normalCode() const { return codes_.normal; }

  // --- The line counter ---
  int counter() const { return counter_; }
  // The line a record may take: a page that is full is ended and the next begun.
  void takeRecordLine() {
    if (++counter_ > kPageLimit) {
      nextPage();
      ++counter_;
    }
  }
  void giveBackRecordLine() { --counter_; }
  void nextPage();
  // A group closed at the top of a new page: its label again, "Continued...".
  void continueGroupOnNextPage(std::string_view label);
  // A group's subtotals (`atEnd`: the report's last group, without the rule after them).
  void groupTotals(const std::vector<double>& totals, bool atEnd);
  void grandTotals(const std::vector<double>& totals);
  void labelLine(std::string_view label, std::string_view suffix);

  // The current record's detail line, numbered `recordNumber`, built where the output
  // keeps it as the last step before it is written: F1 is looked for first, and a line
  // that fails midway is taken back. Inline: one for each of millions of records.
  void detailLine(uint64_t recordNumber) {
    watch_.check(linesWritten_++);
    std::string& out = output_.lineInPlace();
    const size_t begin = out.size();
    try {
      printLine_.appendDetail(out, standard_, recordNumber);
    } catch (...) {
      out.resize(begin);
      throw;
    }
    output_.endLineInPlace();
  }
  void line(std::string_view text);

 private:
  void pageHeading();
  void columnHeadings();
  void endPage();
  void setUpPitch();
  void rule(char c) { line(c == '-' ? dashRule_ : equalsRule_); }
  void totalLine(std::string_view prefix, const std::vector<double>& totals);

  const ReportTemplate& report_;
  const PreprocessedTemplate& preprocessed_;
  const PrintLine& printLine_;
  ReportOutput& output_;
  AbortKeyWatch& watch_;
  const PitchCodes codes_;
  const bool standard_;
  std::array<std::string, 3> heading_;
  std::string headingD_;
  std::string headingE_;
  std::string recordHeadingD_;  // the column headings of style "S", with their prefixes
  std::string recordHeadingE_;
  std::string headingRule_;  // under the page heading
  std::string dashRule_;     // the rules of W - 1 characters
  std::string equalsRule_;
  bool wide_ = true;
  int page_ = 0;
  int counter_ = 0;
  bool columnHeadingsPrinted_ = false;
  uint64_t linesWritten_ = 0;  // the ticks of the F1 watch for lines
  std::string text_;           // a line being put together
};

}  // namespace kps

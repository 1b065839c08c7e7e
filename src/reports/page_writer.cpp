/*
 * Writes a report's headings, labels, rules and totals line by line and breaks pages by a counter.
 * layOut() comes first, since it builds the heading and rule texts that firstPage() and later
 * pages print; end() closes the report. Text goes through line(), which ticks the abort watch,
 * while pitch codes go straight to the output. The page counter moves by fixed amounts in each
 * method and is separate from the tick count.
 */
#include "reports/page_writer.h"

#include <algorithm>
#include <utility>

namespace kps {
namespace {

constexpr int kHeadingWidth = 131;
constexpr int kAfterPageHeading = 5;
constexpr int kAfterHeadings = 8;
constexpr int kHeadingCut = 7;  // characters of heading lines D and E never printed
constexpr char kFormFeed = '\f';
constexpr std::string_view kEndOfReport = "***END OF REPORT***";

}  // namespace

// Overwrites in place, so the line keeps its length: three digits at 129 fill 129 to 131 of a
// 131-character line, and a position past the end changes nothing.
void placeText(std::string& line, int position, std::string_view text) {
  if (position < 1) position = 1;
  const size_t at = static_cast<size_t>(position - 1);
  if (at >= line.size()) return;
  line.replace(at, std::min(text.size(), line.size() - at), text.substr(0, line.size() - at));
}

PageWriter::PageWriter(const ReportPlan& plan, ReportOutput& output, AbortKeyWatch& watch,
                       PitchCodes codes, std::array<std::string, 3> heading)
    : report_(plan.report()),
      preprocessed_(plan.preprocessed()),
      printLine_(plan.printLine()),
      output_(output),
      watch_(watch),
      codes_(std::move(codes)),
      standard_(plan.report().outputStyle == 'S'),
      heading_(std::move(heading)) {}

void PageWriter::layOut() {
  setUpPitch();
  // Needs the headings setUpPitch() has just cut.
  recordHeadingD_ = "RECORD" + headingD_;
  recordHeadingE_ = "NUMBER" + headingE_;
  const auto ruleWidth = static_cast<size_t>(std::max(preprocessed_.lineWidth - 1, 0));
  headingRule_.assign(kHeadingWidth, '-');
  dashRule_.assign(ruleWidth, '-');
  equalsRule_.assign(ruleWidth, '=');
}

void PageWriter::end() {
  if (standard_) line(kEndOfReport);
  output_.write(codes_.normal);
  endPage();
}

void PageWriter::setUpPitch() {
  headingD_ =
      report_.headingLine1.substr(std::min(report_.headingLine1.size(), size_t{kHeadingCut}));
  headingE_ =
      report_.headingLine2.substr(std::min(report_.headingLine2.size(), size_t{kHeadingCut}));
  const int narrow = preprocessed_.narrowWidth();
  wide_ = narrow == 0;
  if (wide_) {
    output_.write(codes_.condensed);
    return;
  }
  // The seven characters cut off count towards the width: a narrow width of 80 keeps 73, and with
  // the six of "RECORD" the line has 79.
  const size_t keep = narrow > kHeadingCut ? static_cast<size_t>(narrow - kHeadingCut) : 0;
  if (headingD_.size() > keep) headingD_.resize(keep);
  if (headingE_.size() > keep) headingE_.resize(keep);
}

void PageWriter::firstPage() {
  pageHeading();
  columnHeadings();
}

void PageWriter::nextPage() {
  endPage();
  pageHeading();
  columnHeadings();
}

void PageWriter::pageHeading() {
  // Set for style "C" too, which prints nothing here, so the counter runs alike in both styles.
  counter_ = kAfterPageHeading;
  if (!standard_) return;
  ++page_;
  output_.write(codes_.condensed);
  // Three digits that wrap: page 7 gives 007, page 1000 gives 000.
  const std::string number = std::to_string(page_ % 1000);
  placeText(heading_[0], 129, std::string(3 - number.size(), '0') + number);
  for (const std::string& heading : heading_) line(heading);
  line(headingRule_);
}

void PageWriter::columnHeadings() {
  counter_ += 3;
  if (!standard_) {
    if (columnHeadingsPrinted_) return;
    columnHeadingsPrinted_ = true;
    line(headingD_);
    line(headingE_);
    return;
  }
  // Ends the condensed pitch that pageHeading() switched on.
  output_.write(codes_.normal);
  if (wide_) output_.write(codes_.condensed);
  line(recordHeadingD_);
  line(recordHeadingE_);
  line(equalsRule_);
}

void PageWriter::endPage() {
  if (standard_ && report_.formFeedEachPage) line(std::string_view(&kFormFeed, 1));
}

void PageWriter::continueGroupOnNextPage(std::string_view label) {
  nextPage();
  // 5 for the page heading plus 3 for the column headings; the label line makes it 9.
  counter_ = kAfterHeadings;
  labelLine(label, kContinued);
}

void PageWriter::groupTotals(const std::vector<double>& totals, bool atEnd) {
  counter_ += 3;
  rule('-');
  totalLine("GROUP>", totals);
  if (!atEnd) rule('-');
}

void PageWriter::grandTotals(const std::vector<double>& totals) {
  // From 56 on (56 + 5 > 60) the totals go to a new page.
  if (counter_ + 5 > kPageLimit) nextPage();
  counter_ += 3;
  line("");
  rule('=');
  totalLine("TOTAL>", totals);
  rule('=');
}

void PageWriter::labelLine(std::string_view label, std::string_view suffix) {
  ++counter_;
  // `label` must not point into text_, which is overwritten before `label` is read.
  text_.assign(report_.groupLabel);
  text_ += " [";
  text_ += label;
  text_ += "]  ";
  text_ += suffix;
  line(text_);
}

void PageWriter::totalLine(std::string_view prefix, const std::vector<double>& totals) {
  text_.assign(prefix);
  printLine_.appendTotals(text_, totals);
  line(text_);
}

void PageWriter::line(std::string_view text) {
  watch_.check(linesWritten_++);
  output_.writeLine(text);
}

}  // namespace kps

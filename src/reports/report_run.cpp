/*
 * Runs a bound report: optional passes first add up the field totals of the whole file and of the
 * first group, then the records are taken in report order and loaded, selected, grouped, computed
 * and printed. The plan holds the values that change per record, and the page writer and group
 * breaker work from that same plan. The passes come first so that their totals are there when the
 * first line is computed.
 */
#include "reports/report_run.h"

#include <utility>

#include "frame/output_format.h"
#include "frame/screen_services.h"
#include "reports/report_request.h"

namespace kps {
namespace {

// The screen is brought up to date at most this often while records are processed.
constexpr int64_t kProgressIntervalMicros = 20'000;
constexpr int kProgressRow = 14;
constexpr std::string_view kPrintingReport = "Printing report...";
constexpr std::string_view kProgressTemplate = "Processing line ### of ###";

}  // namespace

// Adding 16 to the foreground number gives the same colour blinking: 7 becomes 23.
void setBlinkingColours(Screen& screen, const SharedContext& context) {
  screen.color(static_cast<int>(context.NormalFg) + 16, static_cast<int>(context.NormalBg));
}

ReportRun::ReportRun(Runtime& runtime, ReportPlan& plan, DataFile& data, OrderedReader& records,
                     ReportOutput& output, AbortKeyWatch& watch, PitchCodes codes,
                     std::array<std::string, 3> heading, size_t readEnd)
    : runtime_(runtime),
      plan_(plan),
      data_(data),
      records_(records),
      watch_(watch),
      page_(plan, output, watch, std::move(codes), std::move(heading)),
      groups_(plan, page_, records, watch, readEnd) {}

void ReportRun::run() {
  runPasses();
  printReport();
}

// Pass 1 adds every record of the file, in record-number order, selected or not.
void ReportRun::runPasses() {
  const PreprocessedTemplate& p = plan_.preprocessed();
  if (p.reportPass()) {
    std::vector<double>& totals = plan_.reportFieldTotals();
    // Cleared in place, because the plan's formulas are bound to this very list.
    std::fill(totals.begin(), totals.end(), 0);
    const uint64_t fileRecords = data_.recordCount();
    for (uint64_t r = 1; r <= fileRecords; ++r) {
      watch_.check(r);
      records_.readRecord(r);
      plan_.addFieldValues(totals);
    }
  }
  if (p.groupPass() && records_.size() > 0) groups_.totalGroupFrom(0);
}

inline void ReportRun::printRecord(uint64_t i, uint64_t lines) {
  if (i % kClockEvery == 0 || watch_.keysScripted()) {
    watch_.check(i);
    if (progressDue(i)) showProgress(i + 1, lines);
  }
  records_.read(i);
  // The line is taken before the selection is known, so both early returns below must give it
  // back.
  page_.takeRecordLine();
  // Valid until another record is read (a group pass).
  const std::string_view record = records_.current();
  plan_.loadSlots(record);
  if (!plan_.selects()) {
    page_.giveBackRecordLine();
    return;
  }
  // After the selection, so that a record left out cannot end a group, and before the variables,
  // which are told whether a group has just been closed.
  if (plan_.groupField() != 0) groups_.check(i, record);
  plan_.computeVariables(groups_.takeFollowsClosedGroup());
  plan_.computeColumns();
  // A summary report comes this far because its groups must be checked and its columns computed;
  // it leaves out the detail line.
  if (plan_.report().summaryOnly) {
    page_.giveBackRecordLine();
    return;
  }
  page_.detailLine(records_.recordNumber(i));
}

void ReportRun::printReport() {
  page_.layOut();
  showReportMessage(runtime_, kPrintingReport);
  page_.firstPage();
  const uint64_t lines = records_.size();
  for (uint64_t i = 0; i < lines; ++i) printRecord(i, lines);
  showProgress(lines, lines);
  // No record follows the last group to end it, so it is closed here, ahead of the grand totals.
  if (plan_.groupField() != 0) groups_.closeLastGroup();
  if (plan_.report().grandTotals) page_.grandTotals(plan_.columnValues().reportTotals);
  page_.end();
}

bool ReportRun::progressDue(uint64_t i) {
  // Scripted keys bring every record here; this test still keeps the clock from being read for
  // each one.
  if (i % kClockEvery != 0) return false;
  const int64_t now = runtime_.clock().nowMicros();
  // After an update at 1,000,000 one at 1,015,000 is refused and one at 1,020,000 goes through.
  if (now - lastProgress_ < kProgressIntervalMicros) return false;
  lastProgress_ = now;
  return true;
}

// Row 14 of the message box, under the row of its messages, in the same colours.
void ReportRun::showProgress(uint64_t position, uint64_t lines) {
  Screen& screen = runtime_.screen();
  screen.locate(kProgressRow, 11);
  setBlinkingColours(screen, runtime_.context());
  screen.print(
      formatUsing(kProgressTemplate, {static_cast<double>(position), static_cast<double>(lines)}));
  setColours(runtime_, ColourPair::kNormal);
  runtime_.presentIfDue();
}

}  // namespace kps

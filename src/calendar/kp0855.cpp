// KP0855, the summary extraction: for every store of the store control file, in order,
// the sums of the 85 financial totals over the current day, the week to date or the period
// to date, each store's calendar resolved from its own financial file. The report writer
// front end starts it for a summary report and is handed control back when the summary
// file is done. It asks nothing; it only shows what it is doing.
//
// The summary file is written through a temporary file and renamed into place at the end,
// so a run that fails on the way leaves the previous summary whole.

#include <cmath>
#include <string>
#include <vector>

#include "calendar/calendar_programs.h"
#include "calendar/summary_extraction.h"
#include "frame/numeric_value.h"
#include "frame/runtime.h"
#include "frame/screen_services.h"
#include "frame/screen_text.h"
#include "frame/setup_files.h"
#include "frame/text_file.h"
#include "frame/window.h"
#include "platform/error.h"

namespace kps {
namespace {

constexpr WindowArea kMessageWindow{10, 10, 17, 65};
constexpr int kMessageRow = 13;
constexpr int kMessageColumn = 11;
constexpr int kMessageWidth = 50;

inline constexpr std::string_view kSummaryDone = "SUMMARY DONE";
inline constexpr std::string_view kPollDateFile = "KPDPDATE";

class SummaryExtraction {
 public:
  explicit SummaryExtraction(Runtime& runtime)
      : runtime_(runtime), context_(runtime.context()), kind_(requestedKind()) {}

  void run() {
    showMessage("Initializing summary file...Please stand by");
    const std::vector<SummaryStore> stores =
        readSummaryStores(runtime_.disk(), runtime_.dataFile(setup::kStoreControlFile));
    SummaryExtractor extractor(runtime_.disk(), context_.DataPath, kind_, pollDay());
    std::string records;
    for (const SummaryStore& store : stores) records += summaryOf(extractor, store);
    replaceFile(runtime_.disk(), runtime_.dataFile(kSummaryFileBase),
                [&](DiskFile& file) { file.writeAt(0, records.data(), records.size()); });
    finish();
  }

 private:
  // WorkList element 1 holds the data source number of the summary: 6, 7 or 8.
  SummaryKind requestedKind() const {
    const double number = leadingNumber(context_.WorkList[1]);
    for (SummaryKind kind :
         {SummaryKind::kCurrentDay, SummaryKind::kWeekToDate, SummaryKind::kPeriodToDate})
      if (number == static_cast<int>(kind)) return kind;
    throw Error(err::kIllegalFunctionCall,
                "summary kind \"" + context_.WorkList[1] + "\" is not 6, 7 or 8");
  }

  // Only the current-day summary of an autopoll store compares with the last poll.
  std::optional<int> pollDay() {
    if (kind_ != SummaryKind::kCurrentDay) return std::nullopt;
    return readSummaryPollDate(runtime_.disk(), runtime_.dataFile(kPollDateFile));
  }

  std::string summaryOf(SummaryExtractor& extractor, const SummaryStore& store) {
    showMessage("Reading date information from store " + store.number);
    extractor.readStore(store);
    showMessage("Extracting " + std::string(summaryKindName(kind_)) + " data from store " +
                store.number);
    const StoreSummary summary = extractor.summarize();
    showMessage("Writing extracted data to summary file...");
    return summary.record().bytes();
  }

  void showMessage(std::string_view text) {
    if (!windowOpen_) {
      openWindow(runtime_, kMessageWindow);
      windowOpen_ = true;
    }
    setColours(runtime_, ColourPair::kNormal);
    printAt(runtime_.screen(), kMessageRow, kMessageColumn, repeat(' ', kMessageWidth));
    printAt(runtime_.screen(), kMessageRow, kMessageColumn, text);
    runtime_.presentIfDue();
  }

  void finish() {
    context_.WorkList[1] = std::string(kSummaryDone);
    runtime_.handOver("KP0850");
  }

  Runtime& runtime_;
  SharedContext& context_;
  SummaryKind kind_;
  bool windowOpen_ = false;
};

}  // namespace

void runKp0855(Runtime& runtime) {
  runtime.beginProgram("KP0855", "5.1:000");
  SummaryExtraction extraction(runtime);
  extraction.run();
}

}  // namespace kps

// KP0850, the report writer's front end: finds out which report to run (from the request,
// or from the user with the file chooser) and where its output goes, reads both template
// files, has the summary file filled for a summary report, opens the report's data
// source, builds one sort key per record and hands control to the sort step or straight
// to the print engine. While it reads the records for their keys it also copies, for a
// report to be sorted, the bytes of each record the print engine reads (handed on in
// memory with the context), so that the print engine does not read the whole file again
// in report order.
//
// A summary report passes through here twice: the first entry hands control to the
// summary extraction KP0855, which comes back with WorkList(1) = "SUMMARY DONE". The mark
// is taken and cleared at once, so the next summary report has its own span extracted;
// and the second entry keeps the template and the device of the first, whatever the kind
// of request.

#include <new>
#include <ranges>
#include <string>
#include <vector>

#include "frame/file_chooser.h"
#include "frame/menu.h"
#include "frame/run_log.h"
#include "frame/runtime.h"
#include "frame/screen_services.h"
#include "platform/error.h"
#include "platform/keys.h"
#include "reports/data_sources.h"
#include "reports/directory_listing.h"
#include "reports/failure_naming.h"
#include "reports/preprocessed_template.h"
#include "reports/report_read_span.h"
#include "reports/report_request.h"
#include "reports/report_template.h"
#include "reports/reports_programs.h"
#include "reports/sort_keys.h"

namespace kps {
namespace {

constexpr int kChooserLowerRight = 3;
constexpr int kOutputMenuStyle = 5;
constexpr int kFinancialSource = 5;
constexpr int kLastStoreSource = 5;  // sources above read the summary file

// Whether a copy of `span` of every record is worth its memory: fresh memory for a copy of
// much of the file costs more than mapping the file and reading it at random. A third of
// the record at most.
bool smallPartOfRecord(ByteSpan span, size_t recordLength) {
  return 3 * span.size() <= recordLength;
}

const std::vector<std::string> kOutputMenu = {
    "     Report to printer      ",
    "       Report to disk       ",
    "    Print report to view    ",
    "    Exit without printing   ",
};
enum OutputChoice { kToPrinter = 1, kToDisk, kToView, kExitWithoutPrinting };

class ReportFrontEnd {
 public:
  Runtime& runtime;
  SharedContext& context;
  std::string entryRequest;
  bool summaryDone = false;
  bool messageBoxOpen = false;
  std::string name;
  ReportTemplate report;
  int source = 0;

  explicit ReportFrontEnd(Runtime& r) : runtime(r), context(r.context()) {}

  void run() {
    start();
    findTemplate();
    readReportTemplate();
    chooseOutput();
    extractSummaryIfNeeded();
    showMessage("Loading and preprocessing report...");
    PreprocessedTemplate preprocessed =
        loadPreprocessedTemplate(runtime, templateFileName(context, name, ".PRE"));
    DataFile data =
        openDataSourceForReading(runtime.disk(), context, source, RecordCounting::kNearestRecord);
    if (!preprocessed.hasSortFields()) {
      releaseSortKeys();
      handToPrintEngine(data);
    }
    buildSortKeys(preprocessed, data);
    if (source == kFinancialSource) handToPrintEngine(data);  // never sorted
    showMessage("Loading sort routine...");
    context.ReportRecordCount = recordCountText(data.recordCount());
    runtime.handOver("kp0860");
  }

  // The summary mark is used once: taken here and cleared.
  void start() {
    startScreen(runtime, "Report Writer");
    context.ReturnProgram = "kp0000";
    entryRequest = context.ReportRequest;
    summaryDone = context.WorkList[1] == kSummaryDone;
    if (summaryDone) context.WorkList[1].clear();
  }

  void findTemplate() {
    const std::string kind = requestKind(entryRequest);
    if (kind == kRunRequest) context.ReturnProgram = "kp0rque";
    const bool named = kind == kRunRequest || kind == kMenuRequest || summaryDone;
    if (named) {
      name = requestTemplateName(entryRequest);
    } else {
      chooseTemplate();
    }
    if (!hasPreprocessedTemplate(name)) runtime.handOver(context.ReturnProgram);
  }

  void chooseTemplate() {
    for (;;) {
      ChooserResult chosen = chooseFile(
          runtime, listDirectory(runtime.disk(), context.DataPath + "*.pre"), kChooserLowerRight);
      name = chosen.name;
      context.ReportRequest = std::string(kInteractiveRequest) + storeNumberText() + "01" + name;
      if (chosen.exitKey) runtime.handOver(context.ReturnProgram);
      if (hasPreprocessedTemplate(name)) return;
      runtime.speaker().beep();
    }
  }

  // Three characters, so that the name starts at position 9.
  std::string storeNumberText() const {
    std::string store = context.StoreNumber.substr(0, 3);
    store.resize(3, ' ');
    return store;
  }

  bool hasPreprocessedTemplate(const std::string& candidate) {
    return isPlainTemplateName(candidate) &&
           runtime.disk().exists(templateFileName(context, candidate, ".PRE"));
  }

  void readReportTemplate() {
    const std::string fileName = templateFileName(context, name, ".RPT");
    report = kps::readReportTemplate(runtime.disk(), fileName);
    if (!report.inError) return;
    showTemplateErrors(runtime, entryRequest, fileName, report.errorLine);
    runtime.handOver(context.ReturnProgram);
  }

  void chooseOutput() {
    // The second entry keeps the device the first one set.
    if (summaryDone) return;
    std::string& request = context.ReportRequest;
    if (requestKind(entryRequest) == kMenuRequest && !report.isExport()) {
      switch (chooseFromMenu(runtime, kOutputMenu, kOutputMenuStyle)) {
        case kToPrinter:
          setRequestDevice(request, kPrinterDevice);
          break;
        case kToDisk:
          setRequestDevice(request, kDiskDevice);
          break;
        case kToView:
          setRequestDevice(request, kViewDevice);
          break;
        default:
          runtime.handOver("kp0000");
      }
      return;
    }
    const bool toDisk = entryRequest.size() >= 7 && entryRequest[6] == 'D';
    setRequestDevice(request, toDisk ? kDiskDevice : kPrinterDevice);
  }

  void extractSummaryIfNeeded() {
    source = report.dataSource();
    if (source <= kLastStoreSource || summaryDone) return;
    context.WorkList[1] = numberToText(source);
    runtime.handOver("kp0855");
  }

  void showMessage(std::string_view message) {
    if (!messageBoxOpen) openReportMessageBox(runtime);
    messageBoxOpen = true;
    showReportMessage(runtime, message);
  }

  void releaseSortKeys() {
    context.SortCount = 0;
    context.SortKeys = {};
    context.RecordOrder = {};
    context.RecordSpans = {};
  }

  void buildSortKeys(const PreprocessedTemplate& preprocessed, DataFile& data) {
    const uint64_t count = data.recordCount();
    if (count > static_cast<uint64_t>(SharedContext::kMaxSortCount))
      throw Error(err::kOutOfMemory, data.name() + ": too many records to sort",
                  std::source_location::current().line());
    context.SortCount = static_cast<int32_t>(count);
    // The entries 0 to count written once, with no zero fill before.
    const std::ranges::iota_view<int32_t, int32_t> entries(0, static_cast<int32_t>(count) + 1);
    context.RecordOrder.assign(entries.begin(), entries.end());
    context.RecordSpans = {};  // an earlier report's goes before this one's is made
    RecordSpanCopy copy = spansForPrintEngine(preprocessed, data);
    RecordBlockUser copyBlock;
    if (!copy.empty())
      copyBlock = [&copy](uint64_t first, uint64_t n, const char* records) {
        copy.copyFrom(first, n, records);
      };
    context.SortKeys = kps::buildSortKeys(
        data, SortKeyBuilder(preprocessed, data), [this] { runtime.presentIfDue(); }, copyBlock);
    context.RecordSpans = std::move(copy);
  }

  // Room for the bytes the print engine reads of each record, for a report that is sorted
  // (a financial report never is) and when they are a small part of the record.
  RecordSpanCopy spansForPrintEngine(const PreprocessedTemplate& preprocessed,
                                     const DataFile& data) const {
    const ByteSpan span = reportReadSpan(report, preprocessed, data.fields());
    if (source == kFinancialSource || span.empty() || !smallPartOfRecord(span, data.recordLength()))
      return {};
    try {
      return RecordSpanCopy(data.name(), data.recordLength(), data.recordCount(), span);
    } catch (const std::bad_alloc&) {
      return {};  // no room: the print engine reads the file
    }
  }

  [[noreturn]] void handToPrintEngine(const DataFile& data) {
    showMessage("Loading print routine...");
    context.ReportRecordCount = recordCountText(data.recordCount());
    runtime.handOver("kp0870");
  }
};

}  // namespace

void runKp0850(Runtime& runtime) {
  runtime.beginProgram("KP0850", "6.0:002");
  runNamingItsFailure(runtime, [&] {
    ReportFrontEnd frontEnd(runtime);
    frontEnd.run();
  });
}

}  // namespace kps

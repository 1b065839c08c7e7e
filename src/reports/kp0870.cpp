// KP0870, the print engine: the last program of the report chain. It reads the report's
// two templates, walks the records in the order the front end and the sort step left
// (file order when nothing was sorted), selects and computes each record through the
// report formulas and writes the report: page headings, column headings, detail lines,
// group labels with their subtotal blocks, grand totals and the end marker. The output
// goes to the printer, to a report file in the template's output directory, or to an
// export file; "VIEW" hands the report file on to the disk report browser afterwards.
// F1 aborts the report between any two lines. The report is bound once into its plan
// (report_plan.h) and run over it (report_run.h).

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calendar/dates.h"
#include "calendar/postdate.h"
#include "frame/numeric_value.h"
#include "frame/record.h"
#include "frame/record_file.h"
#include "frame/record_layout.h"
#include "frame/runtime.h"
#include "frame/setup_files.h"
#include "platform/error.h"
#include "reports/abort_key_watch.h"
#include "reports/data_sources.h"
#include "reports/disk_reports.h"
#include "reports/failure_naming.h"
#include "reports/ordered_reader.h"
#include "reports/page_writer.h"
#include "reports/preprocessed_template.h"
#include "reports/report_hand_off.h"
#include "reports/report_output.h"
#include "reports/report_plan.h"
#include "reports/report_read_span.h"
#include "reports/report_request.h"
#include "reports/report_run.h"
#include "reports/report_template.h"
#include "reports/reports_programs.h"

namespace kps {
namespace {

constexpr int kHeadingWidth = 131;
constexpr size_t kStoreNameLength = 20;
constexpr size_t kCompanyNameLength = 30;
constexpr char kFormFeed = '\f';

int centredPosition(std::string_view text) {
  return 66 - static_cast<int>(text.size() / 2);
}

class PrintEngine {
 public:
  explicit PrintEngine(Runtime& runtime)
      : runtime_(runtime),
        context_(runtime.context()),
        screen_(runtime.screen()),
        watch_(runtime.keyboard(), runtime.clock(), [this] { abortReport(); }) {}

  void run() {
    watch_.arm();
    takeRequest();
    readTemplate();
    resolveCurrentDay();
    openOutput();
    if (!lookUpStore()) leaveSilently();
    readCompanyName();
    buildPageHeading();
    openData();
    bindPlan();
    ReportRun(runtime_, *plan_, *data_, *records_, *output_, watch_, std::move(codes_),
              std::move(heading_), readEnd_)
        .run();
    finish();
  }

 private:
  // --- Start ---------------------------------------------------------------------------

  void takeRequest() {
    recordCount_ = recordCountOf(context_.ReportRecordCount);
    templateName_ = requestTemplateName(context_.ReportRequest);
    context_.ReturnProgram =
        requestKind(context_.ReportRequest) == kRunRequest ? "kp0rque" : "kp0000";
  }

  void readTemplate() {
    const std::string fileName = templateFileName(context_, templateName_, ".RPT");
    report_ = kps::readReportTemplate(runtime_.disk(), fileName);
    if (!report_.inError) return;
    showTemplateErrors(runtime_, context_.ReportRequest, fileName, report_.errorLine);
    finish();
  }

  // Queued reports of the store data sources take the calendar of the store whose device
  // is being decoded.
  void resolveCurrentDay() {
    std::string store = context_.StoreNumber;
    const int source = report_.dataSource();
    if (!sameProgramName(context_.ReturnProgram, "kp0000") && source >= 1 && source <= 5) {
      const double index = context_.DeviceIndex;
      if (index >= 1 && index < SharedContext::kDeviceRows)
        store = context_.DeviceTable[static_cast<size_t>(index)][setup::kStoreField];
    }
    postDate(runtime_, store, dates_);
  }

  std::string outputName() {
    const std::string directory(cutAtDoubleSpace(report_.outputDirectory));
    if (report_.outputStyle == 'C') return directory + templateName_ + ".PRN";
    if (report_.outputStyle != 'S') return {};
    const std::string device = requestDevice(context_.ReportRequest);
    if (device != kDiskDevice && device != kViewDevice) return std::string(kPrinterOutput);
    return diskReportFileName(report_, templateName_, context_.StoreNumber);
  }

  void openOutput() {
    const std::string name = outputName();
    if (requestDevice(context_.ReportRequest) == kViewDevice && report_.outputStyle == 'S') {
      context_.ReportRequest.resize(8, ' ');
      context_.ReportRequest.replace(8, std::string::npos, name);
      context_.FunctionCode = 2;
      context_.ReturnProgram = "kp0brrpt";
    }
    if (name.empty())
      throw Error(err::kBadFileNameForm, "bad file name: the report has no output",
                  std::source_location::current().line());
    output_.emplace(runtime_, name);
    // Printer control codes go to the printer only.
    if (output_->isPrinter()) {
      codes_.condensed = context_.PrinterCodes.substr(0, 3);
      codes_.normal = context_.PrinterCodes.size() > 3 ? context_.PrinterCodes.substr(3, 3) : "";
    }
  }

  bool lookUpStore() {
    const std::string file = runtime_.dataFile(setup::kStoreControlFile);
    if (!runtime_.disk().exists(file)) return false;
    RecordFile stores(runtime_.disk(), file, setup::kStoreControlRecordLength);
    const double wanted = leadingNumber(context_.StoreNumber);
    for (uint64_t r = 1; r <= stores.recordCount(); ++r) {
      const Record store = stores.read(r);
      const auto number = setup::kStoreControlNumber;
      if (leadingNumber(store.text(number.offset, number.width)) != wanted) continue;
      const auto name = setup::kStoreControlName;
      storeName_ =
          cutAtDoubleSpace(store.text(name.offset, name.width).substr(0, kStoreNameLength));
      return true;
    }
    return false;
  }

  void readCompanyName() {
    const std::string file = runtime_.dataFile(setup::kSystemFile);
    if (!runtime_.disk().exists(file)) return;
    RecordFile system(runtime_.disk(), file, setup::kSystemRecordLength);
    if (system.recordCount() == 0) return;
    companyName_ = cutAtDoubleSpace(system.read(1).text(0, kCompanyNameLength));
  }

  void buildPageHeading() {
    Clock& clock = runtime_.clock();
    heading_[0] = std::string(kHeadingWidth, ' ');
    placeText(heading_[0], 1, "Process Date: " + clock.date() + " " + clock.time());
    if (!context_.OptionFlags.empty() && static_cast<unsigned char>(context_.OptionFlags[0]) == 255)
      placeText(heading_[0], 45, "Y i e l d W I S E  R e p o r t  W r i t e r");
    else
      placeText(heading_[0], 50, "K P S  R e p o r t  W r i t e r");
    placeText(heading_[0], 117, "Page Number");

    heading_[1] = std::string(kHeadingWidth, ' ');
    placeText(heading_[1], 1, "Current Date: " + currentDayText());
    placeText(heading_[1], centredPosition(companyName_), companyName_);
    const std::string store = "Store: " + context_.StoreNumber + "-" + storeName_;
    placeText(heading_[1], 132 - static_cast<int>(store.size()), store);

    heading_[2] = std::string(kHeadingWidth, ' ');
    placeText(heading_[2], 1, "Template: " + templateName_);
    const std::string title = "* * * " + std::string(cutAtDoubleSpace(report_.title)) + " * * *";
    placeText(heading_[2], centredPosition(title), title);
  }

  // The store's current day as MM-DD-YYYY: the whole year, so that a day after 1999 is
  // not shown in the 1900s.
  std::string currentDayText() const {
    const DateTexts day = serialToScreenDate(dates_.CurrentDay);
    return day.month + "-" + day.day + "-" + day.year;
  }

  void openData() {
    data_.emplace(openDataSourceForReading(runtime_.disk(), context_, report_.dataSource(),
                                           RecordCounting::kNearestRecord));
    reportOrder_.clear();
    if (context_.SortCount > 0 && !context_.RecordOrder.empty()) {
      // Entries 1 to SortCount (entry 0 is not used), taken in one allocation.
      const auto& entries = context_.RecordOrder;
      const size_t last =
          std::min<size_t>(static_cast<size_t>(context_.SortCount), entries.size() - 1);
      reportOrder_.assign(entries.begin() + 1,
                          entries.begin() + 1 + static_cast<std::ptrdiff_t>(last));
    }
    // The front end's copy of the bytes read of each record is this program's now: it goes
    // when the report is done, however it ends.
    recordSpans_ = takeRecordSpans(context_);
  }

  // The records in report order, read as far as the report reads each one (a sorted order
  // from the front end's copy of those bytes when it is one of this file), and the plan
  // bound to them.
  void bindPlan() {
    PreprocessedTemplate preprocessed =
        loadPreprocessedTemplate(runtime_, templateFileName(context_, templateName_, ".PRE"));
    const ByteSpan read = reportReadSpan(report_, preprocessed, data_->fields());
    records_.emplace(*data_, std::move(reportOrder_), recordCount_, read, &recordSpans_);
    // Records taken from the copy hold only the bytes read; the others are whole.
    readEnd_ = records_->fromCopy() && !read.empty() ? read.end : data_->recordLength();
    plan_.emplace(report_, std::move(preprocessed), *data_, *records_);
  }

  bool standard() const { return report_.outputStyle == 'S'; }

  [[noreturn]] void abortReport() {
    if (standard()) output_->write(codes_.normal);
    setBlinkingColours(screen_, context_);
    screen_.locate(23, 1);
    screen_.print(std::string("F1 key was pressed - Report aborted.  Returning to ") +
                  (sameProgramName(context_.ReturnProgram, "kp0000") ? "main menu..."
                                                                     : "report QUE system..."));
    output_->writeLine("");
    output_->writeLine("F1 key was pressed - Report aborted...");
    output_->writeLine(std::string(1, kFormFeed));
    finish();
  }

  // A store the store control file does not know: nothing is reported, and a report file
  // of the same name from an earlier run stays as it was.
  [[noreturn]] void leaveSilently() {
    output_.reset();
    finish();
  }

  [[noreturn]] void finish() {
    plan_.reset();
    records_.reset();
    data_.reset();
    if (output_) output_->close();
    output_.reset();
    runtime_.handOver(context_.ReturnProgram);
  }

  Runtime& runtime_;
  SharedContext& context_;
  Screen& screen_;
  AbortKeyWatch watch_;

  uint64_t recordCount_ = 0;
  std::string templateName_;
  ReportTemplate report_;
  PostDate dates_;
  std::optional<ReportOutput> output_;
  PitchCodes codes_;
  std::string storeName_;
  std::string companyName_;
  std::array<std::string, 3> heading_;

  std::optional<DataFile> data_;
  std::vector<uint64_t> reportOrder_;  // the record numbers of a sorted order, until read
  RecordSpanCopy recordSpans_;         // the front end's copy, for records_ (which goes first)
  std::optional<OrderedReader> records_;
  std::optional<ReportPlan> plan_;  // reads records_
  size_t readEnd_ = 0;              // the end of the bytes each record read holds
};

}  // namespace

void runKp0870(Runtime& runtime) {
  runtime.beginProgram("KP0870", "4.0:011");
  runNamingItsFailure(runtime, [&] {
    PrintEngine engine(runtime);
    engine.run();
  });
}

}  // namespace kps

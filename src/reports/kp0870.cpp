// KP0870, the print engine: the last program of the report chain. It reads the report's
// two templates, walks the records in the order the front end and the sort step left
// (file order when nothing was sorted), selects and computes each record through the
// report formulas and writes the report: page headings, column headings, detail lines,
// group labels with their subtotal blocks, grand totals and the end marker. The output
// goes to the printer, to a report file in the template's output directory, or to an
// export file; "VIEW" hands the report file on to the disk report browser afterwards.
// F1 aborts the report between any two lines.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/dates.h"
#include "calendar/postdate.h"
#include "frame/mbf.h"
#include "frame/numeric_value.h"
#include "frame/output_format.h"
#include "frame/record.h"
#include "frame/record_file.h"
#include "frame/record_layout.h"
#include "frame/runtime.h"
#include "frame/screen_services.h"
#include "frame/setup_files.h"
#include "platform/error.h"
#include "platform/keys.h"
#include "reports/data_sources.h"
#include "reports/disk_reports.h"
#include "reports/failure_naming.h"
#include "reports/ordered_reader.h"
#include "reports/preprocessed_template.h"
#include "reports/report_formula.h"
#include "reports/report_output.h"
#include "reports/report_read_span.h"
#include "reports/report_request.h"
#include "reports/report_template.h"
#include "reports/reports_programs.h"

namespace kps {
namespace {

constexpr int kPageLimit = 60;
constexpr int kHeadingWidth = 131;
constexpr int kAfterPageHeading = 5;
constexpr int kAfterHeadings = 8;
constexpr int kFirstLineOfPage = 9;  // the counter once the first record of a page is read
constexpr int kHeadingCut = 7;       // characters of heading lines D and E never printed
constexpr size_t kStoreNameLength = 20;
constexpr size_t kCompanyNameLength = 30;
constexpr char kFormFeed = '\f';
// A detail line of the standard style starts with the record number as "###   " prints it.
constexpr NumberFieldShape kRecordNumberShape{3, 0, true};
constexpr std::string_view kAfterRecordNumber = "   ";

// The screen is brought up to date at most this often while records are processed; the
// keyboard's live source is polled for F1 as often.
constexpr int64_t kProgressIntervalMicros = 20'000;
constexpr int64_t kLiveKeyIntervalMicros = 5'000;
constexpr uint64_t kClockEvery = 256;  // records (and lines) between two looks at the clock

constexpr int kProgressRow = 14;
constexpr std::string_view kPrintingReport = "Printing report...";
constexpr std::string_view kProgressTemplate = "Processing line ### of ###";
constexpr std::string_view kContinued = "Continued...";
constexpr std::string_view kEndOfReport = "***END OF REPORT***";

// Puts `text` into a heading line from `position` (from 1) on, cut at the line's end.
void place(std::string& line, int position, std::string_view text) {
  if (position < 1) position = 1;
  const size_t at = static_cast<size_t>(position - 1);
  if (at >= line.size()) return;
  line.replace(at, std::min(text.size(), line.size() - at), text.substr(0, line.size() - at));
}

int centredPosition(std::string_view text) {
  return 66 - static_cast<int>(text.size() / 2);
}

// Equal bytes, compared in place: a group field of a few bytes is compared for every
// record, where a call to the library's comparison costs more than the comparison.
bool sameBytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// The field texts formulas read: the stored bytes of the current record.
class RecordFields : public FieldTextSource {
 public:
  explicit RecordFields(const DataFile& data) : data_(data) {}
  std::string_view fieldText(int field) const override {
    const FieldView* view = data_.fields().find(field);
    if (view == nullptr) return {};
    return data_.bytes().substr(view->offset, view->size);
  }

 private:
  const DataFile& data_;
};

// A field whose value goes into a value slot: flagged in line 1, with a slot in line 3.
struct SlotField {
  const FieldView* view = nullptr;  // a field the data source has
  int slot = 0;
  bool numeric = false;  // kind N, I, S or D in line 5
};

// The value slots of the current record filled from its bytes, the fields sorted by how
// they are stored so that each list reads one kind. Every field lies inside the record
// (the field map sees to that), so none is checked again per record. A slot that two
// fields fill keeps the later field's value, as when the fields are read in field order.
class SlotLoader {
 public:
  void add(const FieldView& view, double* slot) {
    for (std::vector<Read>* list : {&singles_, &integers_, &doubles_, &texts_})
      std::erase_if(*list, [&](const Read& read) { return read.slot == slot; });
    Read read{view.offset, view.size, slot};
    switch (view.kind) {
      case 'S':
        return singles_.push_back(read);
      case 'I':
        return integers_.push_back(read);
      case 'D':
        return doubles_.push_back(read);
      default:
        return texts_.push_back(read);  // a numeric text, or a text read as one
    }
  }

  void load(std::string_view record) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(record.data());
    for (const Read& read : singles_) *read.slot = mbf::decodeSingle(bytes + read.offset);
    for (const Read& read : integers_) *read.slot = decodeInteger(bytes + read.offset);
    for (const Read& read : doubles_) *read.slot = mbf::decodeDouble(bytes + read.offset);
    for (const Read& read : texts_)
      *read.slot = numericTextValue(record.substr(read.offset, read.size));
  }

 private:
  struct Read {
    size_t offset = 0;
    size_t size = 0;
    double* slot = nullptr;
  };
  std::vector<Read> singles_;
  std::vector<Read> integers_;
  std::vector<Read> doubles_;
  std::vector<Read> texts_;
};

// One column of the print line with everything its text needs, found once: its format
// slot (0: it prints nothing), the format template and its sole field when it has one,
// and the literal after it.
enum class Printed : uint8_t {
  kNothing,     // no format slot
  kNumber,      // a slot that only ever holds a number, through a one-field template
  kRecordText,  // the record's field, through a one-field text template
  kSlot,        // whatever the slot holds, printed by the column's kind
};

struct LineItem {
  Printed print = Printed::kNothing;
  const double* number = nullptr;  // kNumber: the slot's number
  int formatSlot = 0;
  int totalSlot = 0;
  bool asText = false;      // a column of kind A
  bool fromRecord = false;  // the slot's text is the record's field (`field`; null: empty)
  const FieldView* field = nullptr;
  std::string_view format;
  std::optional<NumberFieldShape> numberShape;
  std::optional<size_t> textWidth;
  std::string_view literal;
};

class PrintEngine {
 public:
  explicit PrintEngine(Runtime& runtime)
      : runtime_(runtime), context_(runtime.context()), screen_(runtime.screen()) {}

  void run() {
    armAbortKey();
    takeRequest();
    readTemplate();
    resolveCurrentDay();
    openOutput();
    if (!lookUpStore()) leaveSilently();
    readCompanyName();
    buildPageHeading();
    openData();
    readPreprocessedTemplate();
    runPasses();
    printReport();
    finish();
  }

 private:
  // --- Start ---------------------------------------------------------------------------

  void armAbortKey() {
    runtime_.keyboard().discardTypedAhead();
    noteScriptedKeys();
  }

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
      condensedCode_ = context_.PrinterCodes.substr(0, 3);
      normalCode_ = context_.PrinterCodes.size() > 3 ? context_.PrinterCodes.substr(3, 3) : "";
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
    place(heading_[0], 1, "Process Date: " + clock.date() + " " + clock.time());
    if (!context_.OptionFlags.empty() && static_cast<unsigned char>(context_.OptionFlags[0]) == 255)
      place(heading_[0], 45, "Y i e l d W I S E  R e p o r t  W r i t e r");
    else
      place(heading_[0], 50, "K P S  R e p o r t  W r i t e r");
    place(heading_[0], 117, "Page Number");

    heading_[1] = std::string(kHeadingWidth, ' ');
    place(heading_[1], 1, "Current Date: " + currentDayText());
    place(heading_[1], centredPosition(companyName_), companyName_);
    const std::string store = "Store: " + context_.StoreNumber + "-" + storeName_;
    place(heading_[1], 132 - static_cast<int>(store.size()), store);

    heading_[2] = std::string(kHeadingWidth, ' ');
    place(heading_[2], 1, "Template: " + templateName_);
    const std::string title = "* * * " + std::string(cutAtDoubleSpace(report_.title)) + " * * *";
    place(heading_[2], centredPosition(title), title);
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
    fields_.emplace(*data_);
    fileRecords_ = data_->recordCount();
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
    recordSpans_ = std::move(context_.RecordSpans);
  }

  void readPreprocessedTemplate() {
    plan_ = loadPreprocessedTemplate(runtime_, templateFileName(context_, templateName_, ".PRE"));
    const PreprocessedTemplate& p = plan_;
    const int fieldCount = static_cast<int>(p.accumulationFlags.size());
    for (int f = 1; f <= fieldCount; ++f) {
      const FieldView* view = data_->fields().find(f);
      if (!p.accumulates(f) || p.valueSlot(f) == 0 || view == nullptr) continue;
      slotFields_.push_back({view, p.valueSlot(f), isNumericKind(p.fieldKind(f))});
    }
    slots_.assign(static_cast<size_t>(p.valueSlotCount) + 1, 0);
    for (const SlotField& f : slotFields_)
      if (f.numeric) slotLoader_.add(*f.view, &slots_[static_cast<size_t>(f.slot)]);
    groupFieldTotals_ = slots_;
    reportFieldTotals_ = slots_;
    columnValues_.texts.assign(static_cast<size_t>(p.formatSlotCount) + 1, 0.0);
    columnValues_.groupTotals.assign(static_cast<size_t>(p.totalSlotCount) + 1, 0);
    columnValues_.reportTotals = columnValues_.groupTotals;
    numericConstants_.assign(1, 0);
    numericConstants_.insert(numericConstants_.end(), p.numericConstants.begin(),
                             p.numericConstants.end());
    textConstants_.assign(1, std::string());
    textConstants_.insert(textConstants_.end(), p.textConstants.begin(), p.textConstants.end());
    groupField_ = p.sortFields[0];
    groupView_ = data_->fields().find(groupField_);
    if (groupView_ != nullptr) {  // inside the record, as every field of the map
      groupOffset_ = groupView_->offset;
      groupSize_ = groupView_->size;
    }
    buildFormulas();
    textsInRecord_ = PreparedColumns::soleTextSlots(columns_);
    columnsOfRecord_ = PreparedColumns(columns_, plan_.totalSlotCount > 0, !report_.summaryOnly,
                                       &*fields_, columnValues_, textsInRecord_);
    buildLineItems();
    openRecords();
  }

  // The records in report order, read as far as the report reads each one: a sorted order
  // from the front end's copy of those bytes when it is one of this file.
  void openRecords() {
    const ByteSpan read = reportReadSpan(report_, plan_, data_->fields());
    records_.emplace(*data_, std::move(reportOrder_), recordCount_, read, &recordSpans_);
    // Records taken from the copy hold only the bytes read; the others are whole.
    compareGroupsAsWords(records_->fromCopy() && !read.empty() ? read.end : data_->recordLength());
  }

  // A group field of up to 8 bytes is compared as one word when the 8 bytes from its first
  // are bytes a record holds (`readEnd`: the end of those).
  void compareGroupsAsWords(size_t readEnd) {
    if (std::endian::native != std::endian::little || groupView_ == nullptr) return;
    if (groupSize_ > sizeof(uint64_t) || groupOffset_ + sizeof(uint64_t) > readEnd) return;
    groupWordMask_ = ~uint64_t{0} >> (8 * (sizeof(uint64_t) - groupSize_));
  }

  void buildLineItems() {
    firstLiteral_ = literal(plan_.printLineFirstLiteral);
    afterRecordNumber_ = std::string(kAfterRecordNumber) + std::string(firstLiteral_);
    lineItems_.clear();
    for (const PrintItem& printed : plan_.printLine) {
      LineItem& item = lineItems_.emplace_back();
      item.literal = literal(printed.literal);
      const int formatSlot = plan_.formatSlot(printed.column);
      if (!hasFormat(formatSlot)) continue;
      item.format = plan_.formats[static_cast<size_t>(formatSlot - 1)];
      if (item.format.empty()) continue;
      item.formatSlot = formatSlot;
      item.totalSlot = plan_.totalSlot(printed.column);
      const int defined = columnOf_[static_cast<size_t>(printed.column)];
      item.asText = defined >= 0 && columns_[static_cast<size_t>(defined)].kind == 'A';
      item.numberShape = soleNumberField(item.format);
      item.textWidth = soleTextField(item.format);
      takeTextFromRecord(item);
      item.print = printedAs(item);
    }
  }

  Printed printedAs(LineItem& item) {
    if (item.fromRecord)
      return item.asText && item.textWidth ? Printed::kRecordText : Printed::kSlot;
    if (item.asText || !item.numberShape) return Printed::kSlot;
    if (!PreparedColumns::holdsNumbersOnly(columns_, item.formatSlot)) return Printed::kSlot;
    item.number = std::get_if<double>(&columnValues_.texts[static_cast<size_t>(item.formatSlot)]);
    return item.number != nullptr ? Printed::kNumber : Printed::kSlot;
  }

  // A slot that only a text column writes is printed from the record's field itself: the
  // text is not copied into the slot and out again for every line.
  void takeTextFromRecord(LineItem& item) const {
    if (std::find(textsInRecord_.begin(), textsInRecord_.end(), item.formatSlot) ==
        textsInRecord_.end())
      return;
    for (const ColumnDefinition& column : columns_) {
      if (column.kind != 'A' || column.formatSlot != item.formatSlot) continue;
      item.fromRecord = true;
      item.field = data_->fields().find(column.field);
    }
  }

  // Binds every formula to the engine's slots, totals, variables and constants, which stay
  // where they are from here on.
  void buildFormulas() {
    const PreprocessedTemplate& p = plan_;
    FormulaData data{slots_,         groupFieldTotals_, reportFieldTotals_, {}, numericConstants_,
                     textConstants_, &*fields_};
    variables_.emplace(p.variables, data);
    data.variables = variables_->values();
    selection_.emplace(p.selectsAll, p.selection, data);
    columnOf_.assign(kCompiledColumns + 1, -1);
    for (int c = 1; c <= static_cast<int>(kCompiledColumns); ++c) {
      const ReportColumn& column = report_.columns[static_cast<size_t>(c - 1)];
      if (!column.defined) continue;
      columnOf_[static_cast<size_t>(c)] = static_cast<int>(columns_.size());
      columns_.push_back({column.kind, column.fieldNumber, column.totalled, p.formatSlot(c),
                          p.totalSlot(c),
                          PreparedFormula(p.columnFormulas[static_cast<size_t>(c - 1)], data)});
    }
  }

  void addFieldValues(std::vector<double>& totals) const {
    for (const SlotField& f : slotFields_) {
      if (f.numeric) totals[static_cast<size_t>(f.slot)] += data_->number(*f.view);
    }
  }

  // Pass 1 adds every record of the file, in record-number order, selected or not.
  void runPasses() {
    if (plan_.reportPass()) {
      std::fill(reportFieldTotals_.begin(), reportFieldTotals_.end(), 0);
      for (uint64_t r = 1; r <= fileRecords_; ++r) {
        checkAbortKey(r);
        records_->readRecord(r);
        addFieldValues(reportFieldTotals_);
      }
    }
    if (plan_.groupPass() && records_->size() > 0) groupPass(0);
  }

  // The group field totals of the group that starts at `position` of the report order:
  // every record up to the first whose group field differs; selection does not apply.
  void groupPass(uint64_t position) {
    std::fill(groupFieldTotals_.begin(), groupFieldTotals_.end(), 0);
    records_->read(position);
    const std::string first(groupBytes());
    for (uint64_t i = position; i < records_->size(); ++i) {
      checkAbortKey(i);
      records_->read(i);
      if (groupBytes() != first) break;
      addFieldValues(groupFieldTotals_);
    }
  }

  std::string_view groupBytes() const { return groupBytesOf(data_->bytes()); }
  // The group field's bytes as one word, the bytes after it masked off (groupWordMask_ 0:
  // compared byte by byte).
  uint64_t groupWordOf(const char* bytes) const {
    if (groupWordMask_ == 0) return 0;
    uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word & groupWordMask_;
  }
  std::string_view groupBytesOf(std::string_view record) const {
    return std::string_view(record.data() + groupOffset_, groupSize_);
  }

  // --- Printing ------------------------------------------------------------------------

  bool standard() const { return report_.outputStyle == 'S'; }

  void printReport() {
    setUpPitch();
    buildPageLines();
    showReportMessage(runtime_, kPrintingReport);
    pageHeading();
    columnHeadings();
    const uint64_t lines = records_->size();
    for (uint64_t i = 0; i < lines; ++i) printRecord(i, lines);
    showProgress(lines, lines);
    if (groupField_ != 0) closeLastGroup();
    if (report_.grandTotals) grandTotalBlock();
    if (standard()) line(kEndOfReport);
    output_->write(normalCode_);
    endPage();
  }

  void setUpPitch() {
    headingD_ =
        report_.headingLine1.substr(std::min(report_.headingLine1.size(), size_t{kHeadingCut}));
    headingE_ =
        report_.headingLine2.substr(std::min(report_.headingLine2.size(), size_t{kHeadingCut}));
    const int narrow = plan_.narrowWidth();
    wide_ = narrow == 0;
    if (wide_) {
      output_->write(condensedCode_);
      return;
    }
    const size_t keep = narrow > kHeadingCut ? static_cast<size_t>(narrow - kHeadingCut) : 0;
    if (headingD_.size() > keep) headingD_.resize(keep);
    if (headingE_.size() > keep) headingE_.resize(keep);
  }

  // The lines every page repeats, laid out once.
  void buildPageLines() {
    recordHeadingD_ = "RECORD" + headingD_;
    recordHeadingE_ = "NUMBER" + headingE_;
    const auto ruleWidth = static_cast<size_t>(std::max(plan_.lineWidth - 1, 0));
    headingRule_.assign(kHeadingWidth, '-');
    dashRule_.assign(ruleWidth, '-');
    equalsRule_.assign(ruleWidth, '=');
  }

  void printRecord(uint64_t i, uint64_t lines) {
    if (i % kClockEvery == 0 || keysScripted_) {
      checkAbortKey(i);
      if (progressDue(i)) showProgress(i + 1, lines);
    }
    records_->read(i);
    if (++counter_ > kPageLimit) {
      endPage();
      pageHeading();
      columnHeadings();
      ++counter_;
    }
    // Valid until another record is read (a group pass).
    const std::string_view record = data_->bytes();
    slotLoader_.load(record);
    if (!selection_->selects()) {
      --counter_;
      return;
    }
    if (groupField_ != 0) checkGroup(i, groupBytesOf(record));
    variables_->compute(followsClosedGroup_);
    followsClosedGroup_ = false;
    columnsOfRecord_.compute();
    if (report_.summaryOnly) {
      --counter_;
      return;
    }
    detailLine(records_->recordNumber(i));
  }

  void pageHeading() {
    counter_ = kAfterPageHeading;
    if (!standard()) return;
    ++page_;
    output_->write(condensedCode_);
    const std::string number = std::to_string(page_ % 1000);
    place(heading_[0], 129, std::string(3 - number.size(), '0') + number);
    for (const std::string& heading : heading_) line(heading);
    line(headingRule_);
  }

  void columnHeadings() {
    counter_ += 3;
    if (!standard()) {
      if (columnHeadingsPrinted_) return;
      columnHeadingsPrinted_ = true;
      line(headingD_);
      line(headingE_);
      return;
    }
    output_->write(normalCode_);
    if (wide_) output_->write(condensedCode_);
    line(recordHeadingD_);
    line(recordHeadingE_);
    line(equalsRule_);
  }

  void endPage() {
    if (standard() && report_.formFeedEachPage) line(std::string_view(&kFormFeed, 1));
  }

  void rule(char c) { line(c == '-' ? dashRule_ : equalsRule_); }

  // Built where the output keeps it, as the last step before it is written: F1 is looked
  // for first, and a line that fails midway is taken back.
  void detailLine(uint64_t r) {
    checkAbortKey(linesWritten_++);
    std::string& out = output_->lineInPlace();
    const size_t begin = out.size();
    try {
      if (standard()) appendNumberField(out, static_cast<double>(r), kRecordNumberShape);
      appendDetailColumns(out, standard() ? afterRecordNumber_ : firstLiteral_);
    } catch (...) {
      out.resize(begin);
      throw;
    }
    output_->endLineInPlace();
  }

  // The print line of a record after `first` (the first literal, after what follows the
  // record number when it has one), then each column's text with its format template and
  // the literal after it.
  void appendDetailColumns(std::string& out, std::string_view first) const {
    out += first;
    for (const LineItem& item : lineItems_) {
      switch (item.print) {
        case Printed::kNothing:
          break;
        case Printed::kNumber:
          appendNumberField(out, *item.number, *item.numberShape);
          break;
        case Printed::kRecordText:
          appendTextField(out, recordText(item), *item.textWidth);
          break;
        case Printed::kSlot:
          appendColumn(out, item);
          break;
      }
      if (!item.literal.empty()) out += item.literal;
    }
  }

  // A total line: each column that has a total slot prints its total, any other as many
  // spaces as its format template has characters.
  void appendTotalColumns(std::string& out, const std::vector<double>& totals) const {
    out += firstLiteral_;
    for (const LineItem& item : lineItems_) {
      if (item.formatSlot != 0) {
        if (plan_.totalSlotCount > 0 && item.totalSlot > 0)
          appendFormatted(out, item, totals[static_cast<size_t>(item.totalSlot)]);
        else
          out.append(item.format.size(), ' ');
      }
      out += item.literal;
    }
  }

  std::string_view literal(int slot) const {
    if (slot < 1 || static_cast<size_t>(slot) > plan_.literals.size()) return {};
    return plan_.literals[static_cast<size_t>(slot - 1)];
  }

  bool hasFormat(int slot) const {
    return slot >= 1 && static_cast<size_t>(slot) <= plan_.formats.size();
  }

  // A column's text as its slot holds it, a number or a text, printed by the column's kind.
  void appendColumn(std::string& out, const LineItem& item) const {
    if (item.fromRecord) return appendRecordText(out, item);
    const FormatValue& value = columnValues_.texts[static_cast<size_t>(item.formatSlot)];
    if (item.asText == std::holds_alternative<std::string>(value))
      appendFormatted(out, item, value);
    else if (item.asText)
      appendFormatted(out, item, numberToText(std::get<double>(value)));
    else
      appendFormatted(out, item, leadingNumber(std::get<std::string>(value)));
  }

  std::string_view recordText(const LineItem& item) const {
    if (item.field == nullptr) return {};
    return data_->bytes().substr(item.field->offset, item.field->size);
  }

  // A slot whose text is the record's field, as appendColumn() prints a slot's text.
  void appendRecordText(std::string& out, const LineItem& item) const {
    const std::string_view text = recordText(item);
    if (!item.asText) return appendFormatted(out, item, leadingNumber(text));
    if (item.textWidth) return appendTextField(out, text, *item.textWidth);
    appendFormatted(out, item, std::string(text));
  }

  // One value through the column's format template straight onto the line; through a
  // template of one field without reading the template again.
  static void appendFormatted(std::string& out, const LineItem& item, const FormatValue& value) {
    if (const double* number = std::get_if<double>(&value); number != nullptr) {
      if (item.numberShape) return appendNumberField(out, *number, *item.numberShape);
    } else if (item.textWidth) {
      return appendTextField(out, std::get<std::string>(value), *item.textWidth);
    }
    appendUsing(out, item.format, std::span<const FormatValue>(&value, 1));
  }

  void totalLine(std::string_view prefix, const std::vector<double>& totals) {
    text_.assign(prefix);
    appendTotalColumns(text_, totals);
    line(text_);
  }

  // --- Groups --------------------------------------------------------------------------

  void checkGroup(uint64_t i, std::string_view bytes) {
    const bool firstLine = counter_ == kFirstLineOfPage;
    const bool sameGroup =
        hasGroup_ && (groupWordMask_ != 0 ? groupWordOf(bytes.data()) == previousGroupWord_
                                          : sameBytes(bytes, previousGroupBytes_));
    if (sameGroup && !firstLine) return;
    if (hasGroup_ && !sameGroup) closeGroup(firstLine, false);
    groupLabel(i);
  }

  void closeLastGroup() {
    if (hasGroup_) closeGroup(counter_ == kFirstLineOfPage, true);
  }

  void closeGroup(bool firstLine, bool atEnd) {
    if (!firstLine && counter_ + 3 > kPageLimit) {
      endPage();
      pageHeading();
      columnHeadings();
      counter_ = kAfterHeadings;
      labelLine(previousLabel_, kContinued);
    }
    counter_ += 3;
    rule('-');
    totalLine("GROUP>", columnValues_.groupTotals);
    std::fill(columnValues_.groupTotals.begin(), columnValues_.groupTotals.end(), 0);
    if (!atEnd) rule('-');
    followsClosedGroup_ = true;
  }

  void groupLabel(uint64_t i) {
    const std::string label = labelText();
    const bool continued = label == previousLabel_;
    if (plan_.groupPass() && !continued) {
      groupPass(i);
      records_->read(i);
    }
    previousGroupBytes_ = groupBytes();
    previousGroupWord_ = groupWordOf(data_->bytes().data() + groupOffset_);
    labelLine(label, continued ? kContinued : " ");
    previousLabel_ = label;
    hasGroup_ = true;
  }

  // A number's text is kept for the next label: a group is labelled again on each page.
  std::string labelText() {
    if (!isNumericKind(plan_.fieldKind(groupField_))) return std::string(groupBytes());
    const double number = slots_[static_cast<size_t>(plan_.valueSlot(groupField_))];
    if (!labelNumber_ ||
        std::bit_cast<uint64_t>(*labelNumber_) != std::bit_cast<uint64_t>(number)) {
      labelNumber_ = number;
      labelNumberText_ = numberToText(number);
    }
    return labelNumberText_;
  }

  void labelLine(std::string_view label, std::string_view suffix) {
    ++counter_;
    text_.assign(report_.groupLabel);
    text_ += " [";
    text_ += label;
    text_ += "]  ";
    text_ += suffix;
    line(text_);
  }

  void grandTotalBlock() {
    if (counter_ + 5 > kPageLimit) {
      endPage();
      pageHeading();
      columnHeadings();
    }
    counter_ += 3;
    line("");
    rule('=');
    totalLine("TOTAL>", columnValues_.reportTotals);
    rule('=');
  }

  // --- Output, progress, abort ---------------------------------------------------------

  void line(std::string_view text) {
    checkAbortKey(linesWritten_++);
    output_->writeLine(text);
  }

  // F1 is looked for before every line and record: a scripted key costs nothing to see,
  // the live keyboard is polled when a few milliseconds have passed. The keys scripted
  // change only here while a report runs (a live key that is not F1 is kept for the waits
  // to come); the keyboard is asked again whenever the clock is looked at.
  void checkAbortKey(uint64_t tick) {
    bool live = false;
    if (tick % kClockEvery == 0) {
      noteScriptedKeys();
      const int64_t now = runtime_.clock().nowMicros();
      if (now - lastLivePoll_ >= kLiveKeyIntervalMicros) {
        lastLivePoll_ = now;
        live = true;
      }
    }
    if (!live && !keysScripted_) return;
    if (runtime_.keyboard().pollFor(key::kF1, live)) abortReport();
    noteScriptedKeys();
  }

  void noteScriptedKeys() { keysScripted_ = runtime_.keyboard().scriptedKeysLeft() != 0; }

  bool progressDue(uint64_t i) {
    if (i % kClockEvery != 0) return false;
    const int64_t now = runtime_.clock().nowMicros();
    if (now - lastProgress_ < kProgressIntervalMicros) return false;
    lastProgress_ = now;
    return true;
  }

  // Row 14 of the message box, under the row of its messages, in the same colours.
  void showProgress(uint64_t position, uint64_t lines) {
    screen_.locate(kProgressRow, 11);
    setBlinking();
    screen_.print(formatUsing(kProgressTemplate,
                              {static_cast<double>(position), static_cast<double>(lines)}));
    setColours(runtime_, ColourPair::kNormal);
    runtime_.presentIfDue();
  }

  void setBlinking() {
    screen_.color(static_cast<int>(context_.NormalFg) + 16, static_cast<int>(context_.NormalBg));
  }

  [[noreturn]] void abortReport() {
    if (standard()) output_->write(normalCode_);
    setBlinking();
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
    records_.reset();
    data_.reset();
    if (output_) output_->close();
    output_.reset();
    runtime_.handOver(context_.ReturnProgram);
  }

  Runtime& runtime_;
  SharedContext& context_;
  Screen& screen_;

  uint64_t recordCount_ = 0;
  std::string templateName_;
  ReportTemplate report_;
  PreprocessedTemplate plan_;
  PostDate dates_;
  std::optional<ReportOutput> output_;
  std::string condensedCode_;
  std::string normalCode_;
  std::string storeName_;
  std::string companyName_;
  std::array<std::string, 3> heading_;
  std::string headingD_;
  std::string headingE_;
  std::string recordHeadingD_;  // the column headings of style "S", with their prefixes
  std::string recordHeadingE_;
  std::string headingRule_;  // under the page heading
  std::string dashRule_;     // the rules of W - 1 characters
  std::string equalsRule_;
  bool wide_ = true;

  std::optional<DataFile> data_;
  std::optional<RecordFields> fields_;
  uint64_t fileRecords_ = 0;
  std::vector<uint64_t> reportOrder_;  // the record numbers of a sorted order, until read
  RecordSpanCopy recordSpans_;         // the front end's copy, for records_ (which goes first)
  std::optional<OrderedReader> records_;

  std::vector<SlotField> slotFields_;
  SlotLoader slotLoader_;  // slotFields_ into slots_
  std::vector<double> slots_;
  std::vector<double> groupFieldTotals_;
  std::vector<double> reportFieldTotals_;
  std::vector<double> numericConstants_;
  std::vector<std::string> textConstants_;
  std::optional<Selection> selection_;
  std::optional<ReportVariables> variables_;
  std::vector<ColumnDefinition> columns_;
  std::vector<int> columnOf_;  // by column letter: index into columns_, or -1
  ColumnValues columnValues_;
  std::vector<int> textsInRecord_;   // format slots printed from the record's field
  PreparedColumns columnsOfRecord_;  // columns_ into columnValues_
  std::string_view firstLiteral_;
  std::string afterRecordNumber_;  // the spaces after a record number and the first literal
  std::vector<LineItem> lineItems_;
  int groupField_ = 0;
  const FieldView* groupView_ = nullptr;  // the group field, when the data source has it
  size_t groupOffset_ = 0;                // its bytes in a record (none without it)
  size_t groupSize_ = 0;

  int page_ = 0;
  int counter_ = 0;
  bool columnHeadingsPrinted_ = false;
  bool hasGroup_ = false;
  bool followsClosedGroup_ = false;
  std::string previousGroupBytes_;
  uint64_t groupWordMask_ = 0;  // the group field's bytes in a word (see groupWordOf())
  uint64_t previousGroupWord_ = 0;
  std::string previousLabel_;
  std::optional<double> labelNumber_;  // the number labelNumberText_ was written for
  std::string labelNumberText_;
  std::string text_;
  uint64_t linesWritten_ = 0;
  bool keysScripted_ = false;
  int64_t lastLivePoll_ = 0;  // on the platform clock's nowMicros()
  int64_t lastProgress_ = 0;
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

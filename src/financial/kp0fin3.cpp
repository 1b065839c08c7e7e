// KP0FIN3, the financial totals editor: the manager picks a day of the fiscal year, sees
// its 85 totals by their descriptors and corrects them one at a time. The day record is
// written back after every edit, so the file always holds what the list shows. A total
// that takes part in the cash over/short moves field 85 by the difference at once; field
// 85 itself is not edited here.

#include <optional>
#include <string>
#include <vector>

#include "calendar/date_entry.h"
#include "calendar/dates.h"
#include "calendar/financial_file.h"
#include "calendar/postdate.h"
#include "financial/definition_files.h"
#include "financial/editor_screens.h"
#include "financial/financial_programs.h"
#include "frame/browse_list.h"
#include "frame/field_input.h"
#include "frame/numeric_value.h"
#include "frame/output_format.h"
#include "frame/runtime.h"
#include "frame/screen_services.h"
#include "frame/window.h"

namespace kps {
namespace {

// The total list: nine blank lines, one line per field, ten blank lines; shown in a
// window of 20 lines (highlight on the 10th) over rows 4-23, columns 24-58.
constexpr int kLeadingBlankLines = 9;
constexpr int kTrailingBlankLines = 10;
constexpr int kListTop = 4;
constexpr int kListLeft = 24;
constexpr int kListHeight = 20;
constexpr int kListWidth = 35;

constexpr std::string_view kValueTemplate = "######.##";
constexpr int kEntryWidth = 9;
constexpr int kPromptRow = 15;
constexpr int kPromptColumn = 21;

constexpr size_t kNoticeBlankWidth = 40;
constexpr std::string_view kInitializingDefinitions = "Initializing field definition headers...";

// This editor's own definition defaults: only six fields named, and the ten bytes after
// the account left as spaces, so that the transfer percentage reads as a value below
// 0.001 (which stands for 100).
std::string_view totalsEditorDescriptor(int field) {
  switch (field) {
    case 1:
      return "NET SALES";
    case 2:
      return "DEPOSIT";
    case 11:
      return "TAX";
    case 12:
      return "FOOD COST";
    case 13:
      return "WASTE DOLLARS";
    case kCashOverShortField:
      return "CASH OVER/SHORT";
    default:
      return "undefined";
  }
}

std::string totalsEditorDefinitions() {
  std::string bytes;
  for (int field = 1; field <= kDefinedFieldCount; ++field) {
    FieldDefinition definition(Record(std::string(FieldDefinition::kLength, ' ')));
    definition.setDescriptor(totalsEditorDescriptor(field));
    definition.setReconcileFlag("N");
    definition.setBalanceSide(" ");
    definition.setGlAccount("0000000000");
    bytes += definition.record().bytes();
  }
  return bytes;
}

const BrowseStyle kTotalsBrowseStyle{
    .pasteLabel = "-paste ",
    .searchEntry = BrowseSearchEntry::kFieldBox,
    .foldCase = false,
};

class TotalsEditor {
 public:
  explicit TotalsEditor(Runtime& runtime)
      : runtime_(runtime), context_(runtime.context()), screen_(runtime.screen()) {}

  void run() {
    startScreen(runtime_, "Edit financial totals - Store " + context_.StoreNumber);
    postDate(runtime_, context_.StoreNumber, dates_);
    openDefinitions();
    financial_.emplace(openFinancialFileWithNotice(runtime_, kEditorBlankRecords));
    for (;;) {
      selectDate();
      editTotals();
    }
  }

 private:
  void openDefinitions() {
    const std::string name = runtime_.storeFile(kFieldDefinitionFile);
    definitions_.emplace(openWithCreationNotice(
        runtime_, name, FieldDefinition::kLength, kInitializingDefinitions, kNoticeBlankWidth, [&] {
          return openWithDefaults(runtime_.disk(), name, FieldDefinition::kLength,
                                  totalsEditorDefinitions);
        }));
  }

  // --- Date selection ----------------------------------------------------------------

  void selectDate() {
    for (;;) {
      DateEntryRequest request;
      request.row = 5;
      request.column = 1;
      request.prompt = "Enter date to edit";
      request.defaultDate = serialToScreenDate(dates_.CurrentDay).screenDate();
      request.variant = DateEntryVariant::kTotals;
      DateEntryResult entered = dateEntry(runtime_, request);
      if (entered.exitKey()) leaveToMainMenu(runtime_);
      if (!entered.back() && takeDay(entered.date())) return;
      runtime_.speaker().beep();
    }
  }

  // A day outside the fiscal year, or past the end of the file (which would be written
  // as a new record beyond it), is refused.
  bool takeDay(const DateParts& date) {
    const long long k = static_cast<long long>(daySerial(date)) - dates_.YearStart + 1;
    if (k < 1 || k > kFiscalYearDays || static_cast<uint64_t>(k) > financial_->recordCount())
      return false;
    dayNumber_ = static_cast<uint64_t>(k);
    day_.emplace(financial_->read(dayNumber_));
    buildList();
    first_ = 1;
    return true;
  }

  // --- The total list ----------------------------------------------------------------

  int fieldCount() {
    return static_cast<int>(std::min<uint64_t>(definitions_->recordCount(), kFinancialTotalCount));
  }

  void buildList() {
    lines_.assign(kLeadingBlankLines, std::string());
    for (int field = 1; field <= fieldCount(); ++field) lines_.push_back(fieldLine(field));
    lines_.insert(lines_.end(), kTrailingBlankLines, std::string());
  }

  std::string fieldLine(int field) {
    FieldDefinition definition = readFieldDefinition(*definitions_, static_cast<uint64_t>(field));
    return zeroPad(field, 3) + " " + definition.descriptor() + " " + amountText(day_->total(field));
  }

  void refreshLine(int field) {
    if (field <= fieldCount())
      lines_[static_cast<size_t>(kLeadingBlankLines + field - 1)] = fieldLine(field);
  }

  void editTotals() {
    bool opened = false;
    for (;;) {
      BrowseResult browsed = browseList(runtime_, BrowseRequest{
                                                      .lines = &lines_,
                                                      .top = kListTop,
                                                      .left = kListLeft,
                                                      .height = kListHeight,
                                                      .width = kListWidth,
                                                      .start = first_,
                                                      .opened = opened,
                                                      .style = kTotalsBrowseStyle,
                                                  });
      if (!browsed.opened) return;  // left without a choice: the window is closed
      first_ = browsed.first;
      opened = true;
      // Field 85 (or a line without a field) shows the list again at once.
      const int field = static_cast<int>(leadingNumber(browsed.chosen.substr(0, 3)));
      if (field < 1 || field > fieldCount() || field == kCashOverShortField) continue;
      editField(field);
    }
  }

  // --- Editing one total ---------------------------------------------------------------

  void editField(int field) {
    FieldDefinition definition = readFieldDefinition(*definitions_, static_cast<uint64_t>(field));
    openWindow(runtime_, 14, 18, 16, 62);
    const std::string prompt = definition.descriptor();
    showValue(prompt, day_->total(field));
    for (;;) {
      FieldResult entry =
          readField(runtime_, FieldRequest{.prompt = prompt,
                                           .position = fieldPosition(kPromptRow, kPromptColumn),
                                           .length = kEntryWidth});
      if (!entry.back && !entry.exitKey && !entry.answer.empty())
        storeEntry(field, definition, leadingNumber(entry.answer));
      showValue(prompt, day_->total(field));
      if (!entry.back) break;
    }
    closeWindow(runtime_);
    financial_->write(dayNumber_, *day_);
    refreshLine(field);
  }

  void showValue(const std::string& prompt, double value) {
    screen_.locate(kPromptRow, kPromptColumn);
    screen_.print(prompt + formatUsing(kValueTemplate, {value}));
  }

  // The value is compared as the field holds it (a single for fields 11-85), so that the
  // same amount typed again never moves the over/short.
  void storeEntry(int field, const FieldDefinition& definition, double typed) {
    const double old = day_->total(field);
    day_->setTotal(field, typed);
    const double stored = day_->total(field);
    if (!definition.reconciles() || stored == old) return;
    const double side = definition.balanceSide() == "C" ? -1.0 : 1.0;
    const double overShort = day_->total(kCashOverShortField) + side * (old - stored);
    day_->setTotal(kCashOverShortField, overShort);
    refreshLine(kCashOverShortField);
  }

  Runtime& runtime_;
  SharedContext& context_;
  Screen& screen_;
  PostDate dates_;
  std::optional<RecordFile> definitions_;
  std::optional<FinancialFile> financial_;
  uint64_t dayNumber_ = 0;
  std::optional<DayRecord> day_;
  std::vector<std::string> lines_;
  int first_ = 1;
};

}  // namespace

void runKp0fin3(Runtime& runtime) {
  runtime.beginProgram("KP0FIN3", "6.0:001");
  TotalsEditor(runtime).run();
}

}  // namespace kps

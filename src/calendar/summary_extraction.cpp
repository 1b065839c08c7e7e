/*
 * Adds up a store's daily totals over its current day, week to date or period to date, working
 * from the day records of its financial file. SummaryExtractor::readStore() must run before
 * summarize(): it loads the records and resolves them into a calendar, both kept as members and
 * replaced for the next store. summarize() turns that calendar into a span of serial days, uses
 * each day's distance from the first day as its record index, and adds the totals. A store without
 * a usable calendar gets a title ending in "Invalid" instead of an error.
 */
#include "calendar/summary_extraction.h"

#include <algorithm>
#include <cctype>

#include "calendar/dates.h"
#include "frame/numeric_value.h"
#include "frame/record_file.h"
#include "frame/setup_files.h"

namespace kps {
namespace {

constexpr size_t kStoreNameWidth = 20;
constexpr size_t kPollItemMaxLength = 128;

// Callers check that the date is set first; an unset date has no meaningful serial.
int serialOf(const DayRecord& day) {
  return daySerial(day.date());
}

// A store number is part of a file name: letters and digits only.
bool isPlainStoreNumber(std::string_view number) {
  // An empty number fails too. The cast matters because isalnum is undefined for negative char
  // values.
  return !number.empty() && std::all_of(number.begin(), number.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
  });
}

// The week start: the date of the first record of the current week, or, when a later week
// follows it, that week's first date less 7 (the current week may be the year's first,
// partial one).
std::optional<int> findWeekStart(const std::vector<DayRecord>& days, int currentWeek) {
  for (size_t i = 0; i < days.size(); ++i) {
    if (days[i].week() != currentWeek) continue;
    if (!days[i].date().isSet()) return std::nullopt;
    int start = serialOf(days[i]);
    // A year starting at serial 1000 with a three-day first week has week 2 at 1003, so week 1
    // starts at 996. That lies before the first day; summarySpan() raises it to 1000 while still
    // ending the week at 996 + 6 = 1002.
    for (size_t j = i + 1; j < days.size(); ++j) {
      const int week = days[j].week();
      // Week 0 belongs to no week of the year, so it must not be taken for a later week; the start
      // stays the week's own first date.
      if (week == 0) break;
      if (week != currentWeek) {
        if (days[j].date().isSet()) start = serialOf(days[j]) - 7;
        break;
      }
    }
    return start;
  }
  return std::nullopt;
}

}  // namespace

std::vector<SummaryStore> readSummaryStores(Disk& disk, const std::string& storeControlName) {
  std::vector<SummaryStore> stores;
  if (!disk.exists(storeControlName)) return stores;
  RecordFile file =
      RecordFile::openExisting(disk, storeControlName, setup::kStoreControlRecordLength);
  const uint64_t count = file.recordCount();
  stores.reserve(count);
  for (uint64_t r = 1; r <= count; ++r) {
    const Record record = file.read(r);
    stores.push_back({fieldText(record, setup::kStoreControlNumber),
                      record.text(setup::kStoreControlName.offset, kStoreNameWidth)});
  }
  return stores;
}

std::optional<int> readSummaryPollDate(Disk& disk, const std::string& pollDateName) {
  if (!disk.exists(pollDateName)) return std::nullopt;
  std::string item(kPollItemMaxLength, '\0');
  // Cut to the bytes actually read, so that the zero filler of a short file does not count towards
  // the length.
  item.resize(disk.open(pollDateName, OpenMode::kReadOnly)->readAt(0, item.data(), item.size()));
  item = item.substr(0, item.find_first_of(",\r\n"));
  if (item.size() < 6) return std::nullopt;
  // The first six characters are month, day and two-digit year: "013126" gives month 1, day 31 and
  // year 26 before widening. Anything after them is ignored.
  const DateParts date{static_cast<int>(leadingNumber(item.substr(0, 2))),
                       static_cast<int>(leadingNumber(item.substr(2, 2))),
                       yearOfTwoDigits(static_cast<int>(leadingNumber(item.substr(4, 2))))};
  if (date.month == 0 || date.day == 0) return std::nullopt;
  return daySerial(date);
}

std::optional<StoreCalendar> resolveStoreCalendar(const std::vector<DayRecord>& days) {
  if (days.empty() || !days.front().date().isSet()) return std::nullopt;
  StoreCalendar calendar;
  calendar.firstDay = serialOf(days.front());

  // The current date: the last record marked current, else record 1.
  size_t current = 0;
  // Searched from the end so that the last mark wins if several records carry one.
  for (size_t i = days.size(); i-- > 0;)
    if (days[i].currentMark() == kCurrentMark) {
      current = i;
      break;
    }
  if (!days[current].date().isSet()) return std::nullopt;
  calendar.currentDay = serialOf(days[current]);
  const int currentPeriod = days[current].period();
  const long long weekRecord = static_cast<long long>(calendar.currentDay) - calendar.firstDay;
  // The week is read from the record at the current date's distance from the first day, the period
  // from the marked record itself. When that distance falls outside the records, week and period
  // stay unset: only the current-day summary can still be made.
  if (weekRecord < 0 || weekRecord >= static_cast<long long>(days.size())) return calendar;
  const int currentWeek = days[static_cast<size_t>(weekRecord)].week();

  calendar.weekStart = findWeekStart(days, currentWeek);
  // Only the first unbroken run of the period's records counts. If its first date is unset, both
  // period bounds stay empty and summarySpan() gives no span.
  for (size_t i = 0; i < days.size(); ++i) {
    if (days[i].period() != currentPeriod) continue;
    if (!days[i].date().isSet()) break;
    calendar.periodStart = serialOf(days[i]);
    size_t end = i;
    while (end + 1 < days.size() && days[end + 1].period() == currentPeriod) ++end;
    // A period running to the end of the records ends on the last of them, or, when that
    // day is not set (a short file), on the current date.
    calendar.periodEnd = days[end].date().isSet() ? serialOf(days[end]) : calendar.currentDay;
    break;
  }
  return calendar;
}

std::optional<DaySpan> summarySpan(const StoreCalendar& calendar, SummaryKind kind) {
  DaySpan span;
  switch (kind) {
    case SummaryKind::kCurrentDay:
      span = {calendar.currentDay, calendar.currentDay};
      break;
    case SummaryKind::kWeekToDate:
      if (!calendar.weekStart) return std::nullopt;
      span = {std::max(*calendar.weekStart, calendar.firstDay), *calendar.weekStart + 6};
      break;
    case SummaryKind::kPeriodToDate:
      if (!calendar.periodStart || !calendar.periodEnd) return std::nullopt;
      span = {*calendar.periodStart, *calendar.periodEnd};
      break;
  }
  // To date means no later than the current day: a week of 1000 to 1006 with current day 1003 is
  // summed over 1000 to 1003.
  span.last = std::min(span.last, calendar.currentDay);
  return span;
}

std::string_view summaryKindName(SummaryKind kind) {
  switch (kind) {
    case SummaryKind::kCurrentDay:
      return "current day";
    case SummaryKind::kWeekToDate:
      return "week to date";
    case SummaryKind::kPeriodToDate:
      break;
  }
  return "period to date";
}

Record StoreSummary::record() const {
  Record record(kSummaryRecordLength);
  // Totals are numbered from 1, in the layout as in sums; element 0 is not written.
  setFieldText(record, kSummaryTitle, title);
  for (int n = 1; n <= kFinancialTotalCount; ++n)
    record.setDouble(fieldSpan(kSummaryLayout, n).offset, sums[static_cast<size_t>(n)]);
  return record;
}

SummaryExtractor::SummaryExtractor(Disk& disk, std::string dataPath, SummaryKind kind,
                                   std::optional<int> pollDay)
    : disk_(disk), dataPath_(std::move(dataPath)), kind_(kind), pollDay_(pollDay) {
  days_.reserve(kFiscalYearDays);
}

void SummaryExtractor::readStore(const SummaryStore& store) {
  store_ = store;
  // Cleared first, so that a store that cannot be read does not keep the calendar of the one
  // before.
  calendar_.reset();
  if (readDays()) calendar_ = resolveStoreCalendar(days_);
}

// Records 1-450 of the store's financial file; false when it has no record (a missing
// file is not created: the extraction only reads).
bool SummaryExtractor::readDays() {
  days_.clear();
  if (!isPlainStoreNumber(store_.number)) return false;
  const std::string name = dataPath_ + std::string(kFinancialFileBase) + "." + store_.number;
  if (!disk_.exists(name)) return false;
  RecordFile file = RecordFile::openExisting(disk_, name, kDayRecordLength);
  const uint64_t count = std::min<uint64_t>(file.recordCount(), kFiscalYearDays);
  // Tested before the padding below, which would otherwise make an empty file look like a full set
  // of blank days.
  if (count == 0) return false;
  for (uint64_t k = 1; k <= count; ++k) days_.emplace_back(file.read(k));
  recordReads_ += file.recordReads();
  // Records past the end read as zero bytes.
  while (days_.size() < static_cast<size_t>(kFiscalYearDays))
    days_.emplace_back(Record(kDayRecordLength));
  return true;
}

std::string SummaryExtractor::titleWith(std::string_view last) const {
  return store_.number + " " + store_.name + " " + std::string(last);
}

StoreSummary SummaryExtractor::summarize() const {
  StoreSummary summary;
  if (!calendar_) {
    summary.title = titleWith("Invalid");
    return summary;
  }
  const DateTexts current = serialToScreenDate(calendar_->currentDay);
  summary.title = titleWith(current.month + "-" + current.day + "-" + current.year.substr(2));
  const std::optional<DaySpan> span = summarySpan(*calendar_, kind_);
  if (!span) {
    summary.title = titleWith("Invalid");
    return summary;
  }
  // Under autopoll orientation the current day counts only if it is the polled day. A missing poll
  // date equals no day, so it also gives "Not Current" and zero sums.
  const bool autopollDay = kind_ == SummaryKind::kCurrentDay &&
                           days_.front().postingOrientation() == kOrientationAutopoll;
  const int lastRecordDay = calendar_->firstDay + kFiscalYearDays - 1;
  if (span->first < calendar_->firstDay || span->last > lastRecordDay)
    summary.title = titleWith("Invalid");  // days outside the 450 records add nothing
  // Both ends are held within the 450 record days, which keeps the index into days_ valid: first
  // day 1000 allows 1000 to 1449, indexes 0 to 449.
  for (int s = std::max(span->first, calendar_->firstDay); s <= std::min(span->last, lastRecordDay);
       ++s) {
    if (autopollDay && pollDay_ != s) {
      summary.sums.fill(0);
      summary.title = store_.number + " Not Current";
      continue;
    }
    const DayRecord& day = days_[static_cast<size_t>(s - calendar_->firstDay)];
    for (int n = 1; n <= kFinancialTotalCount; ++n)
      summary.sums[static_cast<size_t>(n)] += day.total(n);
  }
  return summary;
}

}  // namespace kps

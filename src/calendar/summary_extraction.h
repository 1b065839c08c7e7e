#pragma once
// The work of the summary extraction, store by store: the store's calendar resolved from
// its own financial file (current date, week start, period start and end), the span of
// the requested kind cut to what the calendar allows, and the sums of the 85 totals over
// the span with the store's summary title.
//
// A store's financial file is read once: records 1-450 in order, the span's totals taken
// from the records already read.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calendar/financial_file.h"
#include "calendar/summary_file.h"
#include "frame/record.h"
#include "platform/disk.h"

namespace kps {

// One store of the store control file: its number (3 characters) and the first 20
// characters of its name, as stored.
struct SummaryStore {
  std::string number;
  std::string name;
};

// The store control file's stores in record order (the whole part of its length over 256);
// no stores when the file does not exist.
std::vector<SummaryStore> readSummaryStores(Disk& disk, const std::string& storeControlName);

// The poll date of the poll date file as a serial day: the file's first item (up to the
// first comma or line end), characters 1-2 month, 3-4 day, 5-6 the year (two digits, read
// in the window of yearOfTwoDigits, as the decode queue reads the poll date).
// Nothing when the file is missing, empty or holds no date.
std::optional<int> readSummaryPollDate(Disk& disk, const std::string& pollDateName);

// A store's calendar as the extraction resolves it from day records 1-450 (serial days).
struct StoreCalendar {
  int firstDay = 0;
  int currentDay = 0;
  std::optional<int> weekStart;
  std::optional<int> periodStart;
  std::optional<int> periodEnd;
};
// Nothing when the records give no first day or no current date.
std::optional<StoreCalendar> resolveStoreCalendar(const std::vector<DayRecord>& days);

// The first and last day of the kind's span: the current date alone; the week start to
// the week start + 6, never before the year's first day; the period start to the period
// end. The end is never after the current date. Nothing when the calendar has no such
// start.
struct DaySpan {
  int first = 0;
  int last = 0;
};
std::optional<DaySpan> summarySpan(const StoreCalendar& calendar, SummaryKind kind);

// The kind's name in the progress messages: "current day", "week to date", "period to date".
std::string_view summaryKindName(SummaryKind kind);

// One summary record: the title and sums 1-85 (index 0 unused).
struct StoreSummary {
  std::string title;
  std::array<double, kFinancialTotalCount + 1> sums{};
  Record record() const;  // the 720-byte record
};

class SummaryExtractor {
 public:
  // `pollDay`: the last poll (for the current-day summaries of autopoll stores).
  SummaryExtractor(Disk& disk, std::string dataPath, SummaryKind kind, std::optional<int> pollDay);

  // Reads the store's financial file and resolves its calendar ("Reading date
  // information"); then summarize() gives its record ("Extracting").
  void readStore(const SummaryStore& store);
  StoreSummary summarize() const;

  // Day records read from the financial files so far.
  uint64_t recordReads() const { return recordReads_; }

 private:
  bool readDays();
  std::string titleWith(std::string_view last) const;

  Disk& disk_;
  std::string dataPath_;
  SummaryKind kind_;
  std::optional<int> pollDay_;
  SummaryStore store_;
  std::vector<DayRecord> days_;  // records 1-450 of the store being extracted
  std::optional<StoreCalendar> calendar_;
  uint64_t recordReads_ = 0;
};

}  // namespace kps

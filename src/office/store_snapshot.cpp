/*
 * Reads a store's directory into one StoreSnapshot and supplies the text forms and the hash used
 * for sending it. The control files come first, because the data path and store number found there
 * name the files read later. The day records then give the calendar, whose current day bounds the
 * days, dates the summary and places each report on a night. Missing control data, day records or
 * calendar stop the read with StoreDataError, while missing definitions or a missing summary span
 * just leave their part empty.
 */
#include "office/store_snapshot.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "calendar/dates.h"
#include "calendar/summary_extraction.h"
#include "financial/definition_files.h"
#include "frame/record.h"
#include "frame/record_file.h"
#include "frame/setup_files.h"
#include "platform/cp437.h"
#include "platform/host_file.h"
#include "reports/disk_reports.h"

namespace kps {
namespace {

constexpr size_t kMaxFinancialFileBytes = 4 * 1024 * 1024;
constexpr size_t kMaxReportBytes = 16 * 1024 * 1024;
constexpr const char* kWeekdayFolders[] = {"FRI", "SAT", "SUN", "MON", "TUE", "WED", "THU"};

// A missing file gives nullopt, and the caller decides whether that matters. A file that exists
// but cannot be read throws, so it is not mistaken for an absent one.
std::optional<std::string> readStoreFile(Disk& disk, const std::string& dosName, size_t maxBytes) {
  if (!disk.exists(dosName)) return std::nullopt;
  std::string whyNot;
  auto bytes = readWholeHostFile(disk.hostPath(dosName), maxBytes, &whyNot);
  if (!bytes) throw StoreDataError("cannot read " + dosName + ": " + whyNot);
  return bytes;
}

// A record too short to hold the whole field gives an empty string, not a partial value.
std::string fieldOf(const std::string& record, FieldSpan span) {
  return record.size() >= span.offset + span.width ? record.substr(span.offset, span.width)
                                                   : std::string();
}

void readStoreControl(Disk& disk, StoreSnapshot& snapshot) {
  auto drives = readStoreFile(disk, std::string(setup::kDriveSpecFile), 64 * 1024);
  if (!drives) throw StoreDataError("no store here (no KPD000)");
  // The data path must be known before the next step, as the store control file is looked up in
  // it.
  snapshot.dataPath = trimSpaces(drives->substr(0, setup::kDriveSpecFieldWidth));
  const std::string controlName = snapshot.dataPath + std::string(setup::kStoreControlFile);
  auto control = readStoreFile(disk, controlName, 1024 * 1024);
  if (!control || control->size() < setup::kStoreControlRecordLength)
    throw StoreDataError("no store in " + controlName);
  snapshot.storeNumber = trimSpaces(fieldOf(*control, setup::kStoreControlNumber));
  snapshot.name = trimRight(cp437::toUtf8(fieldOf(*control, setup::kStoreControlName)));
  int number = 0;
  const char* first = snapshot.storeNumber.data();
  const char* last = first + snapshot.storeNumber.size();
  // The whole text must be digits of a number from 1 up: "001" gives 1, while "12A" stops before
  // the end and "000" is below 1, so both throw. The text form is kept as well, because file names
  // use it with its zeros.
  auto [end, error] = std::from_chars(first, last, number);
  if (error != std::errc() || end != last || number < 1)
    throw StoreDataError("the store number '" + snapshot.storeNumber + "' is no number");
  snapshot.store = number;
}

std::vector<DayRecord> readDayRecords(Disk& disk, const std::string& finName) {
  auto bytes = readStoreFile(disk, finName, kMaxFinancialFileBytes);
  if (!bytes) throw StoreDataError("no financial file " + finName);
  std::vector<DayRecord> days;
  // Whole records only: the division drops a partial one at the end, and anything past the length
  // of a fiscal year is ignored.
  const size_t count = std::min<size_t>(bytes->size() / kDayRecordLength, kFiscalYearDays);
  days.reserve(count);
  for (size_t k = 0; k < count; ++k)
    days.emplace_back(Record(bytes->substr(k * kDayRecordLength, kDayRecordLength)));
  return days;
}

void readDays(const std::vector<DayRecord>& records, StoreSnapshot& snapshot) {
  int periodStart = 0;
  int lastPeriod = -1;
  const int fiscalYear = serialYear(snapshot.yearStart);
  for (const DayRecord& record : records) {
    if (record.period() < 1 || !record.date().isSet()) break;  // beyond the defined periods
    const int date = daySerial(record.date());
    // The first record of a new period marks its start, which relies on the records being in date
    // order. If a period starts at serial 1000, the record for 1004 is day 1004 - 1000 + 1 = 5 of
    // it.
    if (record.period() != lastPeriod) periodStart = date;
    lastPeriod = record.period();
    if (date > snapshot.currentDay) break;
    SentDay day;
    day.date = date;
    day.fiscalYear = fiscalYear;
    day.yearStart = snapshot.yearStart;
    day.period = record.period();
    day.dayOfPeriod = date - periodStart + 1;
    day.week = record.week();
    day.dayName = trimRight(record.dayName());
    for (int n = 1; n <= kFinancialTotalCount; ++n)
      day.totals[static_cast<size_t>(n - 1)] = record.total(n);
    snapshot.days.push_back(std::move(day));
  }
}

void readDefinitions(Disk& disk, StoreSnapshot& snapshot) {
  const std::string name =
      snapshot.dataPath + std::string(kFieldDefinitionFile) + "." + snapshot.storeNumber;
  auto bytes = readStoreFile(disk, name, 1024 * 1024);
  if (!bytes) return;
  const size_t length = FieldDefinition::kLength;
  // Field n lies at (n - 1) * length, so field 3 starts after two whole definitions. A short file
  // ends the loop at its last complete definition, and later fields are simply absent.
  for (size_t n = 1; n <= kDefinedFieldCount && n * length <= bytes->size(); ++n) {
    FieldDefinition definition(Record(bytes->substr((n - 1) * length, length)));
    snapshot.definitions.push_back(
        {static_cast<int>(n), trimRight(cp437::toUtf8(definition.descriptor())),
         definition.reconciles(), trimRight(definition.balanceSide()),
         trimRight(definition.glAccount()), definition.transferPercent()});
  }
}

void readSummary(Disk& disk, const StoreCalendar& calendar, StoreSnapshot& snapshot) {
  // Without a period to date span the snapshot keeps no summary, which differs from a summary of
  // zeros.
  auto span = summarySpan(calendar, SummaryKind::kPeriodToDate);
  if (!span) return;
  SummaryExtractor extractor(disk, snapshot.dataPath, SummaryKind::kPeriodToDate, std::nullopt);
  SummaryStore store{snapshot.storeNumber, snapshot.name.substr(0, 20)};
  extractor.readStore(store);
  StoreSummary sums = extractor.summarize();
  SentSummary summary;
  summary.date = snapshot.currentDay;
  summary.firstDay = span->first;
  summary.lastDay = span->last;
  summary.title = trimRight(cp437::toUtf8(sums.title));
  // The extractor's sums are indexed by total number, the snapshot's from zero, so total 1 moves
  // from slot 1 to slot 0.
  for (int n = 1; n <= kFinancialTotalCount; ++n)
    summary.sums[static_cast<size_t>(n - 1)] = sums.sums[static_cast<size_t>(n)];
  snapshot.summary = std::move(summary);
}

// A report as text: up to the end-of-file character, NUL bytes as spaces, in UTF-8 with
// its line ends and form feeds as such.
std::string reportText(std::string bytes) {
  // The cut comes before the conversion, so whatever follows the end-of-file character stays out
  // of the text and its hash.
  const size_t end = bytes.find(kEndOfFileCharacter);
  if (end != std::string::npos) bytes.resize(end);
  for (char& c : bytes)
    if (c == '\0') c = ' ';
  return cp437::textToUtf8(bytes);
}

// The latest day on or before `currentDay` that falls on the folder's weekday.
int nightOfFolder(int currentDay, std::string_view folder) {
  // Seven days back cover each weekday once. With the current day a Wednesday, "MON" gives the day
  // two earlier and "THU" the day six earlier. The fallback is reached only for a name that
  // matches none of them.
  for (int day = currentDay; day > currentDay - 7; --day)
    if (dayName(day) == folder) return day;
  return currentDay;
}

void readReports(Disk& disk, StoreSnapshot& snapshot) {
  for (const std::string& entry : diskReportList(disk, snapshot.dataPath)) {
    if (entry.size() <= snapshot.dataPath.size()) continue;  // the list's empty entries
    const std::string inData = entry.substr(snapshot.dataPath.size());
    const size_t slash = inData.find('\\');
    if (slash == std::string::npos) continue;  // the night writes to the weekday folders
    const std::string folder = upperCase(inData.substr(0, slash));
    bool weekday = false;
    for (const char* name : kWeekdayFolders) weekday = weekday || folder == name;
    if (!weekday) continue;
    auto bytes = readStoreFile(disk, entry, kMaxReportBytes);
    if (!bytes) continue;
    // "MON\DAILYITM.R01" is split at its first backslash into the folder "MON" and the name
    // "DAILYITM.R01".
    snapshot.reports.push_back({nightOfFolder(snapshot.currentDay, folder), folder,
                                inData.substr(slash + 1), reportText(std::move(*bytes))});
  }
}

}  // namespace

StoreSnapshot readStoreSnapshot(Disk& disk) {
  StoreSnapshot snapshot;
  readStoreControl(disk, snapshot);
  const std::string finName =
      snapshot.dataPath + std::string(kFinancialFileBase) + "." + snapshot.storeNumber;
  const std::vector<DayRecord> records = readDayRecords(disk, finName);
  auto calendar = resolveStoreCalendar(records);
  if (!calendar) throw StoreDataError("the store's fiscal calendar is not defined");
  snapshot.yearStart = calendar->firstDay;
  snapshot.currentDay = calendar->currentDay;
  snapshot.periodStart = calendar->periodStart;
  // Records are indexed by days since the year's first day. An index past the records gives period
  // 0, and so does a negative difference, which turns into a huge unsigned value.
  const auto current = static_cast<size_t>(calendar->currentDay - calendar->firstDay);
  snapshot.period = current < records.size() ? records[current].period() : 0;
  readDays(records, snapshot);
  readDefinitions(disk, snapshot);
  std::string noDefinitions;
  snapshot.journalDefinitions = dataout::readDefinitions(
      disk, snapshot.dataPath + std::string(kFieldDefinitionFile) + "." + snapshot.storeNumber,
      noDefinitions);
  readSummary(disk, *calendar, snapshot);
  readReports(disk, snapshot);
  return snapshot;
}

std::string isoDate(int serial) {
  const DateParts date = serialToDate(serial);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

std::string exactNumber(double value) {
  char text[32];
  // to_chars ignores the locale, so the decimal sign is a point everywhere: 0.1 gives "0.1".
  auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : "0";
}

uint64_t textHash(std::string_view text) {
  uint64_t hash = 14695981039346656037ull;
  // The bytes must be unsigned: a signed char above 127 would extend its sign into the upper bits
  // and give another hash. Any change to this loop makes hashes kept from earlier pushes stop
  // matching.
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace kps

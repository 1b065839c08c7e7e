#pragma once
// What a store holds for head office, read from its directory: its number and name, the
// day records of its fiscal year up to the current date, its field definitions, the period
// to date summary and the reports of its weekday folders. Each item carries a hash of what
// would be sent, so that a push sends only what changed since the last one.

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "calendar/financial_file.h"
#include "dataout/sales_journal.h"
#include "platform/disk.h"

namespace kps {

// The store's data cannot be read; the message says why.
class StoreDataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Totals = std::array<double, kFinancialTotalCount>;  // totals 1-85 at 0-84

struct SentDay {
  int date = 0;  // serial day numbers
  int fiscalYear = 0;
  int yearStart = 0;
  int period = 0;
  int dayOfPeriod = 0;
  int week = 0;
  std::string dayName;
  Totals totals{};
};

struct SentDefinition {
  int field = 0;
  std::string descriptor;
  bool reconcile = false;
  std::string balanceSide;
  std::string glAccount;
  double transferPercent = 0;
};

struct SentSummary {
  int date = 0;  // the store's current date
  int firstDay = 0;
  int lastDay = 0;
  std::string title;
  Totals sums{};
};

struct SentReport {
  int date = 0;        // the night that wrote it: the latest day of its folder's weekday
  std::string folder;  // "MON"
  std::string name;    // "DAILYITM.R01"
  std::string text;    // UTF-8
};

struct StoreSnapshot {
  int store = 0;            // numeric value of the store number
  std::string storeNumber;  // as the store control file holds it, "001"
  std::string name;
  std::string dataPath;
  int yearStart = 0;
  int currentDay = 0;
  int period = 0;
  std::optional<int> periodStart;
  std::vector<SentDay> days;  // on or before the current date
  std::vector<SentDefinition> definitions;
  // The same definitions as the sales journal reads them (nothing without the file).
  std::optional<dataout::JournalDefinitions> journalDefinitions;
  std::optional<SentSummary> summary;
  std::vector<SentReport> reports;
};

// Reads the store in the directory `disk` calls the current one. Throws StoreDataError
// when it holds no store or no fiscal calendar.
StoreSnapshot readStoreSnapshot(Disk& disk);

// "2026-12-21" for a serial day: the form the database reads.
std::string isoDate(int serial);

// The text a number is sent as: the shortest that reads back as the same double.
std::string exactNumber(double value);

// A 64-bit hash of a text (FNV-1a), for "is this what was sent".
uint64_t textHash(std::string_view text);

}  // namespace kps

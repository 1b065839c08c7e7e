#pragma once
// The day's sales journal: for each posted day one journal entry made from the day record
// of the financial file and the financial field definitions. Every field with a general-
// ledger account (`GlAccount`, not all zeros) and a debit/credit side (`BalanceSide`) whose
// value is not zero becomes one line on its side, a negative value on the other side;
// cash over/short (field 85) is a line of its own like any other. An entry balances when
// its debits and credits agree to the cent. Fields with a value but no account or no side
// are listed with the entry, never dropped without a word.
//
// The functions here are pure: days and definitions in, entries and texts out; reading
// them from a store's files is a step of its own (readJournalDays, readDefinitions).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disk.h"

namespace kps::dataout {

inline constexpr int kJournalFields = 85;

// What the definitions say of one financial field.
struct JournalAccount {
  std::string descriptor;  // trailing spaces cut
  std::string account;     // "" when the field has none (all zeros or blank)
  char side = ' ';         // 'D', 'C', or ' ' when never set
};
using JournalDefinitions = std::array<JournalAccount, kJournalFields + 1>;  // by field number

// One posted day: its date and its 85 totals (index 0 unused).
struct JournalDay {
  int year = 0;
  int month = 0;
  int day = 0;
  std::array<double, kJournalFields + 1> totals{};

  std::string isoDate() const;  // YYYY-MM-DD
};

struct JournalLine {
  int field = 0;
  std::string account;
  std::string description;
  int64_t debitCents = 0;  // one of the two is 0
  int64_t creditCents = 0;
};

// A field left out of the entry: a value but no account, or an account but no side.
struct LeftOutField {
  int field = 0;
  std::string description;
  double value = 0;
  std::string why;  // "no account", "no side"
};

struct JournalEntry {
  JournalDay day;
  std::string store;
  std::string id;  // store + "-" + YYYYMMDD
  std::vector<JournalLine> lines;
  std::vector<LeftOutField> leftOut;

  int64_t debitCents() const;
  int64_t creditCents() const;
  bool balances() const { return debitCents() == creditCents(); }
  // "2026-12-22 does not balance: debits 6,201.79, credits 6,204.04, difference -2.25"
  std::string imbalanceText() const;
};

// A value in whole cents, rounded half away from zero.
int64_t toCents(double value);
// Cents as "1234.56" ("-0.10" for negatives).
std::string centsText(int64_t cents);

// The entry of one day.
JournalEntry journalEntry(const JournalDay& day, const JournalDefinitions& definitions,
                          std::string_view store);
// The entries of many days, in their order.
std::vector<JournalEntry> journalEntries(const std::vector<JournalDay>& days,
                                         const JournalDefinitions& definitions,
                                         std::string_view store);

// The journal as CSV (CR LF rows): date, entry, account, description, debit, credit,
// store; one row per line, the heading row first.
std::string journalCsv(const std::vector<JournalEntry>& entries);
// The journal as IIF: a general journal transaction per entry (TRNS the first line, SPL
// the others, ENDTRNS), debits positive and credits negative, so that each sums to zero.
std::string journalIif(const std::vector<JournalEntry>& entries);

// Reading them from a store.

// The definitions of KPDDFINA; nothing when the file is missing (`whyNot` says so).
std::optional<JournalDefinitions> readDefinitions(Disk& disk, const std::string& dosName,
                                                  std::string& whyNot);

// Which days: from and to as serial day numbers (0 = open), or only the current date.
struct DayRange {
  int fromSerial = 0;
  int toSerial = 0;
  bool currentDateOnly = false;
};

// The posted days of the financial file `dosName` in `range`: days on or before the
// current date with a date and at least one total not zero. Nothing when the file is
// missing; a torn last record is left out.
std::optional<std::vector<JournalDay>> readJournalDays(Disk& disk, const std::string& dosName,
                                                       const DayRange& range, std::string& whyNot);

// The file name the night gives a day's journal: "JOURNAL-001-2026-12-22.csv" (or .iif).
std::string journalFileName(std::string_view store, const JournalDay& day, std::string_view format);

}  // namespace kps::dataout

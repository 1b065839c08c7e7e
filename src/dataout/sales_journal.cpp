/*
 * Turns a store's financial definitions and day records into journal entries, and those into CSV
 * or IIF text. readDefinitions and readJournalDays fetch the two inputs from disk; journalEntry
 * then matches them by field number, which indexes both the definitions and a day's totals.
 * Amounts become whole cents through toCents before they are compared or added, so the balance
 * check is exact. The exports write an entry whether or not it balances, so a caller that cares
 * asks balances() first.
 */
#include "dataout/sales_journal.h"

#include <cmath>
#include <cstdio>

#include "calendar/dates.h"
#include "calendar/financial_file.h"
#include "dataout/field_text.h"
#include "financial/definition_files.h"
#include "frame/record_file.h"

namespace kps::dataout {
namespace {

// Pads to at least two digits and cuts nothing: 7 gives "07", 31 stays "31". Dates and the cents
// after the point rely on the leading zero.
std::string twoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

// "6,201.79": the amounts of a message, grouped as the accountant reads them.
std::string groupedCents(int64_t cents) {
  std::string plain = centsText(cents < 0 ? -cents : cents);
  const size_t point = plain.find('.');
  // The commas go in from the right, so an insert never shifts the place of the next one. For
  // 123456789 cents "1234567.89" has its point at 7: commas go in at 4 and then at 1, giving
  // "1,234,567.89". With three digits or fewer before the point nothing is inserted.
  for (size_t at = point; at > 3; at -= 3) plain.insert(at - 3, ",");
  return (cents < 0 ? "-" : "") + plain;
}

// A number made only of zeros and blanks counts as no account: "0000" fails, "0040" passes on its
// 4.
bool hasAccount(std::string_view account) {
  return account.find_first_not_of("0 ") != std::string_view::npos;
}

std::string csvText(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (char c : text) {
    // A quote inside a quoted field is written twice, or a reader would take it for the field's
    // end.
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// IIF fields are separated by tabs: a tab or line end inside a text becomes a space.
std::string iifText(std::string_view text) {
  std::string plain(text);
  for (char& c : plain)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return plain;
}

}  // namespace

std::string JournalDay::isoDate() const {
  return std::to_string(year) + "-" + twoDigits(month) + "-" + twoDigits(day);
}

int64_t toCents(double value) {
  return static_cast<int64_t>(std::llround(value * 100.0));
}

std::string centsText(int64_t cents) {
  // The sign is taken off first because integer division would lose it on small amounts: -10 / 100
  // is 0. Here -10 gives 0 and 10 with the minus put back, "-0.10".
  const int64_t magnitude = cents < 0 ? -cents : cents;
  return (cents < 0 ? "-" : "") + std::to_string(magnitude / 100) + "." +
         twoDigits(static_cast<int>(magnitude % 100));
}

int64_t JournalEntry::debitCents() const {
  int64_t sum = 0;
  for (const JournalLine& line : lines) sum += line.debitCents;
  return sum;
}

int64_t JournalEntry::creditCents() const {
  int64_t sum = 0;
  for (const JournalLine& line : lines) sum += line.creditCents;
  return sum;
}

// The difference is debits minus credits, so a negative one means that the credits are larger.
std::string JournalEntry::imbalanceText() const {
  return day.isoDate() + " does not balance: debits " + groupedCents(debitCents()) + ", credits " +
         groupedCents(creditCents()) + ", difference " + groupedCents(debitCents() - creditCents());
}

JournalEntry journalEntry(const JournalDay& day, const JournalDefinitions& definitions,
                          std::string_view store) {
  JournalEntry entry;
  entry.day = day;
  entry.store = std::string(store);
  entry.id =
      entry.store + "-" + std::to_string(day.year) + twoDigits(day.month) + twoDigits(day.day);
  for (int field = 1; field <= kJournalFields; ++field) {
    const auto k = static_cast<size_t>(field);
    const int64_t cents = toCents(day.totals[k]);
    // The test is on rounded cents, so a total such as 0.004 makes neither a line nor a left-out
    // field.
    if (cents == 0) continue;
    const JournalAccount& account = definitions[k];
    const std::string description =
        account.descriptor.empty() ? "FIELD " + std::to_string(field) : account.descriptor;
    // The account is tested before the side, so a field that lacks both is listed once, as "no
    // account".
    if (account.account.empty()) {
      entry.leftOut.push_back({field, description, day.totals[k], "no account"});
      continue;
    }
    if (account.side != 'D' && account.side != 'C') {
      entry.leftOut.push_back({field, description, day.totals[k], "no side"});
      continue;
    }
    // Both amounts start at zero and exactly one is then filled. With side 'C' and -12.50, cents
    // is -1250: the side test and the sign test are both false, so they agree and 1250 becomes a
    // debit. With 'C' and 12.50 they differ and 1250 becomes a credit.
    JournalLine line{field, account.account, description, 0, 0};
    // A negative value goes on the other side, as a positive amount.
    const bool debit = (account.side == 'D') == (cents > 0);
    (debit ? line.debitCents : line.creditCents) = cents > 0 ? cents : -cents;
    entry.lines.push_back(std::move(line));
  }
  return entry;
}

std::vector<JournalEntry> journalEntries(const std::vector<JournalDay>& days,
                                         const JournalDefinitions& definitions,
                                         std::string_view store) {
  std::vector<JournalEntry> entries;
  entries.reserve(days.size());
  for (const JournalDay& day : days) entries.push_back(journalEntry(day, definitions, store));
  return entries;
}

std::string journalCsv(const std::vector<JournalEntry>& entries) {
  std::string csv = "date,entry,account,description,debit,credit,store\r\n";
  for (const JournalEntry& entry : entries)
    for (const JournalLine& line : entry.lines)
      csv += entry.day.isoDate() + "," + csvText(entry.id) + "," + csvText(line.account) + "," +
             csvText(line.description) + "," +
             (line.debitCents != 0 ? centsText(line.debitCents) : "") + "," +
             (line.creditCents != 0 ? centsText(line.creditCents) : "") + "," +
             csvText(entry.store) + "\r\n";
  return csv;
}

std::string journalIif(const std::vector<JournalEntry>& entries) {
  std::string iif =
      "!TRNS\tTRNSID\tTRNSTYPE\tDATE\tACCNT\tAMOUNT\tDOCNUM\tMEMO\r\n"
      "!SPL\tSPLID\tTRNSTYPE\tDATE\tACCNT\tAMOUNT\tDOCNUM\tMEMO\r\n"
      "!ENDTRNS\r\n";
  for (const JournalEntry& entry : entries) {
    const std::string date = twoDigits(entry.day.month) + "/" + twoDigits(entry.day.day) + "/" +
                             std::to_string(entry.day.year);
    // Still set after the loop, the flag means that the entry had no lines; ENDTRNS is then left
    // out, as no TRNS opened a transaction.
    bool first = true;
    for (const JournalLine& line : entry.lines) {
      iif += first ? "TRNS" : "SPL";
      // One of the two amounts is zero, so the subtraction only sets the sign: a credit of 12.50
      // is written as -12.50.
      iif += "\t\tGENERAL JOURNAL\t" + date + "\t" + iifText(line.account) + "\t" +
             centsText(line.debitCents - line.creditCents) + "\t" + iifText(entry.id) + "\t" +
             iifText(line.description + " (store " + entry.store + ")") + "\r\n";
      first = false;
    }
    if (!first) iif += "ENDTRNS\r\n";
  }
  return iif;
}

std::optional<JournalDefinitions> readDefinitions(Disk& disk, const std::string& dosName,
                                                  std::string& whyNot) {
  if (!disk.exists(dosName)) {
    whyNot = "no financial definitions " + dosName;
    return std::nullopt;
  }
  RecordFile file = RecordFile::openExisting(disk, dosName, FieldDefinition::kLength);
  JournalDefinitions definitions;
  // Record n describes field n. Records past the last journal field are ignored, which keeps the
  // index inside the array. Fields beyond the end of a short file keep their defaults, so
  // journalEntry lists their values as "no account".
  const uint64_t count = std::min<uint64_t>(file.recordCount(), kJournalFields);
  for (uint64_t n = 1; n <= count; ++n) {
    const FieldDefinition definition = readFieldDefinition(file, n);
    JournalAccount& account = definitions[n];
    account.descriptor = textOf(definition.descriptor());
    const std::string number = textOf(definition.glAccount());
    if (hasAccount(number)) account.account = number;
    const std::string side = definition.balanceSide();
    account.side = side.empty() ? ' ' : side[0];
  }
  return definitions;
}

std::optional<std::vector<JournalDay>> readJournalDays(Disk& disk, const std::string& dosName,
                                                       const DayRange& range, std::string& whyNot) {
  if (!disk.exists(dosName)) {
    whyNot = "no financial file " + dosName;
    return std::nullopt;
  }
  RecordFile file = RecordFile::openExisting(disk, dosName, kDayRecordLength);
  // If several records carry the current mark the last one wins. If none does, current stays 0,
  // which is no record's number, and currentDateOnly gives an empty list.
  uint64_t current = 0;
  for (uint64_t k = 1; k <= file.recordCount(); ++k)
    if (DayRecord(file.read(k)).currentMark() == kCurrentMark) current = k;
  std::vector<JournalDay> days;
  for (uint64_t k = 1; k <= file.recordCount(); ++k) {
    if (range.currentDateOnly && k != current) continue;
    const DayRecord record(file.read(k));
    if (record.status() != kDayReached) continue;
    const DateParts date = record.date();
    if (!date.isSet()) continue;
    const int serial = daySerial(date);
    if ((range.fromSerial != 0 && serial < range.fromSerial) ||
        (range.toSerial != 0 && serial > range.toSerial))
      continue;
    JournalDay day;
    // The date goes to a serial number and back, so the entry carries the very date that the range
    // test compared.
    const DateParts normal = serialToDate(serial);
    day.year = normal.year;
    day.month = normal.month;
    day.day = normal.day;
    bool any = false;
    for (int field = 1; field <= kJournalFields; ++field) {
      day.totals[static_cast<size_t>(field)] = record.total(field);
      // This is the same rounding as in journalEntry, so a day that is kept yields at least one
      // line or left-out field.
      any = any || toCents(record.total(field)) != 0;
    }
    if (any) days.push_back(day);
  }
  return days;
}

std::string journalFileName(std::string_view store, const JournalDay& day,
                            std::string_view format) {
  return "JOURNAL-" + std::string(store) + "-" + day.isoDate() + "." + std::string(format);
}

}  // namespace kps::dataout

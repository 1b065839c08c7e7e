/*
 * Turns the command line into a request, reads the store's posted days and field definitions, and
 * writes the journal entries to files or standard output. Control runs from runJournalCommand
 * through parseRequest to runJournal, which lets entriesOfStore do its reading before any output
 * begins. Balanced entries are written, the others only reported. Trouble with the store's files
 * travels as a JournalRefused exception up to runJournalCommand, which prints it and picks the
 * exit status.
 */
#include "dataout/journal_command.h"

#include <iostream>
#include <optional>
#include <stdexcept>

#include "calendar/dates.h"
#include "calendar/financial_file.h"
#include "dataout/output_file.h"
#include "dataout/sales_journal.h"
#include "dataout/store_files.h"
#include "financial/definition_files.h"
#include "platform/error.h"
#include "platform/host_disk.h"
#include "platform/host_file.h"

namespace kps::dataout {
namespace {

constexpr const char* kUsage =
    "usage: kps-data journal [--from DATE] [--to DATE] [--format csv|iif] [--out PATH]\n"
    "       kps-data journal --night";

constexpr int kExitUnbalanced = 2;

// In the range a serial of 0 stands for a bound not given, so serialOfDate can return 0 for a bad
// date without a clash.
struct JournalRequest {
  DayRange range;
  std::string format = "csv";
  std::string out;  // "" = standard output
  bool night = false;
};

// Carries a whyNot text out of the nested steps; as a std::exception it ends in runJournalCommand
// as one line on standard error and exit status 1.
struct JournalRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// YYYY-MM-DD or MM/DD/YYYY as a serial day number; 0 when it is no date.
int serialOfDate(const std::string& text) {
  DateParts date;
  // The dashes are cut out to get the stored form: 2024-03-05 becomes 20240305. A ten-character
  // text with a slash or dash in third place goes to the screen-date reader instead; any other
  // shape leaves the date as constructed.
  if (text.size() == 10 && text[4] == '-' && text[7] == '-')
    date = readStoredDate(text.substr(0, 4) + text.substr(5, 2) + text.substr(8, 2));
  else if (text.size() == 10 && (text[2] == '/' || text[2] == '-'))
    date = readScreenDate(text);
  // Turned away here so that daySerial is not asked about a 13th month or a 32nd day.
  if (!date.isSet() || date.month > 12 || date.day > 31) return 0;
  return daySerial(date);
}

// Fills the request from the words and returns the complaint, or nothing when they are accepted. A
// word given twice keeps its last value.
std::optional<std::string> parseRequest(const std::vector<std::string>& args,
                                        JournalRequest& request) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--night") {
      request.night = true;
      continue;
    }
    if (arg != "--from" && arg != "--to" && arg != "--format" && arg != "--out")
      return "unknown word " + printable(arg);
    if (i + 1 >= args.size()) return arg + " needs a value";
    const std::string& value = args[++i];
    if (arg == "--format") {
      if (value != "csv" && value != "iif") return "--format is csv or iif";
      request.format = value;
    } else if (arg == "--out") {
      request.out = value;
    } else {
      const int serial = serialOfDate(value);
      if (serial == 0) return arg + " takes YYYY-MM-DD or MM/DD/YYYY, not " + printable(value);
      (arg == "--from" ? request.range.fromSerial : request.range.toSerial) = serial;
    }
  }
  // Checked after the loop so that the order of the words does not matter: "--out x --night" is
  // refused just like "--night --out x".
  if (request.night &&
      (request.range.fromSerial != 0 || request.range.toSerial != 0 || !request.out.empty()))
    return "--night takes no other word";
  request.range.currentDateOnly = request.night;
  return std::nullopt;
}

// The store number is found first because the names of both the definition file and the financial
// file are built from it.
std::vector<JournalEntry> entriesOfStore(const JournalRequest& request, const DataStore& store,
                                         std::string& storeNumber) {
  std::string whyNot;
  const auto number = storeNumberOf(store, whyNot);
  if (!number) throw JournalRefused(whyNot);
  storeNumber = *number;
  Disk& disk = *store.disk;
  const auto definitions =
      readDefinitions(disk, perStoreFile(store, kFieldDefinitionFile, storeNumber), whyNot);
  if (!definitions) throw JournalRefused(whyNot);
  const auto days = readJournalDays(disk, perStoreFile(store, kFinancialFileBase, storeNumber),
                                    request.range, whyNot);
  if (!days) throw JournalRefused(whyNot);
  return journalEntries(*days, *definitions, storeNumber);
}

void tellLeftOut(const std::vector<JournalEntry>& entries) {
  for (const JournalEntry& entry : entries)
    for (const LeftOutField& field : entry.leftOut)
      std::cerr << "kps-data journal: " << entry.day.isoDate() << ": field " << field.field << " "
                << field.description << " (" << field.value
                << ") is not in the journal: " << field.why << "\n";
}

// The balanced entries; each that does not balance is named on standard error.
std::vector<JournalEntry> balancedOnly(const std::vector<JournalEntry>& entries, bool& refused) {
  // Copies, so that runJournal still has the full list from which to name the refused days at its
  // end.
  std::vector<JournalEntry> balanced;
  for (const JournalEntry& entry : entries) {
    if (entry.balances()) {
      balanced.push_back(entry);
      continue;
    }
    refused = true;
  }
  return balanced;
}

std::string journalText(const std::vector<JournalEntry>& entries, std::string_view format) {
  return format == "iif" ? journalIif(entries) : journalCsv(entries);
}

void writeText(Disk& disk, const std::string& name, const std::string& text) {
  // The file object goes out of scope when this lambda returns, before writeReplacing renames the
  // temporary over the final name.
  writeReplacing(disk, name, [&](const std::string& temporary) {
    auto file = disk.open(temporary, OpenMode::kTemporary);
    file->writeAt(0, text.data(), text.size());
  });
}

// One balanced day gives two files, one per format, each replaced on its own: a failure on the
// second leaves the first in place.
void writeNightFiles(const std::vector<JournalEntry>& entries, const DataStore& store) {
  const std::optional<std::string> named = store.setting("journal folder");
  if (!named) throw JournalRefused("kps.conf names no journal folder");
  const std::string folder = hostPathOfArgument(store, *named);
  if (!makeHostDirectory(folder)) throw JournalRefused("cannot make the journal folder " + folder);
  HostDisk disk(folder, {});
  for (const JournalEntry& entry : entries)
    for (std::string_view format : {"csv", "iif"}) {
      const std::string name = journalFileName(entry.store, entry.day, format);
      writeText(disk, name, journalText({entry}, format));
      std::cout << "kps-data journal: " << entry.day.isoDate() << " written to " << *named << "/"
                << name << "\n";
    }
  if (entries.empty()) std::cout << "kps-data journal: no day posted on the current date\n";
}

int runJournal(const JournalRequest& request) {
  std::string whyNot;
  const std::optional<DataStore> store = openDataStore(whyNot);
  if (!store) throw JournalRefused(whyNot);
  std::string storeNumber;
  const std::vector<JournalEntry> entries = entriesOfStore(request, *store, storeNumber);
  tellLeftOut(entries);
  bool refused = false;
  const std::vector<JournalEntry> balanced = balancedOnly(entries, refused);
  if (request.night) {
    writeNightFiles(balanced, *store);
  } else if (request.out.empty()) {
    // Flushed so that the journal is out before the lines on standard error that follow.
    std::cout << journalText(balanced, request.format) << std::flush;
  } else {
    // A relative --out path starts at the store's directory.
    HostPlace target = placeOf(request.out, store->directory);
    writeText(*target.disk, target.name, journalText(balanced, request.format));
  }
  // The days refused come last: the night's run log takes the last line.
  for (const JournalEntry& entry : entries)
    if (!entry.balances())
      std::cerr << "kps-data journal: store " << entry.store << ": " << entry.imbalanceText()
                << "; the day is in no file\n";
  // One unbalanced day gives status 2 even though the balanced days were written.
  return refused ? kExitUnbalanced : 0;
}

}  // namespace

int runJournalCommand(const std::vector<std::string>& args) {
  JournalRequest request;
  if (auto bad = parseRequest(args, request)) {
    std::cerr << "kps-data journal: " << *bad << "\n" << kUsage << "\n";
    return 2;
  }
  try {
    return runJournal(request);
  } catch (const std::exception& failure) {
    std::cerr << "kps-data journal: " << failure.what() << "\n";
    return 1;
  }
}

}  // namespace kps::dataout

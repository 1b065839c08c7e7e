#include "dataout/data_commands.h"

#include <iostream>

#include "dataout/export_command.h"
#include "dataout/journal_command.h"
#include "dataout/report_mail.h"
#include "dataout/report_pdf.h"
#include "dataout/store_backup.h"

namespace kps {

const std::vector<DataCommandEntry>& dataCommands() {
  static const std::vector<DataCommandEntry> table = {
      {"export", dataout::runExportCommand,
       "kps-data export FILE [--format csv|xlsx] [--out PATH]"},
      {"journal", dataout::runJournalCommand,
       "kps-data journal [--from DATE] [--to DATE] [--format csv|iif] [--out PATH] | kps-data "
       "journal --night"},
      {"pdf", &runPdfCommand, "kps-data pdf REPORT [--out PATH] | kps-data pdf --night"},
      {"backup", &runBackupCommand, "kps-data backup --to FILE"},
      {"restore", &runRestoreCommand, "kps-data restore FILE --into DIR [--force]"},
      {"mail", &runMailCommand, "kps-data mail --night"},
  };
  return table;
}

namespace {

int listCommands(std::ostream& out) {
  out << "usage: kps-data COMMAND ARGS...\n";
  for (const DataCommandEntry& entry : dataCommands()) out << "       " << entry.usage << "\n";
  return 0;
}

}  // namespace

int runDataCommand(const std::vector<std::string>& args) {
  if (args.empty()) {
    listCommands(std::cerr);
    return 2;
  }
  if (args[0] == "-h" || args[0] == "--help") return listCommands(std::cout);
  for (const DataCommandEntry& entry : dataCommands())
    if (args[0] == entry.name) return entry.run({args.begin() + 1, args.end()});
  std::cerr << "kps-data: no command '" << args[0] << "'\n";
  listCommands(std::cerr);
  return 2;
}

}  // namespace kps

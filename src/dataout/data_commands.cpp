/*
 * Ties each command word of kps-data to the function that runs it and to its usage line, and hands
 * the user's words to the shared command table runner, whose result becomes the exit status.
 */
#include "dataout/data_commands.h"

#include "dataout/export_command.h"
#include "dataout/journal_command.h"
#include "dataout/report_mail.h"
#include "dataout/report_pdf.h"
#include "dataout/store_backup.h"

namespace kps {

const std::vector<CommandEntry>& dataCommands() {
  // Built at the first call and kept until the program ends, so the reference returned stays
  // valid.
  static const std::vector<CommandEntry> table = {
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

int runDataCommand(const std::vector<std::string>& args) {
  return runCommandTable("kps-data", dataCommands(), args);
}

}  // namespace kps

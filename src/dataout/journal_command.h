#pragma once
// kps-data journal [--from DATE] [--to DATE] [--format csv|iif] [--out PATH]: the sales
// journal of the store's posted days (dataout/sales_journal.h), to PATH or to standard
// output; DATE is YYYY-MM-DD or MM/DD/YYYY.
// kps-data journal --night: the journal of the day the night posted (the current date)
// into kps.conf's "journal folder", as JOURNAL-<store>-<date>.csv and .iif.
//
// Fields with a value but no account are listed on standard error. A day that does not
// balance to the cent goes into no file; it is named with its difference on standard
// error (its last line) and the exit status is 2. Exit status 1: the store's files
// cannot be read; 2 also for a wrong command line.

#include <string>
#include <vector>

namespace kps::dataout {

int runJournalCommand(const std::vector<std::string>& args);

}  // namespace kps::dataout

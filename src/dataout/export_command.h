#pragma once
// kps-data export FILE [--format csv|xlsx] [--out PATH]: any data file the suite knows
// (dataout/export_files.h) as CSV or as a spreadsheet, one row per record under a
// heading row. Run in the store directory (its KPD000 names the field catalogues'
// folder). Without --out the export is FILE's name + ".csv" or ".xlsx" in the current
// directory; without --format it is a spreadsheet when the out path ends in ".xlsx".
//
// A file the suite does not know, a file whose length is not a whole number of records
// (a torn last record) or one that cannot be read is refused with one line on standard
// error (exit status 1; 2 for a wrong command line), and nothing is written under the
// final name.

#include <string>
#include <vector>

namespace kps::dataout {

int runExportCommand(const std::vector<std::string>& args);

}  // namespace kps::dataout

#pragma once
// The bundled demo store: a small, realistic store directory written with the suite's
// own record-file code. Each subsystem adds the files it owns.

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/disk.h"

namespace kps {

struct DemoStoreSettings {
  std::string today = "12-22-2026";  // MM-DD-YYYY: the store's "now"
  std::string storeNumber = "001";   // three digits
  std::string storeName = "MAIN STREET";
  // 0: the demo's own figures; another number gives the store sales of its own, which
  // vary from day to day.
  int seed = 0;
};

// How the store's sales on `day` (a serial day) compare with the demo's: 1 for seed 0.
double demoSalesScale(int seed, int day);

// The store's close of day: the current date moves on one day (as the periods editor
// saves it), and the registers hold the new day's sales for the night to decode and post.
void closeDemoDay(Disk& disk, const DemoStoreSettings& settings);

// Writes the whole demo store into the directory that `disk` calls the current one.
void writeDemoStore(Disk& disk, const DemoStoreSettings& settings);

// Writes the set-up files of a new, empty store (docs/store.md): the drive paths, the
// system parameters, the store control and system files, one register for the nightly
// decode and last night as its poll date, and the bundled report templates, compiled; no
// calendar, definitions or data yet.
void writeEmptyStore(Disk& disk, const DemoStoreSettings& settings);

// True when the directory that `disk` calls the current one already holds a store.
bool holdsStore(Disk& disk);

// The pieces, one per subsystem (demo_frame.cpp, demo_calendar.cpp, ...).
void writeDemoFrameFiles(Disk& disk, const DemoStoreSettings& settings);
void writeDemoCalendarFiles(Disk& disk, const DemoStoreSettings& settings);
void writeDemoFinancialFiles(Disk& disk, const DemoStoreSettings& settings);
void writeDemoDecodeFiles(Disk& disk, const DemoStoreSettings& settings);
// The register file and the poll date, for the demo and for a new store.
void writeRegisterFiles(Disk& disk, const DemoStoreSettings& settings);
// The day's register totals in KPDPOS and its hourly sales, scaled for the store and day.
void writeRegisterTotals(Disk& disk, const DemoStoreSettings& settings, int day);
void writeHourlySales(Disk& disk, const DemoStoreSettings& settings, int day);
// The registers' last poll (KPDPDATE): the day the night decodes.
void writePollDate(Disk& disk, int day);
void writeDemoCostingFiles(Disk& disk, const DemoStoreSettings& settings);
// After the costing files (it fills in the sales items) and the calendar.
void writeDemoReportFiles(Disk& disk, const DemoStoreSettings& settings);

// The bundled report templates written into the data directory as files of CR LF lines,
// each compiled beside itself (a new store has them as the demo has).
void writeBundledReports(Disk& disk);

// The bundled report templates (reports/*.RPT in the source tree): name and text.
struct BundledReport {
  std::string_view name;
  std::string_view text;
};
std::span<const BundledReport> bundledReports();

// A line of a report template (.RPT): `letter`, spaces to its record length, and the
// texts at their positions (from 1).
std::string templateLine(char letter, const std::vector<std::pair<size_t, std::string>>& texts);

}  // namespace kps

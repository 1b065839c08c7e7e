#pragma once
// The report writer's data sources and the layouts of the store data files they read.
// A template names its source by number (1-8) and its data by field number; the field
// map of the source's layout turns those numbers into bytes. Other programs that read or
// write these files (the recipe cost recalculation, for one) go through the same maps.
//
//   1 Inventory    INVENTORY     KPDINVT.<store>
//   2 Payroll      PAYROLL       KPDPAY.<store>
//   3 Sales Item   SALES ITEM    KPDITEM.<store>
//   4 Hourly       HOURLY        KPDHOUR.<store>
//   5 Financial    Financial     KPDFIN.<store>
//   6 CUR-Summary  SUMMARY FILE  KPDSUMM       (current day)
//   7 WTD-Summary  SUMMARY FILE  KPDSUMM       (week to date)
//   8 PTD-Summary  SUMMARY FILE  KPDSUMM       (period to date)
//
// Sources 6-8 read the one summary file, which the summary extraction fills for the span
// asked for before the report runs; their maps are the same.

#include <string>
#include <string_view>

#include "frame/context.h"
#include "frame/record_layout.h"
#include "platform/disk.h"

namespace kps {

inline constexpr int kFirstDataSource = 1;
inline constexpr int kLastDataSource = 8;

inline constexpr int kInventoryLayoutNumber = 1;
inline constexpr int kPayrollLayoutNumber = 2;
inline constexpr int kSalesItemLayoutNumber = 3;
inline constexpr int kHourlyLayoutNumber = 4;
inline constexpr int kFinancialLayoutNumber = 5;
inline constexpr int kSummaryLayoutNumber = 6;
inline constexpr int kLayoutCount = 6;

struct DataSource {
  int number = 0;
  std::string_view name;  // as the report writer shows it
  int layout = 0;         // 1-6
  bool perStore = true;   // the file name ends in "." + store number
};

// Source 1-8; Error 5 (illegal function call) for any other number.
const DataSource& dataSource(int number);
// Layout 1-6 ("INVENTORY" ... "SUMMARY FILE"); Error 5 for any other number.
const Layout& dataLayout(int number);
// The layout a source reads (sources above 5 read the summary layout).
const Layout& layoutOfSource(int source);

// DataPath + stem, then "." + store number for the per-store sources.
std::string dataSourceFileName(int source, std::string_view dataPath, std::string_view storeNumber);

// Opens source `source` of store `storeNumber` under `dataPath`: the file (created empty
// when missing) with its layout's record length, the field map and the record count by
// `counting` (the report writer counts kNearestRecord).
DataFile openDataSource(Disk& disk, int source, std::string_view dataPath,
                        std::string_view storeNumber, RecordCounting counting);
// The same for the report writer, which only reads: the file is opened read-only (a store
// may keep its data files read-only) and created empty only when missing.
DataFile openDataSourceForReading(Disk& disk, const SharedContext& context, int source,
                                  RecordCounting counting);
// The same for the context's DataPath and current StoreNumber.
DataFile openDataSource(Disk& disk, const SharedContext& context, int source,
                        RecordCounting counting);

}  // namespace kps

/*
 * Turns a report's source number into a row of constant tables, and that row into a record layout
 * and a file name, from which the data file is opened. All the opening functions pass through the
 * two range-checked lookups, so a bad number raises an Error before the disk is touched. The
 * tables last as long as the program, so the references handed out stay valid.
 */
#include "reports/data_sources.h"

#include <array>

#include "calendar/financial_file.h"
#include "calendar/summary_file.h"
#include "decode/decode_files.h"
#include "frame/store_file_name.h"
#include "platform/error.h"

namespace kps {
namespace {

// The layout tables, one row per run of fields in the order the fields lie.

constexpr FieldRun kInventoryRuns[] = {
    {1, 1, 'A', 18},  {2, 4, 'A', 3},   {5, 7, 'A', 6},   {8, 10, 'S', 4},  {11, 13, 'A', 2},
    {14, 16, 'S', 4}, {17, 18, 'A', 2}, {19, 22, 'S', 4}, {23, 23, 'A', 2}, {24, 24, 'A', 5},
    {25, 25, 'A', 1}, {26, 26, 'A', 4}, {27, 27, 'A', 5}, {28, 85, 'S', 4},
};

constexpr FieldRun kPayrollRuns[] = {
    {1, 1, 'A', 26},  {2, 2, 'A', 10},  {3, 3, 'A', 6},    {4, 4, 'A', 11},
    {5, 5, 'A', 1},   {6, 16, 'S', 4},  {17, 17, 'A', 11}, {18, 19, 'S', 4},
    {20, 20, 'A', 1}, {21, 29, 'S', 4}, {30, 30, 'A', 6},  {31, 36, 'S', 4},
    {37, 37, 'A', 1}, {38, 38, 'A', 2}, {39, 43, 'S', 4},  {44, 58, 'I', 2},
};

constexpr FieldRun kSalesItemRuns[] = {
    {1, 1, 'A', 18},  {2, 2, 'S', 4},   {3, 3, 'I', 2},   {4, 4, 'S', 4},    {5, 8, 'I', 2},
    {9, 10, 'S', 4},  {11, 13, 'I', 2}, {14, 15, 'S', 4}, {16, 18, 'I', 2},  {19, 20, 'S', 4},
    {21, 23, 'I', 2}, {24, 25, 'S', 4}, {26, 28, 'I', 2}, {29, 33, 'S', 4},  {34, 36, 'I', 2},
    {37, 45, 'S', 4}, {46, 46, 'A', 1}, {47, 54, 'I', 2}, {55, 55, 'A', 18},
};

// The runs need not fill the record: the inventory fields take 344 of 380 bytes, payroll 237 of
// 256 and sales item 189 of 200. Widening a field moves all fields after it, so files already
// written would be misread.
constexpr Layout kInventoryLayout{"INVENTORY", 380, "KPDINVT", kInventoryRuns};
constexpr Layout kPayrollLayout{"PAYROLL", 256, "KPDPAY", kPayrollRuns};
constexpr Layout kSalesItemLayout{"SALES ITEM", 200, "KPDITEM", kSalesItemRuns};

// The hourly, financial and summary files are laid out by their owners, the decode and the
// calendar.
constexpr std::array<const Layout*, kLayoutCount> kLayouts = {
    &kInventoryLayout,      &kPayrollLayout,   &kSalesItemLayout,
    &decode::kHourlyLayout, &kFinancialLayout, &kSummaryLayout,
};

// A source is found by its position, not by its number member, so the rows must stay in number
// order without gaps.
constexpr std::array<DataSource, kLastDataSource> kSources = {{
    {1, "Inventory", kInventoryLayoutNumber, true},
    {2, "Payroll", kPayrollLayoutNumber, true},
    {3, "Sales Item", kSalesItemLayoutNumber, true},
    {4, "Hourly", kHourlyLayoutNumber, true},
    {5, "Financial", kFinancialLayoutNumber, true},
    {6, "CUR-Summary", kSummaryLayoutNumber, false},
    {7, "WTD-Summary", kSummaryLayoutNumber, false},
    {8, "PTD-Summary", kSummaryLayoutNumber, false},
}};

}  // namespace

const DataSource& dataSource(int number) {
  // Checked before the subtraction and the cast: source 0 would otherwise become a huge unsigned
  // index.
  if (number < kFirstDataSource || number > kLastDataSource)
    throw Error(err::kIllegalFunctionCall, "no data source " + std::to_string(number));
  return kSources[static_cast<size_t>(number - 1)];
}

const Layout& dataLayout(int number) {
  if (number < 1 || number > kLayoutCount)
    throw Error(err::kIllegalFunctionCall, "no data layout " + std::to_string(number));
  return *kLayouts[static_cast<size_t>(number - 1)];
}

// Two steps: source 7 gives layout number 6, which is the sixth entry of the layout table.
const Layout& layoutOfSource(int source) {
  return dataLayout(dataSource(source).layout);
}

// The path and the stem are joined as they stand for the summary sources, so dataPath must bring
// its own trailing separator. The store number is ignored there: sources 6, 7 and 8 give the same
// name for every store.
std::string dataSourceFileName(int source, std::string_view dataPath,
                               std::string_view storeNumber) {
  const DataSource& entry = dataSource(source);
  const std::string_view stem = dataLayout(entry.layout).stem;
  if (entry.perStore) return storeFileName(dataPath, stem, storeNumber);
  return std::string(dataPath) + std::string(stem);
}

DataFile openDataSource(Disk& disk, int source, std::string_view dataPath,
                        std::string_view storeNumber, RecordCounting counting) {
  // The name and the layout come from the same source number, so a file is never paired with
  // another source's field map.
  return DataFile(disk, dataSourceFileName(source, dataPath, storeNumber), layoutOfSource(source),
                  counting);
}

DataFile openDataSourceForReading(Disk& disk, const SharedContext& context, int source,
                                  RecordCounting counting) {
  return DataFile::openForReading(disk,
                                  dataSourceFileName(source, context.DataPath, context.StoreNumber),
                                  layoutOfSource(source), counting);
}

DataFile openDataSource(Disk& disk, const SharedContext& context, int source,
                        RecordCounting counting) {
  return openDataSource(disk, source, context.DataPath, context.StoreNumber, counting);
}

}  // namespace kps

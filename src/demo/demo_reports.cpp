// The demo store's reports: the bundled report templates (reports/*.RPT) written into the
// data directory and compiled there into their preprocessed templates, and the figures
// they report on.
//
//   DAILYITM  daily sales by item and category
//   HOURLY    hourly sales of the poll date
//   PTDFIN    period-to-date financial totals
//   ITEMCOST  menu item costs against price (cost percentage)
//   INVVALUE  inventory valuation at average cost
//
// The sales item file gets the day's figures in fields 2 (price), 3 (category) and
// 4 (quantity); the financial file gets totals for the days of the current period before
// the current date (the night posts the current date itself).

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "calendar/dates.h"
#include "calendar/financial_file.h"
#include "demo/demo_store.h"
#include "frame/text_file.h"
#include "reports/data_sources.h"
#include "reports/report_template.h"
#include "reports/template_compiler.h"

namespace kps {

std::string templateLine(char letter, const std::vector<std::pair<size_t, std::string>>& texts) {
  std::string line(reportLineLength(letter), ' ');
  line[0] = letter;
  for (const auto& [position, text] : texts) line.replace(position - 1, text.size(), text);
  return line;
}

namespace {

constexpr std::string_view kDataPath = "DATA\\";

// --- DAILYITM ------------------------------------------------------------------------

struct ItemSales {
  std::string_view name;
  double price;
  int category;  // 1 sandwiches, 2 fries, 3 shakes, 4 sides
  double quantity;
};

const ItemSales kItemSales[] = {
    {"CHEESEBURGER", 2.49, 1, 142},     {"HAMBURGER", 1.99, 1, 96},
    {"DBL CHEESEBURGER", 3.49, 1, 77},  {"FRIES REGULAR", 1.29, 2, 188},
    {"FRIES LARGE", 1.79, 2, 121},      {"CHOCOLATE SHAKE", 2.29, 3, 64},
    {"SIDE SPECIAL SAUCE", 0.35, 4, 0},
};

// The day's figures go into the menu items the costing demo wrote, matched by name.
void writeItemSales(Disk& disk, std::string_view store) {
  DataFile items =
      openDataSource(disk, kSalesItemLayoutNumber, kDataPath, store, RecordCounting::kWholeRecords);
  for (uint64_t r = 1; r <= items.recordCount(); ++r) {
    items.read(r);
    const std::string name = items.text(1);
    for (const ItemSales& sales : kItemSales) {
      if (name.substr(0, name.find_last_not_of(' ') + 1) != sales.name) continue;
      items.setNumber(2, sales.price);
      items.setNumber(3, sales.category);
      items.setNumber(4, sales.quantity);
      items.write(r);
    }
  }
}

// --- PTDFIN --------------------------------------------------------------------------

// Figures of a day of the period before the current date: net sales, transactions, sales
// tax, drive-through sales and the cash over/short, varied by the day of the period; the
// deposit is what the drawer held (sales and tax, less what it was short), so that each
// day makes a balanced journal entry.
struct DayFigures {
  double netSales;
  double transactions;
  double salesTax;
  double driveThrough;
  double overShort;

  double deposit() const {
    return static_cast<double>(std::llround(netSales * 100) + std::llround(salesTax * 100) -
                               std::llround(overShort * 100)) /
           100;
  }
};

DayFigures figuresOfDay(int dayOfPeriod, int weekday, double scale) {
  const double weekend = (weekday == 1 || weekday == 2) ? 1.25 : 1.0;  // Friday, Saturday
  const double demoSales = (4800 + 37 * ((dayOfPeriod * 7) % 23)) * weekend;
  const double netSales = scale == 1 ? demoSales : std::round(demoSales * scale * 100) / 100;
  const double transactions = std::floor(netSales / 14.2);
  return {netSales, transactions, std::round(netSales * 6) / 100, std::round(netSales * 41) / 100,
          ((dayOfPeriod % 5) - 2) * 0.75};
}

void writePeriodFigures(Disk& disk, const DemoStoreSettings& settings) {
  const std::string name =
      std::string(kDataPath) + std::string(kFinancialFileBase) + "." + settings.storeNumber;
  FinancialFile file(disk, name);
  int dayOfPeriod = 0;
  for (uint64_t r = 1; r <= file.recordCount(); ++r) {
    DayRecord day = file.read(r);
    if (day.periodMark() != kCurrentMark || day.status() != kDayReached) continue;
    if (day.currentMark() == kCurrentMark) break;  // the night posts the current date
    const int serial = daySerial(day.date());
    const DayFigures f =
        figuresOfDay(++dayOfPeriod, weekdayCode(serial), demoSalesScale(settings.seed, serial));
    day.setTotal(1, f.netSales);
    day.setTotal(2, f.deposit());
    day.setTotal(5, f.transactions);
    day.setTotal(11, f.salesTax);
    day.setTotal(28, f.driveThrough);
    day.setTotal(85, f.overShort);
    file.write(r, day);
  }
}

}  // namespace

void writeBundledReports(Disk& disk) {
  for (const BundledReport& report : bundledReports()) {
    std::vector<std::string> lines;
    std::string_view text = report.text;
    while (!text.empty()) {
      const size_t end = text.find('\n');
      lines.emplace_back(text.substr(0, end));
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    const std::string name = std::string(kDataPath) + std::string(report.name) + ".RPT";
    replaceTextFile(disk, name, lines);
    compileTemplateFile(disk, name);
  }
}

void writeDemoReportFiles(Disk& disk, const DemoStoreSettings& settings) {
  writeItemSales(disk, settings.storeNumber);
  writePeriodFigures(disk, settings);
  writeBundledReports(disk);
  // The store's daily reports, which the report queue runs every night, and the system
  // summary report at the end of the night.
  replaceTextFile(disk, std::string(kDataPath) + "KPDDAILY." + settings.storeNumber,
                  {"DAILYITM", "PTDFIN"});
  replaceTextFile(disk, std::string(kDataPath) + "KPDSYSRP", {"STORESPT"});
}

}  // namespace kps

// The demo store's reports: two report templates with their preprocessed templates in the
// data directory, and the figures they report on.
//
//   DAILYITM  daily sales by item (sales item source), sorted by category and name, a group
//             per category with subtotals, the amount (price x quantity) and each item's
//             share of the day's quantity; items that sold nothing are left out.
//   PTDFIN    period-to-date financial totals (financial source): one line per day of the
//             current period up to the current date, with the average check and the
//             running net sales of the period, and the period's totals.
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

namespace kps {

std::string templateLine(char letter, const std::vector<std::pair<size_t, std::string>>& texts) {
  std::string line(reportLineLength(letter), ' ');
  line[0] = letter;
  for (const auto& [position, text] : texts) line.replace(position - 1, text.size(), text);
  return line;
}

namespace {

constexpr std::string_view kDataPath = "DATA\\";
constexpr std::string_view kStore = "001";

// A line of the preprocessed template that holds one character per field: `marks` at
// their field positions, spaces (or `blank`) elsewhere.
std::string perField(const std::map<int, char>& marks, char blank = ' ') {
  std::string line(static_cast<size_t>(marks.rbegin()->first), blank);
  for (const auto& [field, mark] : marks) line[static_cast<size_t>(field - 1)] = mark;
  return line;
}

// Line 5: the kind letter of every field the source's layout lists.
std::string fieldKinds(int layout) {
  const FieldMap map(dataLayout(layout));
  std::map<int, char> kinds;
  for (const FieldView& view : map.views()) kinds[view.number] = view.kind;
  return perField(kinds, 'A');
}

// The compiled formulas of columns and variables: the ones given, empty lines for the
// rest of A-Z.
void appendLetters(std::vector<std::string>& lines, std::vector<std::string> given) {
  given.resize(26);
  lines.insert(lines.end(), given.begin(), given.end());
}

void writeTemplates(Disk& disk, std::string_view name, const std::vector<std::string>& rpt,
                    const std::vector<std::string>& pre) {
  const std::string base = std::string(kDataPath) + std::string(name);
  replaceTextFile(disk, base + ".RPT", rpt);
  replaceTextFile(disk, base + ".PRE", pre);
}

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
void writeItemSales(Disk& disk) {
  DataFile items = openDataSource(disk, kSalesItemLayoutNumber, kDataPath, kStore,
                                  RecordCounting::kWholeRecords);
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

void writeDailyItemReport(Disk& disk) {
  const std::vector<std::string> rpt = {
      templateLine('A', {{2, "3"}, {4, std::string(kDataPath)}, {26, "N"}}),
      templateLine('B', {{2, "DAILY SALES BY ITEM"}, {32, "CATEGORY"}, {52, "Y"}, {69, "S"}}),
      templateLine('C', {{2, "F4 > 0"}}),
      templateLine('D', {{2, "       MENU ITEM           PRICE    QTY     AMOUNT  SHARE"}}),
      templateLine('E', {{2, "       ------------------  -----  -----  ---------  -----"}}),
      templateLine('H', {{2, "A"}, {5, " 01"}, {50, "A"}}),
      templateLine('H', {{2, "N"}, {5, " 02"}, {10, "F2"}, {50, "B"}}),
      templateLine('H', {{2, "N"}, {5, " 04"}, {9, "Y"}, {10, "F4"}, {50, "C"}}),
      templateLine('H', {{2, "N"}, {9, "Y"}, {10, "F2 * F4"}, {50, "D"}}),
      templateLine('H', {{2, "P"}, {10, "F4 * 100 / TOTAL(F4)"}, {50, "E"}}),
  };
  std::vector<std::string> pre = {
      perField({{2, '1'}, {3, '1'}, {4, '1'}}, '0'),  // accumulation flags
      "10",                                           // report-wide field totals first
      perField({{2, 'a'}, {3, 'b'}, {4, 'c'}}),       // value slots
      "3",
      fieldKinds(kSalesItemLayoutNumber),
      "3",  // sorted by category (the group field), then by name
      "1",
      "0",
      "S80",
      "",
      "abcde",
      "5",
      "  ab ",
      "2",
      "aAbBcCdDeEf",
      "\\                \\",
      "##.##",
      "#####",
      "######.##",
      "###.#",
      "",
      "  ",
      "  ",
      "  ",
      "  ",
      "",
      "57",
  };
  appendLetters(pre, {"", "+0100100000", "+0100300000", "*0100101003", "*0100301601/0000101403"});
  appendLetters(pre, {});
  pre.insert(pre.end(), {">0100301602", "100", "0", "end", "end"});
  writeTemplates(disk, "DAILYITM", rpt, pre);
}

// --- PTDFIN --------------------------------------------------------------------------

// Figures of a day of the period before the current date: net sales, transactions, sales
// tax, drive-through sales and the cash over/short, varied by the day of the period.
struct DayFigures {
  double netSales;
  double transactions;
  double salesTax;
  double driveThrough;
  double overShort;
};

DayFigures figuresOfDay(int dayOfPeriod, int weekday) {
  const double weekend = (weekday == 1 || weekday == 2) ? 1.25 : 1.0;  // Friday, Saturday
  const double netSales = (4800 + 37 * ((dayOfPeriod * 7) % 23)) * weekend;
  const double transactions = std::floor(netSales / 14.2);
  return {netSales, transactions, std::round(netSales * 6) / 100, std::round(netSales * 41) / 100,
          ((dayOfPeriod % 5) - 2) * 0.75};
}

void writePeriodFigures(Disk& disk) {
  const std::string name =
      std::string(kDataPath) + std::string(kFinancialFileBase) + "." + std::string(kStore);
  FinancialFile file(disk, name);
  int dayOfPeriod = 0;
  for (uint64_t r = 1; r <= file.recordCount(); ++r) {
    DayRecord day = file.read(r);
    if (day.periodMark() != kCurrentMark || day.status() != kDayReached) continue;
    if (day.currentMark() == kCurrentMark) break;  // the night posts the current date
    const DayFigures f = figuresOfDay(++dayOfPeriod, weekdayCode(daySerial(day.date())));
    day.setTotal(1, f.netSales);
    day.setTotal(5, f.transactions);
    day.setTotal(11, f.salesTax);
    day.setTotal(28, f.driveThrough);
    day.setTotal(85, f.overShort);
    file.write(r, day);
  }
}

void writePeriodToDateReport(Disk& disk) {
  const std::vector<std::string> rpt = {
      templateLine('A', {{2, "5"}, {4, std::string(kDataPath)}, {26, "N"}}),
      templateLine('B', {{2, "PERIOD TO DATE FINANCIALS"}, {52, "Y"}, {69, "S"}}),
      templateLine('C', {{2, "F98 = \"C\" AND F96 = \" \""}}),
      templateLine('D', {{2,
                          "       DATE      DAY  NET SALES  TRANS  AVG CK  SLS TAX  DRIVE THRU"
                          "     O/S   PTD SALES"}}),
      templateLine('E', {{2,
                          "       --------  ---  ---------  -----  ------  -------  ----------"
                          "  ------  ----------"}}),
      templateLine('H', {{2, "A"}, {5, " 91"}, {50, "A"}}),
      templateLine('H', {{2, "A"}, {5, " 94"}, {50, "B"}}),
      templateLine('H', {{2, "N"}, {5, " 01"}, {9, "Y"}, {10, "F1"}, {50, "C"}}),
      templateLine('H', {{2, "N"}, {5, " 05"}, {9, "Y"}, {10, "F5"}, {50, "D"}}),
      templateLine('H', {{2, "N"}, {10, "F1 / F5"}, {50, "E"}}),
      templateLine('H', {{2, "N"}, {5, " 11"}, {9, "Y"}, {10, "F11"}, {50, "F"}}),
      templateLine('H', {{2, "N"}, {5, " 28"}, {9, "Y"}, {10, "F28"}, {50, "G"}}),
      templateLine('H', {{2, "N"}, {5, " 85"}, {9, "Y"}, {10, "F85"}, {50, "H"}}),
      templateLine('H', {{2, "N"}, {10, "A"}, {50, "I"}}),
      templateLine('I', {{2, "A RUN F1"}}),
  };
  const std::map<int, char> totalled = {{1, '1'}, {5, '1'}, {11, '1'}, {28, '1'}, {85, '1'}};
  std::vector<std::string> pre = {
      perField(totalled, '0'),
      "00",
      perField({{1, 'a'}, {5, 'b'}, {11, 'c'}, {28, 'd'}, {85, 'e'}}),
      "5",
      fieldKinds(kFinancialLayoutNumber),
      "0",
      "0",
      "0",
      "W",
      "",
      "abcdefghi",
      "9",
      "  ab cde ",
      "5",
      "aAbBcCdDeEfFgGhHiIj",
      "\\      \\",
      "\\ \\",
      "######.##",
      "#####",
      "###.##",
      "####.##",
      "#######.##",
      "###.##",
      "#######.##",
      "",
      "  ",
      "  ",
      "  ",
      "  ",
      "  ",
      "  ",
      "  ",
      "  ",
      "",
      "88",
  };
  appendLetters(pre, {"", "", "+0100100000", "+0100200000", "/0100101002", "+0100300000",
                      "+0100400000", "+0100500000", "+0120100000"});
  appendLetters(pre, {"RUN +0100100000"});
  pre.insert(pre.end(), {"=0119801501=0119601502&0000100002", "end", "C", " ", "end"});
  writeTemplates(disk, "PTDFIN", rpt, pre);
}

// --- STORESPT -------------------------------------------------------------------------

// The system summary report of the night: every store's period to date from the summary
// file, with the chain's totals.
void writeStoresPeriodToDateReport(Disk& disk) {
  const std::vector<std::string> rpt = {
      templateLine('A', {{2, "8"}, {4, std::string(kDataPath)}, {26, "N"}}),
      templateLine('B', {{2, "STORES PERIOD TO DATE"}, {52, "Y"}, {69, "S"}}),
      templateLine('D', {{2,
                          "       STORE                                     NET SALES  TRANS"
                          "      O/S"}}),
      templateLine('E', {{2,
                          "       ----------------------------------------  ----------  -----"
                          "  -------"}}),
      templateLine('H', {{2, "A"}, {5, " 86"}, {50, "A"}}),
      templateLine('H', {{2, "N"}, {5, " 01"}, {9, "Y"}, {10, "F1"}, {50, "B"}}),
      templateLine('H', {{2, "N"}, {5, " 05"}, {9, "Y"}, {10, "F5"}, {50, "C"}}),
      templateLine('H', {{2, "N"}, {5, " 85"}, {9, "Y"}, {10, "F85"}, {50, "D"}}),
  };
  std::vector<std::string> pre = {
      perField({{1, '1'}, {5, '1'}, {85, '1'}}, '0'),
      "00",
      perField({{1, 'a'}, {5, 'b'}, {85, 'c'}}),
      "3",
      fieldKinds(kSummaryLayoutNumber),
      "0",
      "0",
      "0",
      "W",
      "",
      "abcd",
      "4",
      " abc",
      "3",
      "aAbBcCdDe",
      std::string(1, '\\') + std::string(38, ' ') + '\\',
      "#######.##",
      "#####",
      "####.##",
      "",
      "  ",
      "  ",
      "  ",
      "",
      "68",
  };
  appendLetters(pre, {"", "+0100100000", "+0100200000", "+0100300000"});
  appendLetters(pre, {});
  pre.insert(pre.end(), {"NONE", "end", "end"});
  writeTemplates(disk, "STORESPT", rpt, pre);
}

}  // namespace

void writeDemoReportFiles(Disk& disk, const DemoStoreSettings&) {
  writeItemSales(disk);
  writeDailyItemReport(disk);
  writePeriodFigures(disk);
  writePeriodToDateReport(disk);
  // The store's daily reports, which the report queue runs every night.
  replaceTextFile(disk, std::string(kDataPath) + "KPDDAILY." + std::string(kStore),
                  {"DAILYITM", "PTDFIN"});
  // And the system summary report at the end of the night.
  writeStoresPeriodToDateReport(disk);
  replaceTextFile(disk, std::string(kDataPath) + "KPDSYSRP", {"STORESPT"});
}

}  // namespace kps

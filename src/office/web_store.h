#pragma once
// The store page's parts: its sales by fiscal period against the year before (a table and
// an SVG chart drawn here), the 85 fields of a day by the store's names, its report
// archive and a day's journal.

#include <optional>
#include <string>
#include <vector>

#include "office/office_database.h"
#include "office/web_table.h"

namespace kps {

// The statements this needs, prepared on a connection of the web view.
void prepareStoreStatements(OfficeConnection& db);

struct StoreHeading {
  std::string name;
  std::string currentDay;  // ISO; empty: no day sent
  std::string lastNightDate;
  std::optional<int> lastNightStatus;
};
std::optional<StoreHeading> storeHeading(OfficeConnection& db, int store);

inline constexpr int kChartPeriods = 13;

struct PeriodSales {
  int fiscalYear = 0;
  int period = 0;
  std::optional<double> sales;     // net sales of the period (to the current date)
  std::optional<double> lastYear;  // the same period number of the fiscal year before (the
                                   // current period's to the same day of the period)
};

// The 13 fiscal periods up to the one of the store's current date, oldest first; none
// when the store has sent no day.
std::vector<PeriodSales> lastPeriods(OfficeConnection& db, int store);
WebTable periodsTable(const std::vector<PeriodSales>& periods);
std::string periodChartSvg(const std::vector<PeriodSales>& periods);

// The day's 85 fields by number with the store's names, accounts and sides; no rows when
// the store sent no such day.
WebTable dayTable(OfficeConnection& db, int store, const std::string& isoDate);
// "FRI, fiscal year 2026, period 12, day 21" of a day sent; empty otherwise.
std::string dayCaption(OfficeConnection& db, int store, const std::string& isoDate);

// The store's reports, latest night first; with links to each one's text and, `withPdf`,
// its PDF.
WebTable reportsTable(OfficeConnection& db, int store, bool withPdf);
std::optional<std::string> reportBody(OfficeConnection& db, int store, const std::string& isoDate,
                                      const std::string& folder, const std::string& name);
WebTable journalTable(OfficeConnection& db, int store, const std::string& isoDate);

// The number in a result's cell; nothing for NULL.
std::optional<double> optionalNumber(const OfficeResult& result, int row, int column);

// True for "2026-12-21" (a real date).
bool isIsoDate(const std::string& text);

}  // namespace kps

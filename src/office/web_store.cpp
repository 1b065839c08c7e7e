/*
 * Turns rows of the office database into the parts of a store's page: tables, a chart drawn as SVG
 * text, a caption and a report's text. prepareStoreStatements() has to run on a connection first,
 * because the functions that take one find their SQL by statement name. The sales path has two
 * steps: lastPeriods() reads and arranges the periods, then periodsTable() and periodChartSvg()
 * show that same vector without touching the database. The other tables go straight from a
 * result's rows to WebTable cells. Nothing is kept between calls.
 */
#include "office/web_store.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "calendar/dates.h"

namespace kps {
namespace {

// The field the store's definitions name NET SALES, inside a statement about store $1.
#define NET_SALES_FIELD                                                     \
  "(SELECT min(f.field) FROM office.field_definitions f WHERE f.store = $1" \
  " AND upper(btrim(f.descriptor)) = 'NET SALES')"

// Pairs of statement name and SQL; the functions below read columns by position, so a change to a
// SELECT list must be made in its reader too. If two fields of a store are named NET SALES, min()
// takes the lower number; if none is, the subscript is NULL and so is the sum. store_periods
// reaches back two fiscal years because the chart's oldest slots lie in the year before, and their
// comparison one year earlier still. In store_day the series gives 85 rows for a day even where a
// definition is missing.
constexpr const char* kStatements[][2] = {
    {"store_heading",
     "SELECT name, coalesce(current_day::text, ''), coalesce(last_night_date::text, ''),"
     " last_night_status FROM office.stores WHERE store = $1"},
    {"store_current_period",
     "SELECT d.fiscal_year, d.period, d.day_of_period FROM office.stores s JOIN office.days d"
     " ON d.store = s.store AND d.business_date = s.current_day WHERE s.store = $1"},
    {"store_periods",
     "SELECT d.fiscal_year, d.period, sum(d.totals[" NET_SALES_FIELD "])"
     " FROM office.days d JOIN office.stores s ON s.store = d.store"
     " WHERE d.store = $1 AND d.fiscal_year BETWEEN $2::integer - 2 AND $2::integer"
     " AND d.business_date <= s.current_day AND NOT (d.fiscal_year = $2::integer - 1"
     " AND d.period = $3::integer AND d.day_of_period > $4::integer) GROUP BY 1, 2"},
    {"store_day",
     "SELECT g.field, coalesce(f.descriptor, ''), coalesce(f.gl_account, ''),"
     " coalesce(f.balance_side, ''), d.totals[g.field], d.day_name, d.fiscal_year, d.period,"
     " d.day_of_period FROM office.days d CROSS JOIN generate_series(1, 85) g(field)"
     " LEFT JOIN office.field_definitions f ON f.store = d.store AND f.field = g.field"
     " WHERE d.store = $1 AND d.business_date = $2 ORDER BY g.field"},
    {"store_reports",
     "SELECT business_date::text, folder, name, length(body) FROM office.reports"
     " WHERE store = $1 ORDER BY business_date DESC, folder, name LIMIT 1000"},
    {"store_report_body",
     "SELECT body FROM office.reports WHERE store = $1 AND business_date = $2"
     " AND folder = $3 AND name = $4"},
    {"store_journal",
     "SELECT line, gl_account, descriptor, debit::text, credit::text FROM office.journals"
     " WHERE store = $1 AND business_date = $2 ORDER BY line"},
};

#undef NET_SALES_FIELD

}  // namespace

void prepareStoreStatements(OfficeConnection& db) {
  for (const auto& [name, sql] : kStatements) db.prepare(name, sql);
}

// NULL is tested before parsing, which keeps a missing amount apart from a zero. Text that does
// not begin with a number makes std::stod throw.
std::optional<double> optionalNumber(const OfficeResult& result, int row, int column) {
  if (result.isNull(row, column)) return std::nullopt;
  return std::stod(result.text(row, column));
}

// The length is tested first, so the fixed positions read after it exist.
bool isIsoDate(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (text[i] < '0' || text[i] > '9') return false;
  // The positions hold digits by now, so std::stoi cannot throw here. DateParts is filled in the
  // order month, day, year.
  const DateParts parts{std::stoi(text.substr(5, 2)), std::stoi(text.substr(8, 2)),
                        std::stoi(text.substr(0, 4))};
  if (parts.year < 1900 || parts.year > 2099) return false;
  // A day past its month's end runs on into the next month: not a date of the page.
  return serialToDate(daySerial(parts)) == parts;
}

// Gives nothing for a store without a row. The two dates come back as empty text when NULL, but
// the status stays NULL in the SQL and is tested here, so that "no night yet" is not read as
// status 0.
std::optional<StoreHeading> storeHeading(OfficeConnection& db, int store) {
  OfficeResult row = db.runPrepared("store_heading", {std::to_string(store)});
  if (row.rows() != 1) return std::nullopt;
  StoreHeading heading{row.text(0, 0), row.text(0, 1), row.text(0, 2), std::nullopt};
  if (!row.isNull(0, 3)) heading.lastNightStatus = static_cast<int>(row.number(0, 3));
  return heading;
}

// Works in three steps: find the fiscal year and period of the store's current day, fetch the sums
// by year and period, then walk back from the current period to fill the slots. Periods without a
// sum keep their slot with no value, so the result has either no entries or exactly kChartPeriods.
std::vector<PeriodSales> lastPeriods(OfficeConnection& db, int store) {
  const std::string number = std::to_string(store);
  OfficeResult current = db.runPrepared("store_current_period", {number});
  // The statement joins the store to the row of its current day, so a store with no current day,
  // or with no row for it, ends here.
  if (current.rows() != 1) return {};
  const int year = static_cast<int>(current.number(0, 0));
  const int period = static_cast<int>(current.number(0, 1));
  // The current period of the year before only to the same day of the period.
  OfficeResult rows = db.runPrepared(
      "store_periods", {number, std::to_string(year), std::to_string(period), current.text(0, 2)});
  // Keyed by fiscal year and period. A key can be present with no value, when the days exist but
  // their net sales are NULL; the slots then stay empty, just as for a missing key.
  std::map<std::pair<int, int>, std::optional<double>> sales;
  int periodsInYear = 0;
  for (int row = 0; row < rows.rows(); ++row) {
    const int p = static_cast<int>(rows.number(row, 1));
    sales[{static_cast<int>(rows.number(row, 0)), p}] = optionalNumber(rows, row, 2);
    // The highest period number seen in the years fetched tells where a year wraps.
    periodsInYear = std::max(periodsInYear, p);
  }
  // A year's periods are those its days show; with less than a year sent, thirteen.
  if (periodsInYear < 12) periodsInYear = 13;
  std::vector<PeriodSales> out(kChartPeriods);
  int y = year;
  int p = period;
  // Filled from the back, since the walk goes from new to old while the result is oldest first.
  // With 13 periods a year and period 3 of 2026 as the current one, out[12] is period 3 of 2026,
  // out[10] is period 1, out[9] is period 13 of 2025 and out[0] is period 4 of 2025.
  for (int i = kChartPeriods - 1; i >= 0; --i) {
    PeriodSales& slot = out[static_cast<size_t>(i)];
    slot.fiscalYear = y;
    slot.period = p;
    if (auto found = sales.find({y, p}); found != sales.end()) slot.sales = found->second;
    if (auto found = sales.find({y - 1, p}); found != sales.end()) slot.lastYear = found->second;
    // Below period 1 the walk steps into the last period of the previous fiscal year, so the year
    // must change together with the period.
    if (--p < 1) {
      p = periodsInYear;
      --y;
    }
  }
  return out;
}

WebTable periodsTable(const std::vector<PeriodSales>& periods) {
  WebTable table;
  table.columns = {{"Fiscal year", false, ""},
                   {"Period", false, ""},
                   {"Net sales", true, ""},
                   {"Last year", true, ""},
                   {"+/- %", true, ""}};
  for (const PeriodSales& p : periods) {
    // Stays empty when either figure is missing or last year's is zero, which would divide by
    // zero. Dividing by the absolute value keeps the sign equal to the direction of change: 110
    // against 100 gives 10.0, and 50 against -100 gives 150.0, a rise.
    std::optional<double> change;
    if (p.sales && p.lastYear && *p.lastYear != 0)
      change = (*p.sales - *p.lastYear) / std::fabs(*p.lastYear) * 100.0;
    table.addRow({std::to_string(p.fiscalYear), std::to_string(p.period), moneyText(p.sales),
                  moneyText(p.lastYear), percentText(change)});
  }
  return table;
}

namespace {

// A round step for about five grid lines up to `top`.
double gridStep(double top) {
  // With no positive sales there is no logarithm to take; a step of 1 still gives the chart an
  // axis.
  if (top <= 0) return 1;
  const double rough = top / 5;
  // The power of ten at or below the rough step. For a top of 12000 the rough step is 2400 and the
  // magnitude 1000; the factors 1 and 2 fall short, 2.5 fits, and the step is 2500.
  const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
  for (double factor : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (factor * magnitude >= rough) return factor * magnitude;
  // Reached only if rounding in the logarithm or the power leaves even the factor 10 below the
  // rough step.
  return 10 * magnitude;
}

std::string number(double value, int decimals = 0) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// "12,500" for the axis.
std::string axisAmount(double value) {
  std::string digits = number(value);
  // Commas go in from the right, so the positions still to come do not shift. "12500" gets one at
  // position 2. The limit of 1 for a negative number prevents "-,500".
  for (int at = static_cast<int>(digits.size()) - 3; at > (digits[0] == '-' ? 1 : 0); at -= 3)
    digits.insert(static_cast<size_t>(at), ",");
  return digits;
}

}  // namespace

// Scales the axis to the highest amount, then writes grid, axes, a group of two bars per period
// and the legend, in that order, so that bars lie over the grid lines. The text put in is fixed
// words and formatted numbers, which is why nothing here passes through htmlEscape(); a store's
// name added to the chart would need it.
std::string periodChartSvg(const std::vector<PeriodSales>& periods) {
  constexpr double width = 960, height = 300, left = 80, right = 20, top = 30, bottom = 50;
  const double plotWidth = width - left - right, plotHeight = height - top - bottom;
  // Starts at zero, so missing or negative amounts cannot pull the scale below the base line.
  double highest = 0;
  for (const PeriodSales& p : periods)
    highest = std::max({highest, p.sales.value_or(0), p.lastYear.value_or(0)});
  const double step = gridStep(highest);
  // Rounded up to a whole step, so the top grid line is at or above the highest bar: 12000 with a
  // step of 2500 gives 12500. The minimum of one step keeps yOf() from dividing by zero when there
  // are no sales. SVG's y grows downward, hence the subtraction there: 0 lands at 250, 6250 at 140
  // and 12500 at 30.
  const double axisTop = std::max(step, std::ceil(highest / step) * step);
  auto yOf = [&](double value) { return top + plotHeight - value / axisTop * plotHeight; };

  std::string svg = "<svg class=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    number(width) + "\" height=\"" + number(height) + "\" viewBox=\"0 0 " +
                    number(width) + " " + number(height) +
                    "\" role=\"img\" aria-label=\"Net sales by fiscal period, this year and "
                    "the year before\">\n";
  // The half step of slack lets the top line be drawn even if repeated addition ends slightly
  // above axisTop, and is too small to admit another line.
  for (double tick = 0; tick <= axisTop + step / 2; tick += step) {
    const std::string y = number(yOf(tick), 1);
    svg += "<line class=\"grid\" x1=\"" + number(left) + "\" x2=\"" + number(width - right) +
           "\" y1=\"" + y + "\" y2=\"" + y + "\"/>";
    svg += "<text class=\"tick\" x=\"" + number(left - 6) + "\" y=\"" + y +
           "\" text-anchor=\"end\" dominant-baseline=\"middle\">" + axisAmount(tick) + "</text>\n";
  }
  svg += "<line class=\"axis\" x1=\"" + number(left) + "\" x2=\"" + number(left) + "\" y1=\"" +
         number(top) + "\" y2=\"" + number(top + plotHeight) + "\"/>";
  svg += "<line class=\"axis\" x1=\"" + number(left) + "\" x2=\"" + number(width - right) +
         "\" y1=\"" + number(top + plotHeight) + "\" y2=\"" + number(top + plotHeight) + "\"/>\n";
  svg += "<text class=\"label\" transform=\"translate(16 " + number(top + plotHeight / 2) +
         ") rotate(-90)\" text-anchor=\"middle\">Net sales</text>\n";
  // An empty vector counts as one slot, which avoids a division by zero and leaves an empty chart.
  // Thirteen periods get about 66 units each.
  const double slot = plotWidth / static_cast<double>(std::max<size_t>(periods.size(), 1));
  // Two bars of 0.36 after a margin of 0.12 fill a slot up to 0.84; the remaining 0.16 separates
  // it from the next. The widths and the offsets below have to change together.
  const double bar = slot * 0.36;
  for (size_t i = 0; i < periods.size(); ++i) {
    const PeriodSales& p = periods[i];
    const double x = left + slot * static_cast<double>(i);
    svg += "<g class=\"period\" data-year=\"" + std::to_string(p.fiscalYear) + "\" data-period=\"" +
           std::to_string(p.period) + "\"><title>Period " + std::to_string(p.period) + " " +
           std::to_string(p.fiscalYear) + ": " + (p.sales ? moneyText(p.sales) : "no sales") +
           ", last year " + (p.lastYear ? moneyText(p.lastYear) : "none") + "</title>";
    // A missing, zero or negative amount gets no bar, since a rect cannot have a negative height.
    // The amount can still be read in the group's title.
    auto drawBar = [&](std::optional<double> value, double at, const char* cssClass) {
      if (!value || *value <= 0) return;
      const double y = yOf(*value);
      svg += "<rect class=\"" + std::string(cssClass) + "\" x=\"" + number(at, 1) + "\" y=\"" +
             number(y, 1) + "\" width=\"" + number(bar, 1) + "\" height=\"" +
             number(top + plotHeight - y, 1) + "\"/>";
    };
    drawBar(p.lastYear, x + slot * 0.12, "last-year");
    drawBar(p.sales, x + slot * 0.12 + bar, "this-year");
    svg += "<text class=\"tick\" x=\"" + number(x + slot / 2, 1) + "\" y=\"" +
           number(top + plotHeight + 16) + "\" text-anchor=\"middle\">P" +
           std::to_string(p.period) + "</text>";
    // The fiscal year is written under the first slot and wherever a new year begins, so that
    // equal period numbers can be told apart.
    if (i == 0 || p.period == 1)
      svg += "<text class=\"tick\" x=\"" + number(x + slot / 2, 1) + "\" y=\"" +
             number(top + plotHeight + 30) + "\" text-anchor=\"middle\">" +
             std::to_string(p.fiscalYear) + "</text>";
    svg += "</g>\n";
  }
  svg += "<text class=\"label\" x=\"" + number(left + plotWidth / 2) + "\" y=\"" +
         number(height - 4) + "\" text-anchor=\"middle\">Fiscal period</text>\n";
  svg += "<rect class=\"last-year\" x=\"" + number(width - 250) +
         "\" y=\"8\" width=\"12\" height=\"12\"/><text class=\"tick\" x=\"" + number(width - 234) +
         "\" y=\"18\">Year before</text>";
  svg += "<rect class=\"this-year\" x=\"" + number(width - 140) +
         "\" y=\"8\" width=\"12\" height=\"12\"/><text class=\"tick\" x=\"" + number(width - 124) +
         "\" y=\"18\">This year</text>\n";
  return svg + "</svg>\n";
}

WebTable dayTable(OfficeConnection& db, int store, const std::string& isoDate) {
  WebTable table;
  table.columns = {{"Field", true, ""},
                   {"Name", false, ""},
                   {"Account", false, ""},
                   {"Side", false, ""},
                   {"Amount", true, ""}};
  // A day that was sent gives a row for every field number, with empty names where the store
  // defines none; a day that was not sent gives no row at all.
  OfficeResult rows = db.runPrepared("store_day", {std::to_string(store), isoDate});
  for (int row = 0; row < rows.rows(); ++row)
    table.addRow({rows.text(row, 0), rows.text(row, 1), rows.text(row, 2), rows.text(row, 3),
                  moneyText(optionalNumber(rows, row, 4))});
  return table;
}

std::string dayCaption(OfficeConnection& db, int store, const std::string& isoDate) {
  // Runs the same statement as dayTable(). The day's name, year, period and day of period repeat
  // on every row, so the first row is enough.
  OfficeResult rows = db.runPrepared("store_day", {std::to_string(store), isoDate});
  if (rows.rows() == 0) return {};
  return rows.text(0, 5) + " " + shownDate(isoDate) + ", fiscal year " + rows.text(0, 6) +
         ", period " + rows.text(0, 7) + ", day " + rows.text(0, 8) + " of the period";
}

WebTable reportsTable(OfficeConnection& db, int store, bool withPdf) {
  WebTable table;
  table.columns = {{"Night", false, ""},
                   {"Folder", false, ""},
                   {"Report", false, ""},
                   {"Characters", true, ""},
                   {"Text", false, ""}};
  if (withPdf) table.columns.push_back({"PDF", false, ""});
  const std::string number = std::to_string(store);
  OfficeResult rows = db.runPrepared("store_reports", {number});
  for (int row = 0; row < rows.rows(); ++row) {
    // The link carries the ISO date, as the database wrote it, while the cell shows the rearranged
    // one. Folder and name are free text and are encoded, so that a '&' in a name does not start a
    // new parameter.
    const std::string query = "?date=" + rows.text(row, 0) +
                              "&folder=" + urlEncode(rows.text(row, 1)) +
                              "&name=" + urlEncode(rows.text(row, 2));
    // Six cells are passed even without the PDF column; addRow() cuts them to the number of
    // columns, so "PDF" then drops out. The link() calls work on the last row and must follow this
    // one.
    table.addRow({shownDate(rows.text(row, 0)), rows.text(row, 1), rows.text(row, 2),
                  rows.text(row, 3), "text", "PDF"});
    table.link(4, "/store/" + number + "/report" + query);
    // Without the PDF column a row has no link slot 5, so this condition must match the one that
    // adds the column.
    if (withPdf) table.link(5, "/store/" + number + "/report.pdf" + query);
  }
  return table;
}

std::optional<std::string> reportBody(OfficeConnection& db, int store, const std::string& isoDate,
                                      const std::string& folder, const std::string& name) {
  OfficeResult row =
      db.runPrepared("store_report_body", {std::to_string(store), isoDate, folder, name});
  // A missing report gives no value, while a report with an empty body gives an empty string; a
  // caller can tell the two apart.
  if (row.rows() != 1) return std::nullopt;
  return row.text(0, 0);
}

WebTable journalTable(OfficeConnection& db, int store, const std::string& isoDate) {
  WebTable table;
  table.columns = {{"Line", true, ""},
                   {"Account", false, ""},
                   {"Descriptor", false, ""},
                   {"Debit", true, ""},
                   {"Credit", true, ""}};
  OfficeResult rows = db.runPrepared("store_journal", {std::to_string(store), isoDate});
  // A debit or credit that is NULL becomes an empty cell, not "0.00".
  for (int row = 0; row < rows.rows(); ++row)
    table.addRow({rows.text(row, 0), rows.text(row, 1), rows.text(row, 2),
                  moneyText(optionalNumber(rows, row, 3)),
                  moneyText(optionalNumber(rows, row, 4))});
  return table;
}

}  // namespace kps

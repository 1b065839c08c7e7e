/*
 * Loads the stores with their sales figures from the office database and lays them out as a sorted
 * table with a chain total. ChainFigures::prepare must have run on a connection before stores uses
 * it, since the statements are called by name. The store list is queried on each call, but the
 * costlier figures only for stores whose version text differs from the one in kept_, which mutex_
 * guards. chainTable then works on the finished list alone, without the database.
 */
#include "office/web_chain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "office/web_store.h"

namespace kps {
namespace {

// stores() reads these columns by position. In PostgreSQL xmin names the transaction that wrote
// the row, so any update of a store's row changes its version text. Missing dates become empty
// text, but the status stays null and needs its own test.
constexpr const char* kStoresSql =
    "SELECT store, name, xmin::text || '/' || data_version, coalesce(current_day::text, ''),"
    " coalesce(last_night_date::text, ''), last_night_status FROM office.stores ORDER BY store";

// The figures of the stores in $1, as of each one's current date, from its days of this
// fiscal year and the one before (index days_by_period).
constexpr const char* kFiguresSql = R"(
WITH wanted AS (SELECT DISTINCT unnest($1::integer[]) AS store),
named AS MATERIALIZED (
  SELECT w.store,
    min(f.field) FILTER (WHERE upper(btrim(f.descriptor)) = 'NET SALES') AS ns,
    min(f.field) FILTER (WHERE upper(btrim(f.descriptor)) = 'FOOD COST') AS fc,
    min(f.field) FILTER (WHERE upper(btrim(f.descriptor)) = 'CASH OVER/SHORT') AS os
  FROM wanted w LEFT JOIN office.field_definitions f ON f.store = w.store
  GROUP BY w.store),
cur AS MATERIALIZED (
  SELECT n.store, n.ns, n.fc, n.os, d.fiscal_year AS fy, d.period AS p, d.day_of_period AS dp
    FROM named n JOIN office.stores s ON s.store = n.store
    JOIN office.days d ON d.store = s.store AND d.business_date = s.current_day)
SELECT c.store,
  sum(d.totals[c.ns]) FILTER (WHERE d.fiscal_year = c.fy AND d.period = c.p AND d.day_of_period = c.dp),
  sum(d.totals[c.ns]) FILTER (WHERE d.fiscal_year = c.fy - 1 AND d.period = c.p AND d.day_of_period = c.dp),
  sum(d.totals[c.ns]) FILTER (WHERE d.fiscal_year = c.fy AND d.period = c.p AND d.day_of_period <= c.dp),
  sum(d.totals[c.ns]) FILTER (WHERE d.fiscal_year = c.fy - 1 AND d.period = c.p AND d.day_of_period <= c.dp),
  sum(d.totals[c.ns]) FILTER (WHERE d.fiscal_year = c.fy AND (d.period, d.day_of_period) <= (c.p, c.dp)),
  sum(d.totals[c.ns]) FILTER (WHERE d.fiscal_year = c.fy - 1 AND (d.period, d.day_of_period) <= (c.p, c.dp)),
  sum(d.totals[c.os]) FILTER (WHERE d.fiscal_year = c.fy AND d.period = c.p AND d.day_of_period = c.dp),
  sum(d.totals[c.fc]) FILTER (WHERE d.fiscal_year = c.fy AND d.period = c.p AND d.day_of_period <= c.dp)
FROM cur c JOIN office.days d ON d.store = c.store AND d.fiscal_year BETWEEN c.fy - 1 AND c.fy
GROUP BY c.store)";

// Columns 1 to 8 follow the order of the sums in kFiguresSql. Its year to date compares (period,
// day) pairs: at period 5, day 3 it takes all of periods 1 to 4 and days 1 to 3 of period 5. A
// store without a day record for its current date returns no row and keeps its figures empty.
void readFigures(OfficeConnection& db, const std::vector<int>& stores,
                 std::map<int, ChainStore*>& into) {
  std::string list = "{";
  // Writes a PostgreSQL array literal for $1: stores 3 and 12 give "{3,12}".
  for (size_t i = 0; i < stores.size(); ++i) list += (i ? "," : "") + std::to_string(stores[i]);
  list += "}";
  OfficeResult result = db.runPrepared("chain_figures", {list});
  for (int row = 0; row < result.rows(); ++row) {
    auto found = into.find(static_cast<int>(result.number(row, 0)));
    if (found == into.end()) continue;
    ChainStore& s = *found->second;
    s.day = optionalNumber(result, row, 1);
    s.dayLastYear = optionalNumber(result, row, 2);
    s.periodToDate = optionalNumber(result, row, 3);
    s.periodLastYear = optionalNumber(result, row, 4);
    s.yearToDate = optionalNumber(result, row, 5);
    s.yearLastYear = optionalNumber(result, row, 6);
    s.overShort = optionalNumber(result, row, 7);
    s.foodCost = optionalNumber(result, row, 8);
  }
}

}  // namespace

void ChainFigures::prepare(OfficeConnection& db) {
  db.prepare("chain_stores", kStoresSql);
  db.prepare("chain_figures", kFiguresSql);
}

std::vector<ChainStore> ChainFigures::stores(OfficeConnection& db,
                                             const std::optional<std::set<int>>& allowed) {
  OfficeResult rows = db.runPrepared("chain_stores", {});
  std::vector<ChainStore> out;
  std::vector<std::string> versions;
  std::string latestNight;
  for (int row = 0; row < rows.rows(); ++row) {
    // Taken before the filter, so a viewer allowed only a few stores still sees them measured
    // against the whole chain's latest night. The comparison is of text, which follows date order
    // as long as dates come as year, month, day.
    latestNight = std::max(latestNight, rows.text(row, 4));
    const int store = static_cast<int>(rows.number(row, 0));
    if (allowed && !allowed->count(store)) continue;
    ChainStore s;
    s.store = store;
    s.name = rows.text(row, 1);
    s.currentDay = rows.text(row, 3);
    s.lastNightDate = rows.text(row, 4);
    if (!rows.isNull(row, 5)) s.lastNightStatus = static_cast<int>(rows.number(row, 5));
    out.push_back(std::move(s));
    versions.push_back(rows.text(row, 2));
  }

  std::vector<int> stale;
  // Holds pointers into out, which must not grow or be reordered from here until the figures are
  // read.
  std::map<int, ChainStore*> toRead;
  {
    // The lock is released before the query, so a slow database does not hold up other callers.
    // Two of them may read the same store at once, and the later one's entry stays.
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < out.size(); ++i) {
      auto found = kept_.find(out[i].store);
      if (found != kept_.end() && found->second.version == versions[i]) {
        // Replaces the whole entry, name and dates included, which fits because the version covers
        // the store's row.
        out[i] = found->second.figures;
      } else {
        stale.push_back(out[i].store);
        toRead[out[i].store] = &out[i];
      }
    }
  }
  if (!stale.empty()) {
    readFigures(db, stale, toRead);
    std::lock_guard lock(mutex_);
    // The versions were read before the figures. If a push commits in between, newer figures are
    // kept under the older version, and the next call reads them again. Stores that returned no
    // row are kept too, so they are not queried again until their version changes.
    for (size_t i = 0; i < out.size(); ++i)
      if (toRead.count(out[i].store)) kept_[out[i].store] = {versions[i], out[i]};
  }
  // The outcome depends on the other stores' nights too: never kept.
  for (ChainStore& s : out) {
    // The date is tested before the status: with a latest night of 2026-12-21, a store last seen
    // on 2026-12-20 is not reported, whatever its old status was.
    if (s.lastNightDate.empty() || s.lastNightDate < latestNight)
      s.outcome = ChainStore::Outcome::notReported;
    else if (s.lastNightStatus.value_or(0) != 0)
      s.outcome = ChainStore::Outcome::failed;
    else
      s.outcome = ChainStore::Outcome::ok;
  }
  return out;
}

namespace {

std::optional<double> change(std::optional<double> now, std::optional<double> before) {
  if (!now || !before || *before == 0) return std::nullopt;
  // Dividing by the absolute value keeps the sign meaning better or worse: from 120 to 90 is -25,
  // and from -50 to -25 is +50.
  return (*now - *before) / std::fabs(*before) * 100.0;
}

std::optional<double> share(std::optional<double> part, std::optional<double> whole) {
  if (!part || !whole || *whole == 0) return std::nullopt;
  return *part / *whole * 100.0;
}

std::string outcomeText(const ChainStore& s) {
  switch (s.outcome) {
    case ChainStore::Outcome::notReported:
      return "NOT REPORTED";
    case ChainStore::Outcome::failed:
      // The status has a value here, because stores() sets this outcome only for a status that is
      // present and not zero.
      return "FAILED (" + std::to_string(*s.lastNightStatus) + ")";
    case ChainStore::Outcome::ok:
      break;
  }
  return "ok";
}

void add(std::optional<double>& sum, std::optional<double> value) {
  // The sum stays empty until a first value arrives, so a column without figures is not totalled
  // as 0.
  if (value) sum = sum.value_or(0) + *value;
}

using Key = std::function<std::optional<double>(const ChainStore&)>;

const std::map<std::string, Key>& numericKeys() {
  // These names must match the sort keys of the columns in chainTable; an unmatched one falls back
  // to store order.
  static const std::map<std::string, Key> keys = {
      {"day", [](const ChainStore& s) { return s.day; }},
      {"day_change", [](const ChainStore& s) { return change(s.day, s.dayLastYear); }},
      {"ptd", [](const ChainStore& s) { return s.periodToDate; }},
      {"ptd_change", [](const ChainStore& s) { return change(s.periodToDate, s.periodLastYear); }},
      {"ytd", [](const ChainStore& s) { return s.yearToDate; }},
      {"ytd_change", [](const ChainStore& s) { return change(s.yearToDate, s.yearLastYear); }},
      {"over_short", [](const ChainStore& s) { return s.overShort; }},
      {"food_cost", [](const ChainStore& s) { return share(s.foodCost, s.periodToDate); }},
  };
  return keys;
}

// True when a comes before b in the order asked for (stores without the figure last).
bool before(const ChainStore& a, const ChainStore& b, const ChainView& view) {
  // Stores with a problem come first whatever the sort column or direction.
  const bool aProblem = a.outcome != ChainStore::Outcome::ok;
  const bool bProblem = b.outcome != ChainStore::Outcome::ok;
  if (aProblem != bProblem) return aProblem;
  auto key = numericKeys().find(view.sort);
  if (key != numericKeys().end()) {
    const auto x = key->second(a);
    const auto y = key->second(b);
    // This ignores the direction, so stores without the figure stay last when descending too.
    // Equal figures fall through to the store number.
    if (x.has_value() != y.has_value()) return x.has_value();
    if (x && *x != *y) return view.descending ? *x > *y : *x < *y;
  } else if (view.sort == "name" && a.name != b.name) {
    return view.descending ? a.name > b.name : a.name < b.name;
  } else if (view.sort == "store" && view.descending) {
    return a.store > b.store;
  }
  return a.store < b.store;
}

}  // namespace

WebTable chainTable(const std::vector<ChainStore>& stores, const ChainView& view) {
  WebTable table;
  table.columns = {{"Store", false, "store"},         {"Name", false, "name"},
                   {"Last night", false, ""},         {"Last day", false, ""},
                   {"Day's sales", true, "day"},      {"Last year", true, ""},
                   {"+/- %", true, "day_change"},     {"Period to date", true, "ptd"},
                   {"Last year", true, ""},           {"+/- %", true, "ptd_change"},
                   {"Year to date", true, "ytd"},     {"Last year", true, ""},
                   {"+/- %", true, "ytd_change"},     {"Over/short", true, "over_short"},
                   {"Food cost %", true, "food_cost"}};
  std::vector<const ChainStore*> order;
  for (const ChainStore& s : stores) order.push_back(&s);
  // Sorts pointers, leaving the caller's list in its own order.
  std::stable_sort(order.begin(), order.end(),
                   [&](const ChainStore* a, const ChainStore* b) { return before(*a, *b, view); });
  ChainStore total;
  std::optional<double> foodCostSales;
  // The chain's changes are like for like: of the stores with a figure for last year.
  std::optional<double> dayCompared, periodCompared, yearCompared;
  for (const ChainStore* s : order) {
    char number[16];
    // Store 7 is shown as "007", while its link uses the plain number.
    std::snprintf(number, sizeof number, "%03d", s->store);
    table.addRow({number, s->name, outcomeText(*s), shownDate(s->currentDay), moneyText(s->day),
                  moneyText(s->dayLastYear), percentText(change(s->day, s->dayLastYear)),
                  moneyText(s->periodToDate), moneyText(s->periodLastYear),
                  percentText(change(s->periodToDate, s->periodLastYear)), moneyText(s->yearToDate),
                  moneyText(s->yearLastYear), percentText(change(s->yearToDate, s->yearLastYear)),
                  moneyText(s->overShort), percentText(share(s->foodCost, s->periodToDate))},
                 s->outcome == ChainStore::Outcome::ok ? "" : "problem");
    table.link(0, "/store/" + std::to_string(s->store));
    // Marks go by column position, 2 for the last night and 13 for over/short, so a column
    // inserted before them means changing these numbers.
    if (s->outcome != ChainStore::Outcome::ok) table.mark(2, "alert");
    // Shortages count like overages. The half cent makes the test agree with rounded amounts: with
    // a limit of 5.00, 4.996 is marked.
    if (s->overShort && std::fabs(*s->overShort) >= view.overShortLimit - 0.005)
      table.mark(13, "alert");
    // If one store sold 110 against 100 last year and a new one sold 50, the chain's sales are 160
    // but its change is 10 percent, from 110 against 100, not 60.
    if (s->dayLastYear) add(dayCompared, s->day);
    if (s->periodLastYear) add(periodCompared, s->periodToDate);
    if (s->yearLastYear) add(yearCompared, s->yearToDate);
    add(total.day, s->day);
    add(total.dayLastYear, s->dayLastYear);
    add(total.periodToDate, s->periodToDate);
    add(total.periodLastYear, s->periodLastYear);
    add(total.yearToDate, s->yearToDate);
    add(total.yearLastYear, s->yearLastYear);
    add(total.overShort, s->overShort);
    // Food cost against the net sales of the stores that name a food cost field.
    if (s->foodCost && s->periodToDate) {
      // With food cost 30 on sales of 100 in one store, and sales of 100 without a food cost in
      // another, the chain shows 30 percent, not 15.
      add(total.foodCost, s->foodCost);
      add(foodCostSales, s->periodToDate);
    }
  }
  // Added after the loop, so the total stays at the bottom in any sort order.
  table.addRow(
      {"", "CHAIN", std::to_string(order.size()) + " stores", "", moneyText(total.day),
       moneyText(total.dayLastYear), percentText(change(dayCompared, total.dayLastYear)),
       moneyText(total.periodToDate), moneyText(total.periodLastYear),
       percentText(change(periodCompared, total.periodLastYear)), moneyText(total.yearToDate),
       moneyText(total.yearLastYear), percentText(change(yearCompared, total.yearLastYear)),
       moneyText(total.overShort), percentText(share(total.foodCost, foodCostSales))},
      "total");
  return table;
}

}  // namespace kps

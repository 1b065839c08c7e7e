#pragma once
// The chain page's figures: every store with last night's outcome, its net sales of the
// last day it sent, period to date and year to date, the same span of the previous fiscal
// year (the same period number and day of the period), the day's cash over/short and the
// period's food cost. Net sales, food cost and cash over/short are the fields the store's
// definitions name "NET SALES", "FOOD COST" and "CASH OVER/SHORT".
//
// A store's figures are computed by the database once and kept until its row in
// office.stores changes: every write of its days or definitions bumps the row's
// data_version, so a page asks only for the stores' rows and for the figures of the
// stores that changed.

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "office/office_database.h"
#include "office/web_table.h"

namespace kps {

struct ChainStore {
  int store = 0;
  std::string name;
  std::string currentDay;  // ISO date of the last day it sent; empty: none
  std::string lastNightDate;
  std::optional<int> lastNightStatus;
  std::optional<double> day, dayLastYear, periodToDate, periodLastYear, yearToDate, yearLastYear,
      overShort, foodCost;

  enum class Outcome { ok, failed, notReported };
  Outcome outcome = Outcome::ok;
};

class ChainFigures {
 public:
  // The statements this needs, prepared on a connection of the web view.
  static void prepare(OfficeConnection& db);

  // Every store (or the allowed ones), ordered by number, with the outcome of its last
  // night against the chain's latest night.
  std::vector<ChainStore> stores(OfficeConnection& db, const std::optional<std::set<int>>& allowed);

 private:
  struct Kept {
    std::string version;
    ChainStore figures;
  };
  std::mutex mutex_;
  std::map<int, Kept> kept_;
};

struct ChainView {
  std::string sort;  // a column's key; empty: by store
  bool descending = false;
  double overShortLimit = 10.0;  // cash over/short at or beyond this is marked
};

// The chain's table: stores that did not report or whose night failed first, then the
// others, each group in the order asked for; the chain's totals last.
WebTable chainTable(const std::vector<ChainStore>& stores, const ChainView& view);

}  // namespace kps

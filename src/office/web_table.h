#pragma once
// The tables of the web view, each shown as HTML and downloadable as CSV (RFC 4180,
// UTF-8) from the same cells: what a page shows is what its CSV holds.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kps {

struct WebColumn {
  std::string title;
  bool numeric = false;  // right-aligned; its cells are numbers written by moneyText()
  std::string sortKey;   // non-empty: the column's heading links to ?sort=KEY
};

struct WebTable {
  std::vector<WebColumn> columns;
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> rowClasses;          // per row, may be empty ("problem", "total")
  std::vector<std::vector<std::string>> links;  // per row and column, may be empty
  std::vector<std::vector<std::string>> marks;  // per row and column: a class, may be empty

  void addRow(std::vector<std::string> cells, std::string rowClass = {});
  void link(size_t column, std::string href) { links.back()[column] = std::move(href); }
  void mark(size_t column, std::string cssClass) { marks.back()[column] = std::move(cssClass); }
};

// Text made safe inside HTML elements and attribute values.
std::string htmlEscape(std::string_view text);

// A query value made safe inside a URL ("%2F" for '/', ...).
std::string urlEncode(std::string_view text);

// "1234.50", "-3.00": two decimals, as both the page and the CSV show an amount; nothing
// for no value.
std::string moneyText(std::optional<double> value);
// "12-21-2026" for "2026-12-21": dates as the suite shows them (anything else as it is).
std::string shownDate(const std::string& iso);

// "12.3": one decimal, for percentages.
std::string percentText(std::optional<double> value);

// The table as CSV: a heading line and a line a row, CRLF line ends, fields quoted where
// they hold a quote, comma or line end. A text cell that begins with = + - @ or a tab
// gets a leading apostrophe, so that a spreadsheet shows it instead of running it.
std::string csvOf(const WebTable& table);

// The table as an HTML <table>; the headings of sortable columns link to
// `sortBase` + "sort=KEY" (and "&dir=desc" for the column sorted ascending now).
struct SortState {
  std::string key;
  bool descending = false;
};
std::string htmlOf(const WebTable& table, const std::string& sortBase = {},
                   const SortState& sorted = {});

}  // namespace kps

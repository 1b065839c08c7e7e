/*
 * Holds a table's cells once and writes them out as HTML or CSV, along with the formatting of
 * amounts, percentages and dates that fills those cells. Cells are stored as plain text; escaping
 * happens on the way out, by htmlOf() for the page and by appendCsvLine() for the download, so a
 * caller must not escape them beforehand. The columns have to be set before the first row, as
 * addRow() sizes everything by them.
 */
#include "office/web_table.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace kps {

// Short rows are padded with empty cells and long ones cut. Links and marks get the same width,
// which lets htmlOf() index all three by column without checks.
void WebTable::addRow(std::vector<std::string> cells, std::string rowClass) {
  cells.resize(columns.size());
  rows.push_back(std::move(cells));
  rowClasses.push_back(std::move(rowClass));
  links.emplace_back(columns.size());
  marks.emplace_back(columns.size());
}

std::string htmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Works on bytes, so a UTF-8 letter becomes several escapes: bytes C3 A9 give "%C3%A9". The
// unsigned type matters, since a negative char would break both isalnum() and the index into the
// hex digits. A space becomes "%20", not '+'.
std::string urlEncode(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) != 0 || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// An infinite or NaN value is shown as no value. -0.004 rounds to a negative zero, which the
// assignment of 0 turns into "0.00".
std::string moneyText(std::optional<double> value) {
  if (!value || !std::isfinite(*value)) return {};
  char text[64];
  // Rounded once here, so that the page, the CSV and the totals agree to the cent.
  double cents = std::round(*value * 100.0);
  if (cents == 0) cents = 0;  // no "-0.00"
  std::snprintf(text, sizeof text, "%.2f", cents / 100.0);
  return text;
}

std::string percentText(std::optional<double> value) {
  if (!value || !std::isfinite(*value)) return {};
  char text[64];
  double tenths = std::round(*value * 10.0);
  if (tenths == 0) tenths = 0;
  std::snprintf(text, sizeof text, "%.1f", tenths / 10.0);
  return text;
}

// Goes by length alone: any text of ten characters is rearranged.
std::string shownDate(const std::string& iso) {
  if (iso.size() != 10) return iso;
  return iso.substr(5, 2) + "-" + iso.substr(8, 2) + "-" + iso.substr(0, 4);
}

namespace {

// A quote inside a quoted field is doubled: a"b becomes "a""b".
std::string csvField(const std::string& text) {
  if (text.find_first_of("\",\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// A text that a spreadsheet would run as a formula (a store's name "=HYPERLINK(...)")
// is kept as text by a leading apostrophe; amounts are left as they are.
std::string inertText(const std::string& text) {
  if (!text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos)
    return "'" + text;
  return text;
}

void appendCsvLine(std::string& out, const std::vector<std::string>& fields,
                   const std::vector<WebColumn>& columns) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out += ',';
    // The apostrophe is added before quoting so that it ends up inside the quotes. Numeric columns
    // skip it, or "-3.00" would turn into text.
    out += csvField(columns[i].numeric ? fields[i] : inertText(fields[i]));
  }
  out += "\r\n";
}

}  // namespace

std::string csvOf(const WebTable& table) {
  std::string out;
  std::vector<std::string> heading;
  for (const WebColumn& column : table.columns) heading.push_back(column.title);
  // Titles follow the same rule as cells, so "+/- %" stays unchanged as the title of a numeric
  // column.
  appendCsvLine(out, heading, table.columns);
  for (const auto& row : table.rows) appendCsvLine(out, row, table.columns);
  return out;
}

// `sortBase` must already end in '?' or '&', as "sort=" is appended directly. Without it, or
// without a sort key, a heading is plain text.
std::string htmlOf(const WebTable& table, const std::string& sortBase, const SortState& sorted) {
  std::string out = "<table>\n<thead><tr>";
  for (const WebColumn& column : table.columns) {
    out += column.numeric ? "<th class=\"n\">" : "<th>";
    if (!column.sortKey.empty() && !sortBase.empty()) {
      const bool current = sorted.key == column.sortKey;
      std::string href = sortBase + "sort=" + urlEncode(column.sortKey);
      // The column sorted ascending now links to descending; any other state links to ascending by
      // leaving "dir" out.
      if (current && !sorted.descending) href += "&dir=desc";
      // The address is escaped as a whole, once, so its '&' becomes "&amp;". The arrow is added
      // unescaped because it already is an entity.
      out += "<a href=\"" + htmlEscape(href) + "\">" + htmlEscape(column.title);
      if (current) out += sorted.descending ? " &#9660;" : " &#9650;";
      out += "</a>";
    } else {
      out += htmlEscape(column.title);
    }
    out += "</th>";
  }
  out += "</tr></thead>\n<tbody>\n";
  for (size_t r = 0; r < table.rows.size(); ++r) {
    out += table.rowClasses[r].empty() ? "<tr>"
                                       : "<tr class=\"" + htmlEscape(table.rowClasses[r]) + "\">";
    for (size_t c = 0; c < table.columns.size(); ++c) {
      std::string cssClass = table.columns[c].numeric ? "n" : "";
      if (!table.marks[r][c].empty()) cssClass += (cssClass.empty() ? "" : " ") + table.marks[r][c];
      out += cssClass.empty() ? "<td>" : "<td class=\"" + htmlEscape(cssClass) + "\">";
      const std::string& text = table.rows[r][c];
      if (!table.links[r][c].empty())
        out += "<a href=\"" + htmlEscape(table.links[r][c]) + "\">" + htmlEscape(text) + "</a>";
      else
        out += htmlEscape(text);
      out += "</td>";
    }
    out += "</tr>\n";
  }
  return out + "</tbody>\n</table>\n";
}

}  // namespace kps

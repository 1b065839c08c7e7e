#pragma once
// The daily item report the print engine's tests run, as its template (NAME.RPT) and its
// preprocessed template (NAME.PRE) written by hand; the template compiler's tests show
// that the compiler makes the same .PRE from a template with its extensions.

#include <string>
#include <vector>

#include "demo/demo_store.h"

namespace kps::test {

// The daily item report: name, price, quantity, amount (price x quantity), the share of the
// quantity in the whole file's quantity, the running quantity of the group and of the
// report, and the share of the quantity in its group's; grouped by category, records with
// a quantity of 0 left out, grand totals at the end.
struct ItemReport {
  char style = 'S';
  bool summary = false;
  bool formFeeds = false;
  std::string groupField = "3";
  std::string formatSlots = "abcdefgh";  // by column A-H
  std::string secondSortField = "0";

  std::vector<std::string> rpt() const {
    return {
        templateLine(
            'A', {{2, "3"}, {4, "DATA\\"}, {26, formFeeds ? "Y" : "N"}, {27, summary ? "S" : " "}}),
        templateLine(
            'B',
            {{2, "DAILY ITEM SALES"}, {32, "CATEGORY"}, {52, "Y"}, {69, std::string(1, style)}}),
        templateLine('C', {{2, "QUANTITY > 0"}}),
        templateLine('D', {{2,
                            "       ITEM NAME             PRICE    QTY     AMOUNT    PCT"
                            "    RUN  RUNG  GRP%"}}),
        templateLine('E', {{2,
                            "       ------------------   -----  -----  ---------  -----"
                            "  -----  ----- -----"}}),
        templateLine('H', {{2, "A"}, {5, " 01"}, {50, "A"}}),
        templateLine('H', {{2, "N"}, {5, " 02"}, {10, "F2"}, {50, "B"}}),
        templateLine('H', {{2, "N"}, {5, " 04"}, {9, "Y"}, {10, "F4"}, {50, "C"}}),
        templateLine('H', {{2, "N"}, {9, "Y"}, {10, "F2*F4"}, {50, "D"}}),
        templateLine('H', {{2, "P"}, {10, "F4*100/TOTAL(F4)"}, {50, "E"}}),
        templateLine('H', {{2, "N"}, {10, "B"}, {50, "F"}}),
        templateLine('H', {{2, "N"}, {10, "A"}, {50, "G"}}),
        templateLine('H', {{2, "P"}, {10, "F4*100/GROUP(F4)"}, {50, "H"}}),
        templateLine('I', {{2, "A RUNG F4"}}),
        templateLine('I', {{2, "B RUN F4"}}),
    };
  }

  std::vector<std::string> pre() const {
    std::vector<std::string> lines = {
        "0111", "11", " abc", "3", "ASIS", groupField, secondSortField, "0", "W", "", formatSlots,
        "8", "  ab    ", "2", "aAbBcCdDeEfFgGhHi",
        // formats
        "\\                \\", "###.##", "#####", "######.##", "###.#", "#####", "#####", "###.#",
        // literals
        "", "  ", "  ", "  ", "  ", "  ", "  ", "  ", "",
        // line width
        "79",
        // columns A-H
        "", "+0100100000", "+0100300000", "*0100101003", "*0100301601/0000101403", "+0120200000",
        "+0120100000", "*0100301601/0000101303"};
    lines.resize(lines.size() + 18);  // columns I-Z
    lines.insert(lines.end(), {"RUNG+0100300000", "RUN +0100300000"});
    lines.resize(lines.size() + 24);  // variables C-Z
    lines.insert(lines.end(), {">0100301602", "100", "0", "end", "end"});
    return lines;
  }
};

// The same report written with the template compiler's extensions (the sort fields in
// A 28-33, the decimals in H 8, the columns' widths by the underline in E), for a test
// that compiles its .PRE: `sortFields` is A 28-33 ("  3  1": category, then name).
inline std::vector<std::string> compilableItemReport(const std::string& sortFields = "  3") {
  return {
      templateLine('A', {{2, "3"}, {4, "DATA\\"}, {26, "N"}, {28, sortFields}}),
      templateLine('B', {{2, "DAILY ITEM SALES"}, {32, "CATEGORY"}, {52, "Y"}, {69, "S"}}),
      templateLine('C', {{2, "QUANTITY > 0"}}),
      templateLine('D', {{2,
                          "       ITEM NAME           PRICE     QTY     AMOUNT    PCT"
                          "    RUN   RUNG   GRP%"}}),
      templateLine('E', {{2,
                          "       ------------------  ------  -----  ---------  -----"
                          "  -----  -----  -----"}}),
      templateLine('H', {{2, "A"}, {5, " 01"}, {50, "A"}}),
      templateLine('H', {{2, "N"}, {5, " 02"}, {8, "2"}, {10, "F2"}, {50, "B"}}),
      templateLine('H', {{2, "N"}, {5, " 04"}, {9, "Y"}, {10, "F4"}, {50, "C"}}),
      templateLine('H', {{2, "N"}, {8, "2"}, {9, "Y"}, {10, "F2*F4"}, {50, "D"}}),
      templateLine('H', {{2, "P"}, {10, "F4*100/TOTAL(F4)"}, {50, "E"}}),
      templateLine('H', {{2, "N"}, {10, "B"}, {50, "F"}}),
      templateLine('H', {{2, "N"}, {10, "A"}, {50, "G"}}),
      templateLine('H', {{2, "P"}, {10, "F4*100/GROUP(F4)"}, {50, "H"}}),
      templateLine('I', {{2, "A RUNG F4"}}),
      templateLine('I', {{2, "B RUN F4"}}),
  };
}

}  // namespace kps::test

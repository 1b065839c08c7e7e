// Compiling a full report template: 26 computed columns with 40-character formulas, 26
// variables (running totals among them), a 50-character selection, over the sales item
// source. Against a floor in the same run: reading the same template's lines from its file
// with the standard library (std::ifstream + std::getline), which the compiler's input
// costs at least.
//
//   template_compiler_bench [rounds]     (default: 2000 compilations a run)
//
// Prints the median of seven runs of each, per template; target: under 1 ms a template.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "demo/demo_store.h"
#include "reports/template_compiler.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> fullTemplate() {
  std::vector<std::string> lines = {
      kps::templateLine('A', {{2, "3"}, {4, "DATA\\"}, {28, "  3  1"}}),
      kps::templateLine('B', {{2, "EVERY COLUMN"}, {32, "CATEGORY"}, {52, "Y"}, {69, "S"}}),
      kps::templateLine('C', {{2, "QUANTITY > 0 AND NAME CONTAINS \"BURGER\" OR F9 > 10"}}),
  };
  std::string heading = "       ";
  std::string underline = "       ";
  // Each pass adds four characters to both strings (" CA " over " ---"), so headings and
  // underlines stay aligned.
  for (int c = 0; c < 26; ++c) {
    heading += " C" + std::string(1, static_cast<char>('A' + c)) + " ";
    underline += " ---";
  }
  lines.push_back(kps::templateLine('D', {{2, heading}}));
  lines.push_back(kps::templateLine('E', {{2, underline}}));
  for (int c = 0; c < 26; ++c) {
    const std::string letter(1, static_cast<char>('A' + c));
    // Cycles through F9 to F28: c = 19 gives F28 and c = 20 starts again at F9.
    const std::string field = "F" + std::to_string(9 + c % 20);
    // For c = 10 the formula is "(PRICE * F19 - K) / TOTAL(QUANTITY) + 10", 40 characters and the
    // longest made here. Placed at 10 it ends at 49, just before the letter at 50; a longer
    // formula would run into it.
    lines.push_back(kps::templateLine('H', {{2, "N"},
                                            {9, "Y"},
                                            {10, "(PRICE * " + field + " - " + letter +
                                                     ") / TOTAL(QUANTITY) + " + std::to_string(c)},
                                            {50, letter}}));
    // The remainder of c by 3 picks RUNG, RUN or no keyword, so c = 1 gives "B RUN F10 * PRICE +
    // GROUP(QUANTITY) - 1.5".
    lines.push_back(kps::templateLine(
        'I', {{2, letter +
                      (c % 3 == 0   ? " RUNG "
                       : c % 3 == 1 ? " RUN "
                                    : " ") +
                      field + " * PRICE + GROUP(QUANTITY) - " + std::to_string(c % 10) + ".5"}}));
  }
  return lines;
}

// Sorts its own copy, so the caller's order stays. The list must not be empty; seven values give
// the fourth smallest.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
  const std::vector<std::string> lines = fullTemplate();
  const std::string path =
      (std::filesystem::temp_directory_path() / "kps_template_bench.RPT").string();
  {
    // The inner scope closes the stream, so the whole file is written out before the floor loop
    // opens it.
    std::ofstream out(path, std::ios::binary);
    for (const std::string& line : lines) out << line << "\r\n";
  }
  // Summed over every compilation and printed below, which keeps the compiled results in use.
  size_t preLines = 0;
  std::vector<double> compile;
  std::vector<double> floor;
  // Both measurements alternate within a run, so a drift in machine speed touches both. The
  // divisor 7 in the first printf must match this count.
  for (int run = 0; run < 7; ++run) {
    auto start = Clock::now();
    for (int i = 0; i < rounds; ++i)
      preLines += kps::compileReportTemplate(lines, "FULL.RPT").size();
    compile.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() /
                      rounds);
    start = Clock::now();
    size_t bytes = 0;
    for (int i = 0; i < rounds; ++i) {
      std::ifstream in(path, std::ios::binary);
      std::string line;
      while (std::getline(in, line)) bytes += line.size();
    }
    floor.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() /
                    rounds);
    // Also catches a rounds argument of zero or one that is not a number: no loop ran, and the
    // integer division below would divide by zero.
    if (bytes == 0) return 1;
  }
  std::filesystem::remove(path);
  const double compileMedian = median(compile);
  const double floorMedian = median(floor);
  std::printf("template: %zu lines, %zu .PRE lines\n", lines.size(),
              preLines / (7 * static_cast<size_t>(rounds)));
  std::printf("compile a full template   median %8.1f us\n", compileMedian);
  std::printf("read its lines (floor)    median %8.1f us\n", floorMedian);
  std::printf("ratio compile / floor     %8.1f\n", compileMedian / floorMedian);
  std::printf("target under 1000 us: %s\n", compileMedian < 1000 ? "met" : "NOT MET");
  // The exit status carries the verdict, so a script can act on a missed target.
  return compileMedian < 1000 ? 0 : 1;
}

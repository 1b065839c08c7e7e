// The floor of the spreadsheet export: libxlsxwriter alone writing the cells of a CSV
// (no quoted fields), a number cell for every field that reads whole as a number, a text
// cell for the rest, the first row as the heading, in constant-memory mode.
//
//   xlsx_minimal IN.csv OUT.xlsx

#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  lxw_workbook* workbook = workbook_new_opt(argv[2], &options);
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
  std::string line;
  lxw_row_t row = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lxw_col_t column = 0;
    size_t start = 0;
    while (start <= line.size()) {
      size_t end = line.find(',', start);
      if (end == std::string::npos) end = line.size();
      std::string field = line.substr(start, end - start);
      char* rest = nullptr;
      const double number = std::strtod(field.c_str(), &rest);
      if (row > 0 && !field.empty() && *rest == '\0')
        worksheet_write_number(sheet, row, column, number, nullptr);
      else if (!field.empty())
        worksheet_write_string(sheet, row, column, field.c_str(), nullptr);
      ++column;
      start = end + 1;
    }
    ++row;
  }
  return workbook_close(workbook) == LXW_NO_ERROR ? 0 : 1;
}

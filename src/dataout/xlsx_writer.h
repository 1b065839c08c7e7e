#pragma once
// A spreadsheet of one sheet, written through libxlsxwriter in its constant-memory mode
// (each row goes to the library's temporary file as it is finished, so that a million
// records take no more memory than one): typed number and date cells, a heading row that
// stays in view (frozen) and carries an autofilter over all the rows.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kps::dataout {

// The most rows a sheet holds, the heading row included.
inline constexpr uint64_t kSheetRows = 1048576;

class XlsxWriter {
 public:
  // Starts the workbook at host path `path`, for `headings` and `rows` rows after them.
  // Throws std::runtime_error when the library refuses (the message says why).
  XlsxWriter(const std::string& path, const std::vector<std::string>& headings, uint64_t rows);
  ~XlsxWriter();
  XlsxWriter(const XlsxWriter&) = delete;
  XlsxWriter& operator=(const XlsxWriter&) = delete;

  // Cells of data row `row` (from 1) in column `column` (from 0), written row by row.
  void number(uint64_t row, size_t column, double value);
  void text(uint64_t row, size_t column, std::string_view utf8);
  void date(uint64_t row, size_t column, int year, int month, int day);
  // Writes the workbook out; throws std::runtime_error when it cannot.
  void close();

 private:
  struct Book;
  std::unique_ptr<Book> book_;
};

}  // namespace kps::dataout

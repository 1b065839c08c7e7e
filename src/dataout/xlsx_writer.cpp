/*
 * Streams one worksheet to a file through libxlsxwriter. The constructor opens the workbook and
 * writes the headings in row 0, so that data row n, counted from 1, is also the library's
 * zero-based row n. Cells must then come in row order, since constant-memory mode cannot go back
 * to a finished row, and close() completes the file. A library error code becomes an exception in
 * check().
 */
#include "dataout/xlsx_writer.h"

#include <xlsxwriter.h>

#include <stdexcept>

namespace kps::dataout {

// The workbook owns the sheet and both formats: they go when it is closed or freed, so no cell may
// be written after close().
struct XlsxWriter::Book {
  lxw_workbook* workbook = nullptr;
  lxw_worksheet* sheet = nullptr;
  lxw_format* dateFormat = nullptr;
  lxw_format* headingFormat = nullptr;
  std::string text;  // a text cell, ended by a zero byte for the library
};

namespace {

void check(lxw_error error, const char* what) {
  if (error != LXW_NO_ERROR)
    throw std::runtime_error(std::string(what) + ": " + lxw_strerror(error));
}

// Rows are zero-based here, so 1048575 is the last to pass. The test comes before the cast, which
// could cut a larger number down to a wrong row.
lxw_row_t rowOf(uint64_t row) {
  if (row >= kSheetRows) throw std::runtime_error("more rows than a sheet holds");
  return static_cast<lxw_row_t>(row);
}

}  // namespace

XlsxWriter::XlsxWriter(const std::string& path, const std::vector<std::string>& headings,
                       uint64_t rows)
    : book_(std::make_unique<Book>()) {
  if (rows + 1 > kSheetRows)
    throw std::runtime_error(std::to_string(rows) + " records: a sheet holds at most " +
                             std::to_string(kSheetRows - 1) + " rows under its heading");
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  book_->workbook = workbook_new_opt(path.c_str(), &options);
  if (book_->workbook == nullptr) throw std::runtime_error("cannot start the workbook " + path);
  book_->sheet = workbook_add_worksheet(book_->workbook, nullptr);
  book_->dateFormat = workbook_add_format(book_->workbook);
  format_set_num_format(book_->dateFormat, "yyyy-mm-dd");
  book_->headingFormat = workbook_add_format(book_->workbook);
  format_set_bold(book_->headingFormat);
  if (book_->sheet == nullptr) throw std::runtime_error("cannot add a sheet");
  // With no headings, size() - 1 would wrap round, so column 0 is taken. Three headings and 10
  // rows give a filter over rows 0-10, columns 0-2.
  const auto lastColumn = static_cast<lxw_col_t>(headings.empty() ? 0 : headings.size() - 1);
  worksheet_freeze_panes(book_->sheet, 1, 0);
  check(worksheet_autofilter(book_->sheet, 0, 0, static_cast<lxw_row_t>(rows), lastColumn),
        "autofilter");
  for (size_t column = 0; column < headings.size(); ++column)
    check(worksheet_write_string(book_->sheet, 0, static_cast<lxw_col_t>(column),
                                 headings[column].c_str(), book_->headingFormat),
          "heading");
}

XlsxWriter::~XlsxWriter() {
  // A workbook not closed is given up: the library's temporary files go, the file is
  // left to the caller (it is a temporary one).
  if (book_ && book_->workbook != nullptr) lxw_workbook_free(book_->workbook);
}

void XlsxWriter::number(uint64_t row, size_t column, double value) {
  check(worksheet_write_number(book_->sheet, rowOf(row), static_cast<lxw_col_t>(column), value,
                               nullptr),
        "number cell");
}

void XlsxWriter::text(uint64_t row, size_t column, std::string_view utf8) {
  if (utf8.empty()) return;  // an empty text is an empty cell
  book_->text.assign(utf8);
  check(worksheet_write_string(book_->sheet, rowOf(row), static_cast<lxw_col_t>(column),
                               book_->text.c_str(), nullptr),
        "text cell");
}

void XlsxWriter::date(uint64_t row, size_t column, int year, int month, int day) {
  lxw_datetime moment{year, month, day, 0, 0, 0};
  check(worksheet_write_datetime(book_->sheet, rowOf(row), static_cast<lxw_col_t>(column), &moment,
                                 book_->dateFormat),
        "date cell");
}

void XlsxWriter::close() {
  lxw_workbook* workbook = book_->workbook;
  // workbook_close frees the workbook even when it fails, so the pointer is cleared first;
  // otherwise the destructor would free it a second time.
  book_->workbook = nullptr;
  check(workbook_close(workbook), "write the workbook");
}

}  // namespace kps::dataout

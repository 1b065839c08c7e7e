/*
 * Gathers CSV fields in one buffer and writes it out at row ends. text(), or a caller filling the
 * space room() returns, puts down a field; field() moves the cursor past it, and endRow() lets a
 * full buffer go to the file.
 */
#include "dataout/csv_writer.h"

#include <cstring>

namespace kps::dataout {
namespace {

constexpr size_t kFlushBytes = 1 << 20;

}  // namespace

CsvWriter::CsvWriter(DiskFile& file) : file_(file) {
  buffer_.resize(2 * kFlushBytes);
}

bool CsvWriter::needsQuotes(std::string_view utf8) {
  return utf8.find_first_of(",\"\r\n") != std::string_view::npos;
}

char* CsvWriter::room(size_t most) {
  // The separator and the row's end come on top of the field.
  if (used_ + most + 3 > buffer_.size()) buffer_.resize(2 * (used_ + most + 3));
  char* at = buffer_.data() + used_;
  if (!firstInRow_) *at++ = ',';
  return at;
}

void CsvWriter::text(std::string_view utf8) {
  // Worst case: each character is a double quote and gets doubled, plus the two around the field.
  // Four quotes take 2 * 4 + 2 = 10 characters.
  char* at = room(2 * utf8.size() + 2);
  if (!needsQuotes(utf8)) {
    std::memcpy(at, utf8.data(), utf8.size());
    return field(at + utf8.size());
  }
  *at++ = '"';
  for (char c : utf8) {
    if (c == '"') *at++ = '"';
    *at++ = c;
  }
  *at++ = '"';
  field(at);
}

void CsvWriter::endRow() {
  if (used_ + 2 > buffer_.size()) buffer_.resize(2 * (used_ + 2));
  buffer_[used_++] = '\r';
  buffer_[used_++] = '\n';
  firstInRow_ = true;
  flushIfFull();
}

void CsvWriter::flushIfFull() {
  if (used_ >= kFlushBytes) finish();
}

void CsvWriter::finish() {
  if (used_ == 0) return;
  file_.writeAt(written_, buffer_.data(), used_);
  written_ += used_;
  used_ = 0;
}

}  // namespace kps::dataout

#include "dataout/csv_writer.h"

namespace kps::dataout {
namespace {

constexpr size_t kFlushBytes = 1 << 20;

}  // namespace

CsvWriter::CsvWriter(DiskFile& file) : file_(file) {
  buffer_.reserve(kFlushBytes + (64 << 10));
}

bool CsvWriter::needsQuotes(std::string_view utf8) {
  return utf8.find_first_of(",\"\r\n") != std::string_view::npos;
}

void CsvWriter::text(std::string_view utf8) {
  separate();
  if (!needsQuotes(utf8)) {
    buffer_ += utf8;
    return;
  }
  buffer_ += '"';
  for (char c : utf8) {
    if (c == '"') buffer_ += '"';
    buffer_ += c;
  }
  buffer_ += '"';
}

void CsvWriter::endRow() {
  buffer_ += "\r\n";
  firstInRow_ = true;
  flushIfFull();
}

void CsvWriter::flushIfFull() {
  if (buffer_.size() >= kFlushBytes) finish();
}

void CsvWriter::finish() {
  if (buffer_.empty()) return;
  file_.writeAt(written_, buffer_.data(), buffer_.size());
  written_ += buffer_.size();
  buffer_.clear();
}

}  // namespace kps::dataout

#pragma once
// CSV as RFC 4180 has it: fields separated by commas, every row (the heading row too)
// ended by CR LF, a field holding a comma, a double quote, CR or LF written between
// double quotes with its double quotes doubled. Texts are UTF-8. The rows are gathered
// in a buffer and written to the file a megabyte at a time.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/disk.h"

namespace kps::dataout {

class CsvWriter {
 public:
  explicit CsvWriter(DiskFile& file);

  // A text field, already UTF-8 (quoted when it must be).
  void text(std::string_view utf8);
  // Room for a field of at most `most` characters: the writer puts them at the cursor
  // returned and hands the end to field().
  char* room(size_t most);
  void field(char* end) {
    used_ = static_cast<size_t>(end - buffer_.data());
    firstInRow_ = false;
  }
  void endRow();
  // Writes what is buffered; call once after the last row.
  void finish();
  uint64_t bytesWritten() const { return written_ + used_; }

  // True when a text must be written between double quotes.
  static bool needsQuotes(std::string_view utf8);

 private:
  void flushIfFull();

  DiskFile& file_;
  std::string buffer_;
  size_t used_ = 0;
  uint64_t written_ = 0;
  bool firstInRow_ = true;
};

}  // namespace kps::dataout

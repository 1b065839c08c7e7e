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

  // A text field (quoted when it must be).
  void text(std::string_view utf8);
  // A field appended by `append(std::string&)`, a number or a text known to need no
  // quotes, without a copy.
  template <typename Append>
  void raw(Append&& append) {
    separate();
    append(buffer_);
  }
  void endRow();
  // Writes what is buffered; call once after the last row.
  void finish();
  uint64_t bytesWritten() const { return written_ + buffer_.size(); }

  // True when a text must be written between double quotes.
  static bool needsQuotes(std::string_view utf8);

 private:
  void separate() {
    if (!firstInRow_) buffer_ += ',';
    firstInRow_ = false;
  }
  void flushIfFull();

  DiskFile& file_;
  std::string buffer_;
  uint64_t written_ = 0;
  bool firstInRow_ = true;
};

}  // namespace kps::dataout

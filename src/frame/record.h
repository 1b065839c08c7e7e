#pragma once
// A record buffer and its field views: text (left-justified, space-padded, cut to width),
// 16-bit little-endian integer, MBF single (4 bytes) and MBF double (8 bytes). Bytes that
// no view touches stay as they were read.

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

#include "frame/mbf.h"
#include "platform/letter_case.h"

namespace kps {

// A field that reaches past the end of the record is an internal fault of the layout.
[[noreturn]] void throwFieldOutside(size_t recordSize, size_t offset, size_t width);
inline void checkField(size_t recordSize, size_t offset, size_t width) {
  if (offset + width > recordSize) throwFieldOutside(recordSize, offset, width);
}

// A 16-bit little-endian integer at `bytes` (2 bytes), for readers that placed their
// fields once and read them from many records.
inline int16_t decodeInteger(const unsigned char* bytes) {
  return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | bytes[1] << 8));
}

// Read-only field views over record bytes held elsewhere (a record file's block buffer,
// or a Record); the bytes must outlive the view.
class RecordView {
 public:
  RecordView() = default;
  explicit RecordView(std::string_view bytes) : bytes_(bytes) {}

  size_t size() const { return bytes_.size(); }
  std::string_view bytes() const { return bytes_; }

  // As the views of Record below; text() points into the record's bytes. Inline: a scan
  // decodes millions of fields.
  std::string_view text(size_t offset, size_t width) const {
    checkField(bytes_.size(), offset, width);
    return bytes_.substr(offset, width);
  }
  int16_t integer(size_t offset) const {
    checkField(bytes_.size(), offset, 2);
    return decodeInteger(unsignedBytes() + offset);
  }
  double single(size_t offset) const {
    checkField(bytes_.size(), offset, mbf::kSingleSize);
    return mbf::decodeSingle(unsignedBytes() + offset);
  }
  double dbl(size_t offset) const {
    checkField(bytes_.size(), offset, mbf::kDoubleSize);
    return mbf::decodeDouble(unsignedBytes() + offset);
  }

 private:
  const unsigned char* unsignedBytes() const {
    return reinterpret_cast<const unsigned char*>(bytes_.data());
  }
  std::string_view bytes_;
};

class Record {
 public:
  Record() = default;
  explicit Record(size_t length) : bytes_(length, '\0') {}
  explicit Record(std::string bytes) : bytes_(std::move(bytes)) {}

  size_t size() const { return bytes_.size(); }
  const std::string& bytes() const { return bytes_; }
  std::string& bytes() { return bytes_; }
  RecordView view() const { return RecordView(bytes_); }

  // Field views (the numeric reads inline, as RecordView's). A field that reaches past the
  // end of the record is an internal fault of the layout and throws std::out_of_range.
  std::string text(size_t offset, size_t width) const;
  void setText(size_t offset, size_t width, std::string_view value);
  int16_t integer(size_t offset) const { return view().integer(offset); }
  void setInteger(size_t offset, int16_t value);
  double single(size_t offset) const { return view().single(offset); }
  // Throws Error 6 (overflow) when the value is too large for the format; the field is
  // then left unchanged.
  void setSingle(size_t offset, double value,
                 std::source_location where = std::source_location::current());
  double dbl(size_t offset) const { return view().dbl(offset); }
  void setDouble(size_t offset, double value,
                 std::source_location where = std::source_location::current());

  bool operator==(const Record&) const = default;

 private:
  std::string bytes_;
};

// Text without its trailing spaces (fields are compared this way).
std::string trimRight(std::string_view text);
// Text without its leading and trailing spaces (a typed name or parameter).
std::string trimSpaces(std::string_view text);
// Text up to its first two consecutive spaces (a name or title in a fixed-width field).
inline std::string_view cutAtDoubleSpace(std::string_view text) {
  return text.substr(0, text.find("  "));
}

}  // namespace kps

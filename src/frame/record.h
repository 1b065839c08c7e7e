#pragma once
// A record buffer and its field views: text (left-justified, space-padded, cut to width),
// 16-bit little-endian integer, MBF single (4 bytes) and MBF double (8 bytes). Bytes that
// no view touches stay as they were read.

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

namespace kps {

class Record {
 public:
  Record() = default;
  explicit Record(size_t length) : bytes_(length, '\0') {}
  explicit Record(std::string bytes) : bytes_(std::move(bytes)) {}

  size_t size() const { return bytes_.size(); }
  const std::string& bytes() const { return bytes_; }
  std::string& bytes() { return bytes_; }

  // Field views. A field that reaches past the end of the record is an internal fault
  // of the layout and throws std::out_of_range.
  std::string text(size_t offset, size_t width) const;
  void setText(size_t offset, size_t width, std::string_view value);
  int16_t integer(size_t offset) const;
  void setInteger(size_t offset, int16_t value);
  double single(size_t offset) const;
  // Throws Error 6 (overflow) when the value is too large for the format; the field is
  // then left unchanged.
  void setSingle(size_t offset, double value,
                 std::source_location where = std::source_location::current());
  double dbl(size_t offset) const;
  void setDouble(size_t offset, double value,
                 std::source_location where = std::source_location::current());

  bool operator==(const Record&) const = default;

 private:
  void check(size_t offset, size_t width) const;
  std::string bytes_;
};

// Text without its trailing spaces (fields are compared this way).
std::string trimRight(std::string_view text);
// Text without its leading and trailing spaces (a typed name or parameter).
std::string trimSpaces(std::string_view text);
// Text with the letters a-z as capitals (names compared as the disk operating system does).
std::string upperCase(std::string_view text);

}  // namespace kps

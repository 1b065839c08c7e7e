/*
 * Setters check the field against the record's length before they write into its byte string, so a
 * field that does not fit throws with the record unchanged.
 */
#include "frame/record.h"

#include <cctype>

#include <stdexcept>

#include "frame/located.h"
#include "frame/mbf.h"

namespace kps {

void throwFieldOutside(size_t recordSize, size_t offset, size_t width) {
  throw std::out_of_range("field at " + std::to_string(offset) + "+" + std::to_string(width) +
                          " lies outside a record of " + std::to_string(recordSize));
}

std::string Record::text(size_t offset, size_t width) const {
  return std::string(view().text(offset, width));
}

void Record::setText(size_t offset, size_t width, std::string_view value) {
  checkField(bytes_.size(), offset, width);
  // With width 5, "AB" also overwrites the three positions after it with spaces, so no tail of a
  // longer earlier value stays.
  for (size_t i = 0; i < width; ++i) bytes_[offset + i] = i < value.size() ? value[i] : ' ';
}

void Record::setInteger(size_t offset, int16_t value) {
  checkField(bytes_.size(), offset, 2);
  // Unsigned, so the shift below brings in zeros for negative values too: -2 is 0xFFFE, stored as
  // FE FF.
  auto bits = static_cast<uint16_t>(value);
  bytes_[offset] = static_cast<char>(bits & 0xFF);
  bytes_[offset + 1] = static_cast<char>(bits >> 8);
}

void Record::setSingle(size_t offset, double value, std::source_location where) {
  checkField(bytes_.size(), offset, 4);
  atLocation(where, [&] {
    mbf::encodeSingle(value, reinterpret_cast<unsigned char*>(bytes_.data() + offset));
  });
}

void Record::setDouble(size_t offset, double value, std::source_location where) {
  checkField(bytes_.size(), offset, 8);
  atLocation(where, [&] {
    mbf::encodeDouble(value, reinterpret_cast<unsigned char*>(bytes_.data() + offset));
  });
}

std::string trimRight(std::string_view text) {
  // Only spaces count: the zero bytes of a new Record are kept.
  size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

std::string trimSpaces(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  // Without this return, substr(npos) would throw for an empty or all-space text.
  if (first == std::string_view::npos) return {};
  return trimRight(text.substr(first));
}

}  // namespace kps

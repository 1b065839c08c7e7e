#include "frame/sort_key_table.h"

#include <algorithm>
#include <cstring>

namespace kps {

SortKeyTable::SortKeyTable(std::initializer_list<std::string_view> keys) {
  assign(keys.begin(), keys.end());
}

SortKeyTable::SortKeyTable(const std::vector<std::string>& keys) {
  const std::vector<std::string_view> views(keys.begin(), keys.end());
  assign(views.data(), views.data() + views.size());
}

SortKeyTable SortKeyTable::fromGiven(size_t size,
                                     const std::vector<std::pair<size_t, std::string>>& given) {
  SortKeyTable table;
  table.size_ = size;
  if (size == 0) return table;
  // Every entry from 1 given at one width, entry 0 empty: the fixed-width form.
  const size_t width = given.empty() ? 0 : given.back().second.size();
  const bool fixed =
      given.size() == size - 1 && std::all_of(given.begin(), given.end(), [&](const auto& entry) {
        return entry.first != 0 && entry.second.size() == width;
      });
  size_t bytes = 0;
  for (const auto& entry : given) bytes += entry.second.size();
  table.bytes_ = LargeBuffer(bytes);
  char* out = table.bytes_.data();
  if (fixed) {
    table.width_ = width;
  } else {
    table.offsets_.reserve(size + 1);
    table.offsets_.push_back(0);
  }
  auto next = given.begin();
  for (size_t i = 0; i < size; ++i) {
    size_t length = 0;
    if (next != given.end() && next->first == i) {
      length = next->second.size();
      if (length != 0) std::memcpy(out, next->second.data(), length);
      out += length;
      ++next;
    }
    if (!fixed) table.offsets_.push_back(table.offsets_.back() + length);
  }
  return table;
}

SortKeyTable SortKeyTable::fixedWidth(size_t count, size_t width) {
  SortKeyTable table;
  table.size_ = count + 1;
  table.width_ = width;
  table.bytes_ = LargeBuffer(count * width);
  return table;
}

SortKeyTable::SortKeyTable(const SortKeyTable& other)
    : size_(other.size_), width_(other.width_), offsets_(other.offsets_) {
  const size_t bytes = other.byteLength();
  bytes_ = LargeBuffer(bytes);
  if (bytes > 0) std::memcpy(bytes_.data(), other.bytes_.data(), bytes);
}

SortKeyTable& SortKeyTable::operator=(const SortKeyTable& other) {
  if (this != &other) *this = SortKeyTable(other);
  return *this;
}

// Fixed width when every entry from 1 has the first one's length and entry 0 is empty.
void SortKeyTable::assign(const std::string_view* first, const std::string_view* last) {
  size_ = static_cast<size_t>(last - first);
  width_ = size_ > 1 ? first[1].size() : 0;
  const bool fixed = size_ == 0 || (first[0].empty() && std::all_of(first + 1, last, [&](auto key) {
                                      return key.size() == width_;
                                    }));
  offsets_.clear();
  if (!fixed) {
    offsets_.reserve(size_ + 1);
    offsets_.push_back(0);
    for (const std::string_view* key = first; key != last; ++key)
      offsets_.push_back(offsets_.back() + key->size());
  }
  bytes_ = LargeBuffer(byteLength());
  char* out = bytes_.data();
  for (const std::string_view* key = first; key != last; ++key) {
    if (!key->empty()) std::memcpy(out, key->data(), key->size());
    out += key->size();
  }
}

size_t SortKeyTable::byteLength() const {
  if (!offsets_.empty()) return offsets_.back();
  return size_ > 1 ? (size_ - 1) * width_ : 0;
}

void SortKeyTable::resize(size_t count) {
  if (count == size_) return;
  std::vector<std::string_view> views(count);
  for (size_t i = 0; i < std::min(count, size_); ++i) views[i] = (*this)[i];
  SortKeyTable resized;
  resized.assign(views.data(), views.data() + views.size());
  *this = std::move(resized);
}

bool SortKeyTable::operator==(const SortKeyTable& other) const {
  if (size_ != other.size_) return false;
  for (size_t i = 0; i < size_; ++i)
    if ((*this)[i] != other[i]) return false;
  return true;
}

}  // namespace kps

/*
 * Builds, copies and compares a table of byte strings held in one block, in one of three forms:
 * fixed width, where an entry is found by multiplication; offsets, with size + 1 boundaries; and
 * sparse, listing only the entries given. Which of givenEntries_ and offsets_ is filled tells the
 * forms apart, so both must stay empty for fixed width. Copying relies on byteLength, which tests
 * them in the same order as the index operator.
 */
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
  // Mostly empty: only what is given is kept (memory grows with the lines, not with the
  // highest number a line names).
  constexpr size_t kSparseBelow = 8;  // given entries for every entry of the list
  // With 2 entries given, a size of 17 takes the sparse form (16 < 17) and a size of 16 does not.
  // An empty list is excluded because an empty givenEntries_ would read as another form.
  if (!given.empty() && given.size() * kSparseBelow < size) {
    size_t bytes = 0;
    for (const auto& entry : given) bytes += entry.second.size();
    table.bytes_ = LargeBuffer(bytes);
    size_t at = 0;
    for (const auto& [number, text] : given) {
      table.givenEntries_.emplace_back(number, at);
      if (!text.empty()) std::memcpy(table.bytes_.data() + at, text.data(), text.size());
      at += text.size();
    }
    table.givenEnd_ = at;
    return table;
  }
  // Every entry from 1 given at one width, entry 0 empty: the fixed-width form.
  const size_t width = given.empty() ? 0 : given.back().second.size();
  // Numbers rise and stay below size, so size - 1 of them without 0 must be exactly 1 to size - 1.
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
    // One pass is enough because the numbers rise; a repeated or falling number would never match
    // i, and the given entries after it would come out empty.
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

std::string_view SortKeyTable::givenEntry(size_t i) const {
  // With entries (3, 0) and (7, 4) and givenEnd_ 9, entry 3 has 4 bytes from 0 and entry 7 has 5
  // from 4. Asking for 5 lands on 7, whose number differs, so the result is empty.
  const auto found = std::lower_bound(
      givenEntries_.begin(), givenEntries_.end(), i,
      [](const std::pair<size_t, size_t>& entry, size_t n) { return entry.first < n; });
  if (found == givenEntries_.end() || found->first != i) return {};
  const size_t end = found + 1 == givenEntries_.end() ? givenEnd_ : (found + 1)->second;
  return std::string_view(bytes_.data() + found->second, end - found->second);
}

SortKeyTable::SortKeyTable(const SortKeyTable& other)
    : size_(other.size_),
      width_(other.width_),
      offsets_(other.offsets_),
      givenEntries_(other.givenEntries_),
      givenEnd_(other.givenEnd_) {
  const size_t bytes = other.byteLength();
  bytes_ = LargeBuffer(bytes);
  if (bytes > 0) std::memcpy(bytes_.data(), other.bytes_.data(), bytes);
}

SortKeyTable& SortKeyTable::operator=(const SortKeyTable& other) {
  // The copy is finished before the move replaces anything, so a failed allocation leaves this
  // table as it was.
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
  givenEntries_.clear();
  givenEnd_ = 0;
  if (!fixed) {
    offsets_.reserve(size_ + 1);
    offsets_.push_back(0);
    for (const std::string_view* key = first; key != last; ++key)
      offsets_.push_back(offsets_.back() + key->size());
  }
  // byteLength reads size_, width_, offsets_ and givenEntries_, so all four must be settled before
  // the block is allocated.
  bytes_ = LargeBuffer(byteLength());
  char* out = bytes_.data();
  for (const std::string_view* key = first; key != last; ++key) {
    if (!key->empty()) std::memcpy(out, key->data(), key->size());
    out += key->size();
  }
}

size_t SortKeyTable::byteLength() const {
  if (!givenEntries_.empty()) return givenEnd_;
  if (!offsets_.empty()) return offsets_.back();
  return size_ > 1 ? (size_ - 1) * width_ : 0;
}

void SortKeyTable::resize(size_t count) {
  if (count == size_) return;
  std::vector<std::string_view> views(count);
  // The views point into this table's block, so the new table is built completely before it
  // replaces this one. Growing a fixed-width table of non-empty keys adds empty entries and so
  // moves it to the offsets form, where slot() no longer applies.
  for (size_t i = 0; i < std::min(count, size_); ++i) views[i] = (*this)[i];
  SortKeyTable resized;
  resized.assign(views.data(), views.data() + views.size());
  *this = std::move(resized);
}

bool SortKeyTable::operator==(const SortKeyTable& other) const {
  if (size_ != other.size_) return false;
  // Entries are compared by content, so tables in different forms can be equal.
  for (size_t i = 0; i < size_; ++i)
    if ((*this)[i] != other[i]) return false;
  return true;
}

}  // namespace kps

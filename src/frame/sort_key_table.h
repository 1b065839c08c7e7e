#pragma once
// The report writer's sort keys, one per record of a data file, entry i for record i
// (entry 0 is not used by the suite). The keys of one report all have the same length,
// so they are kept back to back in one block at one width: no allocation per key, and a
// sort reads them in one sweep. A list read from outside may hold keys of different
// lengths; each entry then has its own span of the block.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/large_buffer.h"

namespace kps {

class SortKeyTable {
 public:
  SortKeyTable() = default;
  // Entries as listed (entry 0 first).
  SortKeyTable(std::initializer_list<std::string_view> keys);
  explicit SortKeyTable(const std::vector<std::string>& keys);
  // `size` entries: those of `given` (entry number and text, in rising order of number,
  // each below `size`) and empty ones between them. A list read from outside names only
  // the entries it holds; no text is made for the others.
  static SortKeyTable fromGiven(size_t size,
                                const std::vector<std::pair<size_t, std::string>>& given);
  // Entry 0 empty and entries 1 to count of `width` bytes each, to be filled through
  // slot(); their bytes are undefined until then.
  static SortKeyTable fixedWidth(size_t count, size_t width);

  SortKeyTable(const SortKeyTable& other);
  SortKeyTable& operator=(const SortKeyTable& other);
  SortKeyTable(SortKeyTable&&) noexcept = default;
  SortKeyTable& operator=(SortKeyTable&&) noexcept = default;

  // Entries, entry 0 included.
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view operator[](size_t i) const {
    if (!givenEntries_.empty()) return givenEntry(i);
    if (offsets_.empty()) return i == 0 ? std::string_view() : std::string_view(slot(i), width_);
    return std::string_view(bytes_.data() + offsets_[i], offsets_[i + 1] - offsets_[i]);
  }

  // Whether entry 0 is empty and entries 1 to size() - 1 have one width, back to back
  // from slot(1).
  bool isFixedWidth() const { return offsets_.empty() && givenEntries_.empty(); }
  size_t width() const { return width_; }
  // Entry i (from 1) of a fixed-width table.
  char* slot(size_t i) { return bytes_.data() + (i - 1) * width_; }
  const char* slot(size_t i) const { return bytes_.data() + (i - 1) * width_; }

  // Entries 0 to count - 1 as they are, then empty ones.
  void resize(size_t count);

  bool operator==(const SortKeyTable& other) const;

 private:
  void assign(const std::string_view* first, const std::string_view* last);
  size_t byteLength() const;
  std::string_view givenEntry(size_t i) const;

  size_t size_ = 0;
  size_t width_ = 0;             // fixed width: the bytes of each entry from 1
  std::vector<size_t> offsets_;  // otherwise: entry i is bytes offsets_[i] to offsets_[i + 1]
  // A list of few entries over a long length (one from outside that names entry 16777216
  // alone): the numbers of the entries it holds, in rising order, each with the start of
  // its bytes, and the end of the last; every other entry is empty.
  std::vector<std::pair<size_t, size_t>> givenEntries_;
  size_t givenEnd_ = 0;
  LargeBuffer bytes_;
};

}  // namespace kps

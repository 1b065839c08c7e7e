#include "reports/sort_keys.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace kps {
namespace {

constexpr std::string_view kNumericKinds = "NISD";
constexpr uint64_t kKeyDigitsModulus = 1'000'000'000'000;  // 12 digits

bool isNumericKind(char kind) {
  return kind != '\0' && kNumericKinds.find(kind) != std::string_view::npos;
}

// The field's value as a number, whatever the layout stores.
double numericValue(RecordView record, const FieldView& view) {
  switch (view.kind) {
    case 'I':
    case 'S': {
      // Integers and singles are multiplied as the single they are.
      const double value = view.kind == 'I' ? record.integer(view.offset) : record.single(view.offset);
      const float single = static_cast<float>(value) * 1000.0f;
      if (std::isfinite(single)) return single;  // else beyond single range: in double
      return value * 1000.0;
    }
    case 'D':
      return record.dbl(view.offset) * 1000.0;
    default:  // N, and A read as a numeric text
      return numericTextValue(record.text(view.offset, view.size)) * 1000.0;
  }
}

// `digits` decimal digits of `value`, zero-filled, at out.
void writeDigits(char* out, uint64_t value, size_t digits) {
  for (size_t i = digits; i-- > 0; value /= 10) out[i] = static_cast<char>('0' + value % 10);
}

// The 13 characters of a value already multiplied by 1000.
void writeNumericPart(char* out, double timesThousand, bool negative) {
  double whole = std::isfinite(timesThousand) ? std::trunc(std::fabs(timesThousand)) : 0;
  // Whole numbers below 2^63 by integer arithmetic; fmod is exact for the larger ones.
  const uint64_t last12 = whole < 9.2e18 ? static_cast<uint64_t>(whole) % kKeyDigitsModulus
                                         : static_cast<uint64_t>(std::fmod(whole, 1e12));
  out[0] = negative ? '-' : '0';
  writeDigits(out + 1, last12, 12);
  if (negative)
    for (size_t i = 0; i < kNumericKeyPartLength; ++i)
      out[i] = static_cast<char>(255 - static_cast<unsigned char>(out[i]));
}

constexpr size_t kRecordNumberPartLength = 5;

void writeRecordNumberPart(char* out, uint64_t recordNumber) {
  out[0] = '0';
  writeDigits(out + 1, recordNumber % 10000, 4);
}

// Records read at a time while the keys are built.
constexpr size_t kKeyBuildingBlockBytes = 256 * 1024;

}  // namespace

std::string numericKeyPart(double value) {
  std::string out(kNumericKeyPartLength, '\0');
  writeNumericPart(out.data(), value * 1000.0, value < 0);
  return out;
}

std::string recordNumberKeyPart(uint64_t recordNumber) {
  std::string out(kRecordNumberPartLength, '\0');
  writeRecordNumberPart(out.data(), recordNumber);
  return out;
}

SortKeyBuilder::SortKeyBuilder(const PreprocessedTemplate& preprocessed, const DataFile& file) {
  for (int number : preprocessed.sortFields) {
    if (number == 0) continue;
    KeyField field{number, isNumericKind(preprocessed.fieldKind(number)),
                   file.fields().find(number)};
    length_ += field.numeric ? kNumericKeyPartLength : (field.view ? field.view->size : 0);
    fields_.push_back(field);
  }
  length_ += kRecordNumberPartLength;
}

std::string SortKeyBuilder::key(const DataFile& file, uint64_t recordNumber) const {
  std::string out(length_, '\0');
  write(file.record().bytes(), recordNumber, out.data());
  return out;
}

void SortKeyBuilder::write(std::string_view record, uint64_t recordNumber, char* out) const {
  const RecordView view(record);
  for (const KeyField& field : fields_) {
    if (!field.numeric) {
      if (field.view != nullptr) {
        std::memcpy(out, record.data() + field.view->offset, field.view->size);
        out += field.view->size;
      }
      continue;
    }
    // A field the layout does not list reads as empty text, whose value is 0.
    const double timesThousand = field.view ? numericValue(view, *field.view) : 0;
    writeNumericPart(out, timesThousand, timesThousand < 0);
    out += kNumericKeyPartLength;
  }
  writeRecordNumberPart(out, recordNumber);
}

SortKeyTable buildSortKeys(DataFile& file, const SortKeyBuilder& builder,
                           const std::function<void()>& everyBlockOfRecords) {
  const uint64_t count = file.recordCount();
  const size_t recordLength = file.recordLength();
  SortKeyTable keys = SortKeyTable::fixedWidth(count, builder.length());
  const uint64_t perRead = std::max<size_t>(kKeyBuildingBlockBytes / recordLength, 1);
  std::vector<char> block(perRead * recordLength);
  for (uint64_t first = 1; first <= count; first += perRead) {
    const uint64_t n = std::min(perRead, count - first + 1);
    file.readRecords(first, n, block.data());
    for (uint64_t i = 0; i < n; ++i) {
      const uint64_t r = first + i;
      builder.write(std::string_view(block.data() + i * recordLength, recordLength), r,
                    keys.slot(r));
      if (r % kKeysPerTick == 0) everyBlockOfRecords();
    }
  }
  return keys;
}

namespace {

// The sort works on the bytes in which the keys differ: when every key has the same
// length, the positions that hold one byte in all keys are left out (they cannot change
// the order) and the rest is packed, `width` bytes a key. Each entry carries up to the
// first 32 of those bytes with it (as big-endian words, so words compare as the bytes
// do) and its place before sorting. A most-significant-byte-first radix sort splits the
// entries by their leading bytes; each part small enough is finished by a comparison sort
// on the whole key and then the place, which makes the order total: equal keys keep
// their places.
template <size_t Words>
struct Entry {
  std::array<uint64_t, Words> words;
  uint32_t index;  // from 0: the entry's place before sorting
};

// Parts smaller than this are sorted by comparison (a radix pass has a fixed cost).
constexpr size_t kRadixRun = 1024;
// Parts of at least this many entries are split by two bytes at a time.
constexpr size_t kWideRun = 16384;

uint64_t bigEndianWord(const char* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word;
}

size_t roundUpToEight(size_t n) {
  return (n + 7) / 8 * 8;
}

// The keys' varying bytes: key i's at data + i x stride, `width` of them, zero-padded.
struct PackedKeys {
  std::unique_ptr<char[]> data;
  size_t width = 0;
  size_t stride = 0;
  const char* key(size_t i) const { return data.get() + i * stride; }
};

// Consecutive key positions, copied in one piece: key bytes from..from+length-1 go to
// packed bytes to..to+length-1.
struct ByteRun {
  size_t from;
  size_t to;
  size_t length;
};

std::vector<ByteRun> runsOf(const std::vector<size_t>& positions) {
  std::vector<ByteRun> runs;
  for (size_t j = 0; j < positions.size(); ++j) {
    if (!runs.empty() && runs.back().from + runs.back().length == positions[j])
      ++runs.back().length;
    else
      runs.push_back({positions[j], j, 1});
  }
  return runs;
}

// Keys of one width back to back: key i (from 0) at data + i x width.
struct KeyBlock {
  const char* data;
  size_t width;
  const char* key(size_t i) const { return data + i * width; }
};

template <size_t Words>
class PackedSorter {
 public:
  // Gathers the bytes at `positions` of each key: the first 8 x Words into the entries,
  // all of them into keys_ when the entries cannot carry them all.
  PackedSorter(const KeyBlock& keys, const std::vector<size_t>& positions, size_t count)
      : count_(count), entries_(new Entry<Words>[count]) {
    keys_.width = positions.size();
    keys_.stride = roundUpToEight(keys_.width);
    if (keys_.width > kCarried) keys_.data.reset(new char[keys_.stride * count]);
    const std::vector<ByteRun> runs = runsOf(positions);
    std::vector<char> packed(keys_.stride, '\0');
    for (size_t i = 0; i < count; ++i) {
      const char* key = keys.key(i);
      for (const ByteRun& run : runs)
        std::memcpy(packed.data() + run.to, key + run.from, run.length);
      Entry<Words>& entry = entries_[i];
      for (size_t w = 0; w < Words; ++w) entry.words[w] = bigEndianWord(packed.data() + 8 * w);
      entry.index = static_cast<uint32_t>(i);
      if (keys_.data) std::memcpy(keys_.data.get() + i * keys_.stride, packed.data(), keys_.stride);
    }
  }

  // Entry i of `order` (from 1) becomes the entry that comes i-th.
  void sort(std::vector<int32_t>& order) {
    sortPart(0, count_, 0);
    const std::vector<int32_t> was(order.begin() + 1,
                                   order.begin() + 1 + static_cast<std::ptrdiff_t>(count_));
    for (size_t i = 0; i < count_; ++i) order[i + 1] = was[entries_[i].index];
  }

 private:
  static constexpr size_t kCarried = 8 * Words;

  static unsigned byteAt(const Entry<Words>& entry, size_t depth) {
    return static_cast<unsigned>(entry.words[depth / 8] >> (56 - 8 * (depth % 8))) & 255u;
  }

  bool less(const Entry<Words>& a, const Entry<Words>& b) const {
    for (size_t w = 0; w < Words; ++w)
      if (a.words[w] != b.words[w]) return a.words[w] < b.words[w];
    if (keys_.width > kCarried) {
      const int order = std::memcmp(keys_.key(a.index) + kCarried, keys_.key(b.index) + kCarried,
                                    keys_.width - kCarried);
      if (order != 0) return order < 0;
    }
    return a.index < b.index;
  }

  // Entries begin to end agree on their first `depth` bytes. They are split in place by
  // the next byte (an American flag sort); the order within a part is settled by the
  // comparison sort at the end, so the split need not keep it.
  void sortPart(size_t begin, size_t end, size_t depth) {
    Entry<Words>* first = entries_.get() + begin;
    Entry<Words>* last = entries_.get() + end;
    const size_t limit = std::min(keys_.width, kCarried);
    if (end - begin < kRadixRun || depth >= limit) {
      std::sort(first, last, [this](const auto& a, const auto& b) { return less(a, b); });
      return;
    }
    // Large parts are split by two bytes at once.
    const size_t digitBytes = end - begin >= kWideRun && depth + 1 < limit ? 2 : 1;
    const size_t buckets = size_t{1} << (8 * digitBytes);
    auto digit = [&](const Entry<Words>& entry) {
      return digitBytes == 1 ? byteAt(entry, depth)
                             : byteAt(entry, depth) << 8 | byteAt(entry, depth + 1);
    };
    // The counts live in one scratch table reused by every part; the buckets to sort on
    // are noted before the recursion needs the table again.
    std::vector<uint32_t>& counts = counts_;
    std::vector<uint32_t>& next = next_;
    std::fill(counts.begin(), counts.begin() + static_cast<std::ptrdiff_t>(buckets), 0);
    for (const Entry<Words>* entry = first; entry != last; ++entry) ++counts[digit(*entry)];
    if (counts[digit(*first)] == end - begin) return sortPart(begin, end, depth + digitBytes);
    std::vector<std::pair<size_t, size_t>> parts;
    size_t sum = begin;
    for (size_t b = 0; b < buckets; ++b) {
      next[b] = static_cast<uint32_t>(sum);
      if (counts[b] > 1) parts.emplace_back(sum, sum + counts[b]);
      sum += counts[b];
    }
    size_t bucketEnd = begin;
    for (size_t b = 0; b < buckets; ++b) {
      bucketEnd += counts[b];
      while (next[b] < bucketEnd) {
        Entry<Words>& entry = entries_[next[b]];
        const unsigned home = digit(entry);
        if (home == b)
          ++next[b];
        else
          std::swap(entry, entries_[next[home]++]);
      }
    }
    for (const auto& [partBegin, partEnd] : parts) sortPart(partBegin, partEnd, depth + digitBytes);
  }

  PackedKeys keys_;
  size_t count_;
  std::unique_ptr<Entry<Words>[]> entries_;
  std::vector<uint32_t> counts_ = std::vector<uint32_t>(size_t{1} << 16);
  std::vector<uint32_t> next_ = std::vector<uint32_t>(size_t{1} << 16);
};

// The positions (from 0) at which some of keys 1 to count - 1 differs from key 0,
// compared eight bytes at a time.
std::vector<size_t> varyingPositions(const KeyBlock& keys, size_t count) {
  const size_t length = keys.width;
  const size_t words = length / 8;
  const char* first = keys.key(0);
  std::vector<uint64_t> differs(words + 1, 0);
  for (size_t i = 1; i < count; ++i) {
    const char* key = keys.key(i);
    for (size_t w = 0; w < words; ++w) {
      uint64_t a;
      uint64_t b;
      std::memcpy(&a, key + 8 * w, 8);
      std::memcpy(&b, first + 8 * w, 8);
      differs[w] |= a ^ b;
    }
    for (size_t j = 8 * words; j < length; ++j)
      if (key[j] != first[j]) differs[words] |= uint64_t{1} << (j - 8 * words);
  }
  std::vector<size_t> positions;
  for (size_t j = 0; j < length; ++j) {
    // Byte j % 8 of a word as memcpy loaded it.
    const size_t shift =
        std::endian::native == std::endian::little ? 8 * (j % 8) : 56 - 8 * (j % 8);
    const bool varies = j < 8 * words ? ((differs[j / 8] >> shift) & 255u) != 0
                                      : ((differs[words] >> (j - 8 * words)) & 1u) != 0;
    if (varies) positions.push_back(j);
  }
  return positions;
}

// Keys of the same length: sorted on the bytes in which they differ.
void sortSameLength(const KeyBlock& keys, std::vector<int32_t>& order, size_t count) {
  const std::vector<size_t> positions = varyingPositions(keys, count);
  if (positions.empty()) return;  // all keys equal: the order stays
  switch (std::min<size_t>(roundUpToEight(positions.size()) / 8, 4)) {
    case 1:
      return PackedSorter<1>(keys, positions, count).sort(order);
    case 2:
      return PackedSorter<2>(keys, positions, count).sort(order);
    case 3:
      return PackedSorter<3>(keys, positions, count).sort(order);
    default:
      return PackedSorter<4>(keys, positions, count).sort(order);
  }
}

bool allSameLength(const SortKeyTable& keys, size_t count) {
  for (size_t i = 2; i <= count; ++i)
    if (keys[i].size() != keys[1].size()) return false;
  return true;
}

// Keys of different lengths: a stable comparison sort (texts compare as unsigned bytes).
void sortAnyLength(const SortKeyTable& keys, std::vector<int32_t>& order, size_t count) {
  std::vector<uint32_t> places(count);
  for (size_t i = 0; i < count; ++i) places[i] = static_cast<uint32_t>(i + 1);
  std::stable_sort(places.begin(), places.end(),
                   [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
  const std::vector<int32_t> was(order.begin(),
                                 order.begin() + static_cast<std::ptrdiff_t>(count + 1));
  for (size_t i = 0; i < count; ++i) order[i + 1] = was[places[i]];
}

}  // namespace

void sortRecordOrder(const SortKeyTable& keys, std::vector<int32_t>& order, size_t count) {
  if (count < 2) return;
  if (keys.size() <= count || order.size() <= count)
    throw std::out_of_range("sort entries past the key or record order lists");
  if (keys.isFixedWidth()) return sortSameLength({keys.slot(1), keys.width()}, order, count);
  if (!allSameLength(keys, count)) return sortAnyLength(keys, order, count);
  // Keys from outside that happen to have one length: put into one block first.
  const size_t width = keys[1].size();
  if (width == 0) return;  // all keys empty: the order stays
  SortKeyTable block = SortKeyTable::fixedWidth(count, width);
  for (size_t i = 1; i <= count; ++i) std::memcpy(block.slot(i), keys[i].data(), width);
  sortSameLength({block.slot(1), width}, order, count);
}

}  // namespace kps

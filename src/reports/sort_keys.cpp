#include "reports/sort_keys.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace kps {
namespace {

constexpr std::string_view kNumericKinds = "NISD";
constexpr double kKeyDigitsModulus = 1e12;  // 12 digits

bool isNumericKind(char kind) {
  return kind != '\0' && kNumericKinds.find(kind) != std::string_view::npos;
}

// The field's value as a number, whatever the layout stores.
double numericValue(const DataFile& file, const FieldView& view, int number) {
  if (view.kind == 'A')
    return numericTextValue(file.record().bytes().substr(view.offset, view.size)) * 1000.0;
  const double value = std::get<double>(file.value(number));
  // Integers and singles are multiplied as the single they are.
  if (view.kind == 'I' || view.kind == 'S') return static_cast<float>(value) * 1000.0f;
  return value * 1000.0;
}

void appendDigits(std::string& out, uint64_t value, size_t digits) {
  const size_t start = out.size();
  out.append(digits, '0');
  for (size_t i = digits; i-- > 0 && value > 0; value /= 10)
    out[start + i] = static_cast<char>('0' + value % 10);
}

// The 13 characters of a value already multiplied by 1000.
void appendNumericPart(std::string& out, double timesThousand, bool negative) {
  double whole = std::isfinite(timesThousand) ? std::trunc(std::fabs(timesThousand)) : 0;
  const auto last12 = static_cast<uint64_t>(std::fmod(whole, kKeyDigitsModulus));
  const size_t start = out.size();
  out += negative ? '-' : '0';
  appendDigits(out, last12, 12);
  if (negative)
    for (size_t i = start; i < out.size(); ++i)
      out[i] = static_cast<char>(255 - static_cast<unsigned char>(out[i]));
}

}  // namespace

std::string numericKeyPart(double value) {
  std::string out;
  appendNumericPart(out, value * 1000.0, value < 0);
  return out;
}

std::string recordNumberKeyPart(uint64_t recordNumber) {
  std::string out = "0";
  appendDigits(out, recordNumber % 10000, 4);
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
  length_ += 5;
}

std::string SortKeyBuilder::key(const DataFile& file, uint64_t recordNumber) const {
  std::string out;
  out.reserve(length_);
  const std::string& bytes = file.record().bytes();
  for (const KeyField& field : fields_) {
    if (!field.numeric) {
      if (field.view != nullptr) out.append(bytes, field.view->offset, field.view->size);
      continue;
    }
    // A field the layout does not list reads as empty text, whose value is 0.
    if (field.view == nullptr) {
      appendNumericPart(out, 0, false);
      continue;
    }
    const double timesThousand = numericValue(file, *field.view, field.number);
    appendNumericPart(out, timesThousand, timesThousand < 0);
  }
  out += recordNumberKeyPart(recordNumber);
  return out;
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
constexpr size_t kBuckets = 256;

uint64_t bigEndianWord(const char* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word;
}

template <size_t Words>
class PackedSorter {
 public:
  // `packed` holds `count` keys of `width` bytes, each zero-padded to `stride`, a
  // multiple of 8 and at least 8 x Words.
  PackedSorter(std::vector<char> packed, size_t width, size_t stride, size_t count)
      : width_(width), stride_(stride), entries_(count), spare_(count) {
    for (size_t i = 0; i < count; ++i) {
      Entry<Words>& entry = entries_[i];
      for (size_t w = 0; w < Words; ++w)
        entry.words[w] = bigEndianWord(packed.data() + i * stride + 8 * w);
      entry.index = static_cast<uint32_t>(i);
    }
    if (width_ > kCarried) packed_ = std::move(packed);  // the rest is still needed
  }

  std::vector<uint32_t> sort() {
    sortPart(0, entries_.size(), 0);
    std::vector<uint32_t> places(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) places[i] = entries_[i].index;
    return places;
  }

 private:
  static constexpr size_t kCarried = 8 * Words;

  static unsigned byteAt(const Entry<Words>& entry, size_t depth) {
    return static_cast<unsigned>(entry.words[depth / 8] >> (56 - 8 * (depth % 8))) & 255u;
  }

  bool less(const Entry<Words>& a, const Entry<Words>& b) const {
    for (size_t w = 0; w < Words; ++w)
      if (a.words[w] != b.words[w]) return a.words[w] < b.words[w];
    if (width_ > kCarried) {
      const int order =
          std::memcmp(packed_.data() + size_t{a.index} * stride_ + kCarried,
                      packed_.data() + size_t{b.index} * stride_ + kCarried, width_ - kCarried);
      if (order != 0) return order < 0;
    }
    return a.index < b.index;
  }

  // Entries begin to end agree on their first `depth` bytes.
  void sortPart(size_t begin, size_t end, size_t depth) {
    const auto first = entries_.begin() + static_cast<std::ptrdiff_t>(begin);
    const auto last = entries_.begin() + static_cast<std::ptrdiff_t>(end);
    if (end - begin < 2) return;
    if (end - begin < kRadixRun || depth >= std::min(width_, kCarried)) {
      std::sort(first, last, [this](const auto& a, const auto& b) { return less(a, b); });
      return;
    }
    std::array<uint32_t, kBuckets> counts{};
    for (auto entry = first; entry != last; ++entry) ++counts[byteAt(*entry, depth)];
    if (counts[byteAt(*first, depth)] == end - begin) return sortPart(begin, end, depth + 1);
    std::array<uint32_t, kBuckets> starts{};
    uint32_t sum = 0;
    for (size_t b = 0; b < kBuckets; ++b) starts[b] = std::exchange(sum, sum + counts[b]);
    std::array<uint32_t, kBuckets> next = starts;
    for (auto entry = first; entry != last; ++entry)
      spare_[begin + next[byteAt(*entry, depth)]++] = *entry;
    std::copy(spare_.begin() + static_cast<std::ptrdiff_t>(begin),
              spare_.begin() + static_cast<std::ptrdiff_t>(end), first);
    for (size_t b = 0; b < kBuckets; ++b)
      if (counts[b] > 1) sortPart(begin + starts[b], begin + starts[b] + counts[b], depth + 1);
  }

  size_t width_;
  size_t stride_;
  std::vector<char> packed_;
  std::vector<Entry<Words>> entries_;
  std::vector<Entry<Words>> spare_;
};

bool allSameLength(const std::vector<std::string>& keys, size_t count) {
  for (size_t i = 2; i <= count; ++i)
    if (keys[i].size() != keys[1].size()) return false;
  return true;
}

size_t roundUpToEight(size_t n) {
  return (n + 7) / 8 * 8;
}

// Entry places (from 0) in sorted order, for keys of the same length. The keys are copied
// into one block first; the positions where some key differs from the first are then
// packed together in place.
std::vector<uint32_t> sortSameLength(const std::vector<std::string>& keys, size_t count) {
  const size_t length = keys[1].size();
  const size_t fullStride = roundUpToEight(length);
  std::vector<char> packed(fullStride * count, 0);
  for (size_t i = 0; i < count; ++i)
    std::memcpy(packed.data() + i * fullStride, keys[i + 1].data(), length);

  std::vector<unsigned char> varies(length, 0);
  const char* first = packed.data();
  for (size_t i = 1; i < count; ++i) {
    const char* key = packed.data() + i * fullStride;
    for (size_t j = 0; j < length; ++j) varies[j] |= key[j] != first[j];
  }
  std::vector<size_t> positions;
  for (size_t j = 0; j < length; ++j)
    if (varies[j]) positions.push_back(j);

  if (positions.empty()) {
    std::vector<uint32_t> places(count);
    for (size_t i = 0; i < count; ++i) places[i] = static_cast<uint32_t>(i);
    return places;
  }
  const size_t width = positions.size();
  const size_t stride = roundUpToEight(width);
  std::vector<char> row(stride, 0);
  for (size_t i = 0; i < count; ++i) {
    const char* key = packed.data() + i * fullStride;
    for (size_t j = 0; j < width; ++j) row[j] = key[positions[j]];
    std::memcpy(packed.data() + i * stride, row.data(), stride);  // never past row i
  }
  packed.resize(stride * count);
  switch (std::min<size_t>(stride / 8, 4)) {
    case 1:
      return PackedSorter<1>(std::move(packed), width, stride, count).sort();
    case 2:
      return PackedSorter<2>(std::move(packed), width, stride, count).sort();
    case 3:
      return PackedSorter<3>(std::move(packed), width, stride, count).sort();
    default:
      return PackedSorter<4>(std::move(packed), width, stride, count).sort();
  }
}

// Keys of different lengths: a stable comparison sort (texts compare as unsigned bytes).
std::vector<uint32_t> sortAnyLength(const std::vector<std::string>& keys, size_t count) {
  std::vector<uint32_t> places(count);
  for (size_t i = 0; i < count; ++i) places[i] = static_cast<uint32_t>(i);
  std::stable_sort(places.begin(), places.end(),
                   [&](uint32_t a, uint32_t b) { return keys[a + 1] < keys[b + 1]; });
  return places;
}

}  // namespace

void sortRecordOrder(const std::vector<std::string>& keys, std::vector<int32_t>& order,
                     size_t count) {
  if (count < 2) return;
  if (keys.size() <= count || order.size() <= count)
    throw std::out_of_range("sort entries past the key or record order lists");
  const std::vector<uint32_t> places =
      allSameLength(keys, count) ? sortSameLength(keys, count) : sortAnyLength(keys, count);
  std::vector<int32_t> sorted(count + 1, 0);
  for (size_t i = 0; i < count; ++i) sorted[i + 1] = order[places[i] + 1];
  std::copy(sorted.begin() + 1, sorted.end(), order.begin() + 1);
}

}  // namespace kps

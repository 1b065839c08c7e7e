#include "reports/sort_keys.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "frame/output_format.h"
#include "platform/large_buffer.h"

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
      const double value =
          view.kind == 'I' ? record.integer(view.offset) : record.single(view.offset);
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

// The four digits of value < 10,000, and the six of value < 1,000,000: every pair written,
// without a branch on the value.
void writeFourDigits(char* out, uint32_t value) {
  writeDigitPair(out, value / 100);
  writeDigitPair(out + 2, value % 100);
}

void writeSixDigits(char* out, uint32_t value) {
  writeDigitPair(out, value / 10000);
  writeFourDigits(out + 2, value % 10000);
}

// The 13 characters of the sign and last 12 digits of the whole part.
void writeNumericPart(char* out, uint64_t last12, bool negative) {
  out[0] = negative ? '-' : '0';
  writeSixDigits(out + 1, static_cast<uint32_t>(last12 / 1'000'000));
  writeSixDigits(out + 7, static_cast<uint32_t>(last12 % 1'000'000));
  if (negative)  // 255 minus each code
    for (size_t i = 0; i < kNumericKeyPartLength; ++i) out[i] = static_cast<char>(~out[i]);
}

// The 13 characters of a value already multiplied by 1000.
void writeNumericPart(char* out, double timesThousand, bool negative) {
  double whole = std::isfinite(timesThousand) ? std::trunc(std::fabs(timesThousand)) : 0;
  // Whole numbers below 2^63 by integer arithmetic; fmod is exact for the larger ones.
  const uint64_t last12 = whole < 9.2e18 ? static_cast<uint64_t>(whole) % kKeyDigitsModulus
                                         : static_cast<uint64_t>(std::fmod(whole, 1e12));
  writeNumericPart(out, last12, negative);
}

// An integer field's part: its value times 1000 is exact in a single, so it is taken in
// integer arithmetic.
void writeIntegerPart(char* out, int16_t value) {
  const auto magnitude = static_cast<uint64_t>(std::abs(int32_t{value}));
  writeNumericPart(out, magnitude * 1000, value < 0);
}

constexpr size_t kRecordNumberPartLength = 5;

void writeRecordNumberPart(char* out, uint64_t recordNumber) {
  out[0] = '0';
  writeFourDigits(out + 1, static_cast<uint32_t>(recordNumber % 10000));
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
    if (field.view != nullptr && field.view->kind == 'I') {
      writeIntegerPart(out, view.integer(field.view->offset));
      out += kNumericKeyPartLength;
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
                           const std::function<void()>& everyBlockOfRecords,
                           const RecordBlockUser& everyBlockRead) {
  const uint64_t count = file.recordCount();
  const size_t recordLength = file.recordLength();
  SortKeyTable keys = SortKeyTable::fixedWidth(count, builder.length());
  const uint64_t perRead = std::max<size_t>(kKeyBuildingBlockBytes / recordLength, 1);
  std::vector<char> block(perRead * recordLength);
  for (uint64_t first = 1; first <= count; first += perRead) {
    const uint64_t n = std::min(perRead, count - first + 1);
    file.readRecords(first, n, block.data());
    if (everyBlockRead) everyBlockRead(first, n, block.data());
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

// The sort works on the bits in which the keys differ. Every key has the same length;
// a bit that has one value in all keys cannot change the order, so it is left out.
// When the varying bits of a key fit in 64, they make its code, in key order (a number
// that compares as the keys do), and the codes are sorted with their places by radix
// sorts, which keep equal codes in their places (sortOneWordCodes). Otherwise, or when
// codes and places are too wide for that, the code is the bytes that vary, as big-endian
// words; each entry carries up to the first four words of it
// and its place before sorting. A most-significant-byte-first radix sort splits the
// entries by their leading bytes; each part small enough is finished by a comparison sort
// on the whole code and then the place, which makes the order total: equal keys keep
// their places.

// Keys of one width back to back: key i (from 0) at data + i x width. `spare`, when not
// nullptr, is `data` itself, given up by a caller that has no further use for the keys:
// the sort may write over them once it has read them.
struct KeyBlock {
  const char* data;
  size_t width;
  char* spare = nullptr;
  const char* key(size_t i) const { return data + i * width; }
};

// A key byte that varies, and what of it enters the code: its varying bits (the byte's
// bits under the mask, in their order) or the whole byte, by the byte's value.
struct VaryingByte {
  size_t position;
  unsigned bits;
  std::array<uint8_t, 256> compressed;
};

// The bits of each key byte in which some key differs from the first (0 for a byte that
// does not vary), found eight bytes at a time.
std::vector<unsigned> varyingMasks(const KeyBlock& keys, size_t count) {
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
      differs[words] |= static_cast<uint64_t>(static_cast<unsigned char>(key[j] ^ first[j]))
                        << 8 * (j - 8 * words);
  }
  std::vector<unsigned> masks(length);
  for (size_t j = 0; j < length; ++j) {
    // Byte j % 8 of a word as memcpy loaded it (the tail is kept little-endian).
    const size_t shift = j >= 8 * words || std::endian::native == std::endian::little
                             ? 8 * (j % 8)
                             : 56 - 8 * (j % 8);
    masks[j] = static_cast<unsigned>(differs[j / 8] >> shift) & 255u;
  }
  return masks;
}

// The bytes that vary, each with its varying bits.
std::vector<VaryingByte> varyingBytes(const std::vector<unsigned>& masks) {
  std::vector<VaryingByte> varying;
  for (size_t j = 0; j < masks.size(); ++j) {
    const unsigned mask = masks[j];
    if (mask == 0) continue;
    VaryingByte& byte = varying.emplace_back();
    byte.position = j;
    byte.bits = static_cast<unsigned>(std::popcount(mask));
    for (unsigned value = 0; value < 256; ++value) {
      unsigned code = 0;
      for (unsigned bit = 8; bit-- > 0;)
        if (mask >> bit & 1u) code = code << 1 | (value >> bit & 1u);
      byte.compressed[value] = static_cast<uint8_t>(code);
    }
  }
  return varying;
}

// Runs of consecutive bytes that vary, copied in one piece: key bytes from..from+length-1
// go to code bytes to..to+length-1.
struct ByteRun {
  size_t from;
  size_t to;
  size_t length;
};

std::vector<ByteRun> varyingRuns(const std::vector<unsigned>& masks) {
  std::vector<ByteRun> runs;
  size_t to = 0;
  for (size_t j = 0; j < masks.size(); ++j) {
    if (masks[j] == 0) continue;
    if (!runs.empty() && runs.back().from + runs.back().length == j)
      ++runs.back().length;
    else
      runs.push_back({j, to, 1});
    ++to;
  }
  return runs;
}

uint64_t bigEndianWord(const char* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word;
}

size_t codeBits(const std::vector<VaryingByte>& varying) {
  size_t bits = 0;
  for (const VaryingByte& byte : varying) bits += byte.bits;
  return bits;
}

// One-word codes are sorted as words that also carry the entry's place in their lowest
// bits: such words are all different and their order is the order of (code, place), so
// any sort of them is a stable sort of the codes. When code and place do not fit in 64
// bits together, the leading bits of the code are taken off first: one pass spreads the
// entries into buckets by their leading digit, in place order; what is left of each code
// and the place then fit in one word, and each bucket, small enough to stay in the cache
// for the usual keys, is sorted on its own.

// Leading digits of this many bits at least (when the code has them): 2,048 buckets
// spread into at once stay within the cache's reach.
constexpr unsigned kLeadingDigitBits = 11;
// Codes whose leading digit would need more bits are sorted as packed bytes.
constexpr unsigned kMaxLeadingDigitBits = 16;
// Buckets of fewer words are sorted by insertion.
constexpr size_t kInsertionRun = 32;

void insertionSort(uint64_t* first, uint64_t* last) {
  for (uint64_t* next = first + 1; next < last; ++next) {
    const uint64_t word = *next;
    uint64_t* hole = next;
    for (; hole > first && hole[-1] > word; --hole) *hole = hole[-1];
    *hole = word;
  }
}

// Sorts the n words at `words` on their bits from `lowBit` to `highBit` - 1 by a stable
// LSD radix sort (the bits below are already in order within equal digits), with `spare`
// room for n words and `counts` for the digits' counts; digits that are the same in every
// word cost no pass.
void radixSortWords(uint64_t* words, uint64_t* spare, size_t n, unsigned lowBit, unsigned highBit,
                    std::vector<uint32_t>& counts) {
  if (n < kInsertionRun) return insertionSort(words, words + n);
  const unsigned digitBits = n < 4096 ? 8 : 11;
  const unsigned passes = (highBit - lowBit + digitBits - 1) / digitBits;
  const size_t buckets = size_t{1} << digitBits;
  const uint64_t digitMask = buckets - 1;
  counts.assign(buckets * passes, 0);
  for (size_t i = 0; i < n; ++i)
    for (unsigned p = 0; p < passes; ++p)
      ++counts[p * buckets + (words[i] >> (lowBit + p * digitBits) & digitMask)];
  uint64_t* from = words;
  uint64_t* to = spare;
  for (unsigned p = 0; p < passes; ++p) {
    uint32_t* next = counts.data() + p * buckets;
    const unsigned shift = lowBit + p * digitBits;
    if (next[from[0] >> shift & digitMask] == n) continue;  // one digit for all
    uint32_t sum = 0;
    for (size_t b = 0; b < buckets; ++b) sum += std::exchange(next[b], sum);
    for (size_t i = 0; i < n; ++i) to[next[from[i] >> shift & digitMask]++] = from[i];
    std::swap(from, to);
  }
  if (from != words) std::memcpy(words, from, n * sizeof(uint64_t));
}

// The code of key i: its varying bits in key order.
uint64_t keyCode(const char* key, const std::vector<VaryingByte>& varying) {
  uint64_t code = 0;
  for (const VaryingByte& byte : varying)
    code = code << byte.bits | byte.compressed[static_cast<unsigned char>(key[byte.position])];
  return code;
}

// False when code and place need a leading digit of more than kMaxLeadingDigitBits.
bool sortOneWordCodes(const KeyBlock& keys, const std::vector<VaryingByte>& varying, unsigned bits,
                      std::vector<int32_t>& order, size_t count) {
  const auto placeBits = static_cast<unsigned>(std::bit_width(count - 1));
  const unsigned needed = bits + placeBits > 64 ? bits + placeBits - 64 : 0;
  if (needed > kMaxLeadingDigitBits) return false;
  const unsigned leadingBits = std::max(needed, std::min(bits, kLeadingDigitBits));
  const unsigned restBits = bits - leadingBits;
  const uint64_t restMask = restBits == 0 ? 0 : ~uint64_t{0} >> (64 - restBits);
  const uint64_t placeMask = ~uint64_t{0} >> (64 - placeBits);
  // Two tables of count words: the codes, then the words bucket by bucket; once spread,
  // the codes' table is the buckets' spare room, and at the end the new order's. Keys
  // given up hold both when they are at least as wide: code i is written over the first
  // bytes of key i, which has been read, and the words only once every code is taken.
  const size_t tableBytes = 2 * count * sizeof(uint64_t);
  const bool overKeys = keys.spare != nullptr && keys.width >= 2 * sizeof(uint64_t);
  LargeBuffer tables(overKeys ? 0 : tableBytes);
  auto* codes = reinterpret_cast<uint64_t*>(overKeys ? keys.spare : tables.data());
  uint64_t* words = codes + count;
  std::vector<uint32_t> next((size_t{1} << leadingBits) + 1, 0);
  for (size_t i = 0; i < count; ++i) {
    const uint64_t code = keyCode(keys.key(i), varying);
    codes[i] = code;
    ++next[(code >> restBits) + 1];
  }
  std::partial_sum(next.begin(), next.end(), next.begin());
  const std::vector<uint32_t> bucketStarts = next;
  for (size_t i = 0; i < count; ++i)
    words[next[codes[i] >> restBits]++] = (codes[i] & restMask) << placeBits | i;
  std::vector<uint32_t> counts;
  if (restBits > 0)
    for (size_t b = 0; b + 1 < bucketStarts.size(); ++b) {
      const size_t first = bucketStarts[b];
      const size_t n = bucketStarts[b + 1] - first;
      if (n > 1)
        radixSortWords(words + first, codes + first, n, placeBits, placeBits + restBits, counts);
    }
  auto* sorted = reinterpret_cast<int32_t*>(codes);
  for (size_t i = 0; i < count; ++i) sorted[i] = order[1 + (words[i] & placeMask)];
  std::memcpy(order.data() + 1, sorted, count * sizeof(int32_t));
  return true;
}

template <size_t Words>
struct Entry {
  std::array<uint64_t, Words> words;
  uint32_t index;  // from 0: the entry's place before sorting
};

// Parts smaller than this are sorted by comparison (a radix pass has a fixed cost).
constexpr size_t kRadixRun = 1024;
// Parts of at least this many entries are split by two bytes at a time.
constexpr size_t kWideRun = 16384;

template <size_t Words>
class PackedSorter {
 public:
  // Gathers the bytes that vary of each key (`bytes` of them, by `runs`) as big-endian
  // words: the first Words words into the entries, all of them into codes_ when the
  // entries cannot carry them all.
  PackedSorter(const KeyBlock& keys, const std::vector<ByteRun>& runs, size_t bytes, size_t count)
      : count_(count),
        codeWords_((bytes + 7) / 8),
        codeBytes_(bytes),
        entries_(new Entry<Words>[count]) {
    if (codeWords_ > Words) codes_.reset(new uint64_t[codeWords_ * count]);
    std::vector<char> packed(8 * codeWords_, '\0');
    for (size_t i = 0; i < count; ++i) {
      const char* key = keys.key(i);
      for (const ByteRun& run : runs)
        std::memcpy(packed.data() + run.to, key + run.from, run.length);
      Entry<Words>& entry = entries_[i];
      for (size_t w = 0; w < Words; ++w)
        entry.words[w] = w < codeWords_ ? bigEndianWord(packed.data() + 8 * w) : 0;
      entry.index = static_cast<uint32_t>(i);
      if (codes_)
        for (size_t w = 0; w < codeWords_; ++w)
          codes_[i * codeWords_ + w] = bigEndianWord(packed.data() + 8 * w);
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
    for (size_t w = Words; w < codeWords_; ++w) {
      const uint64_t x = codes_[a.index * codeWords_ + w];
      const uint64_t y = codes_[b.index * codeWords_ + w];
      if (x != y) return x < y;
    }
    return a.index < b.index;
  }

  // Entries begin to end agree on their first `depth` bytes. They are split in place by
  // the next byte (an American flag sort); the order within a part is settled by the
  // comparison sort at the end, so the split need not keep it.
  void sortPart(size_t begin, size_t end, size_t depth) {
    Entry<Words>* first = entries_.get() + begin;
    Entry<Words>* last = entries_.get() + end;
    const size_t limit = std::min(codeBytes_, kCarried);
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

  size_t count_;
  size_t codeWords_;
  size_t codeBytes_;
  std::unique_ptr<Entry<Words>[]> entries_;
  std::unique_ptr<uint64_t[]> codes_;  // every word of every code, when Words cannot hold them
  std::vector<uint32_t> counts_ = std::vector<uint32_t>(size_t{1} << 16);
  std::vector<uint32_t> next_ = std::vector<uint32_t>(size_t{1} << 16);
};

// Keys of the same length: sorted on the bits in which they differ. When those fit in
// one word, by the radix sort of one-word codes; else on the whole bytes that differ (on
// byte boundaries the leading bytes make good radix digits).
void sortSameLength(const KeyBlock& keys, std::vector<int32_t>& order, size_t count) {
  const std::vector<unsigned> masks = varyingMasks(keys, count);
  const std::vector<VaryingByte> varying = varyingBytes(masks);
  const size_t bits = codeBits(varying);
  if (bits == 0) return;  // all keys equal: the order stays
  if (bits <= 64 && sortOneWordCodes(keys, varying, static_cast<unsigned>(bits), order, count))
    return;
  const std::vector<ByteRun> runs = varyingRuns(masks);
  const size_t bytes = varying.size();
  switch (std::min<size_t>((bytes + 7) / 8, 4)) {
    case 2:  // more than 64 bits: at least two words
      return PackedSorter<2>(keys, runs, bytes, count).sort(order);
    case 3:
      return PackedSorter<3>(keys, runs, bytes, count).sort(order);
    default:
      return PackedSorter<4>(keys, runs, bytes, count).sort(order);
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
  sortSameLength({block.slot(1), width, block.slot(1)}, order, count);
}

void sortRecordOrder(SortKeyTable&& keys, std::vector<int32_t>& order, size_t count) {
  if (count < 2 || !keys.isFixedWidth() || keys.size() <= count || order.size() <= count)
    return sortRecordOrder(static_cast<const SortKeyTable&>(keys), order, count);
  sortSameLength({keys.slot(1), keys.width(), keys.slot(1)}, order, count);
}

}  // namespace kps

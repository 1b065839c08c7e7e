#include "reports/record_order.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "platform/large_buffer.h"

namespace kps {
namespace {

// The sort works on what varies among the keys. Every key has the same length; a byte
// that has one value in all keys cannot change the order, so it is left out, and a byte
// that varies is a digit of as many values as there are from its least value to its
// greatest. These digits make the key's code, one number in mixed radix that compares
// as the keys do. When the codes fit in 64 bits, they are sorted with their places by
// radix sorts, which keep equal codes in their places (sortOneWordCodes). Otherwise, or
// when codes and places are too wide for that, the code is the bytes that vary, as
// big-endian words; each entry carries up to the first four words of it and its place
// before sorting. A most-significant-byte-first radix sort splits the entries by their
// leading bytes; each part small enough is finished by a comparison sort on the whole
// code and then the place, which makes the order total: equal keys keep their places.

// Keys of one width back to back: key i (from 0) at data + i x width. `spare`, when not
// nullptr, is `data` itself, given up by a caller that has no further use for the keys:
// the sort may write over them once it has read them.
struct KeyBlock {
  const char* data;
  size_t width;
  char* spare = nullptr;
  const char* key(size_t i) const { return data + i * width; }
};

// The least and the greatest value of each key byte: a byte whose two are equal does
// not vary.
struct KeyByteRanges {
  std::vector<uint8_t> lowest;
  std::vector<uint8_t> highest;
  bool varies(size_t j) const { return lowest[j] != highest[j]; }
};

// Sixteen key bytes at a time, in the compiler's own vector type (no instruction set is
// assumed).
using ByteLanes = unsigned char __attribute__((vector_size(16)));
constexpr size_t kLanes = sizeof(ByteLanes);

ByteLanes loadLanes(const void* bytes) {
  ByteLanes lanes;
  std::memcpy(&lanes, bytes, sizeof lanes);
  return lanes;
}

void storeLanes(void* bytes, ByteLanes lanes) {
  std::memcpy(bytes, &lanes, sizeof lanes);
}

// Lane by lane, a where `pick` is set, else b.
ByteLanes pickLanes(ByteLanes pick, ByteLanes a, ByteLanes b) {
  return b ^ ((a ^ b) & pick);
}

// Folds the Chunks runs of 16 bytes at `starts` of every key into the ranges, the
// running least and greatest values held in registers.
template <size_t Chunks>
void includeLanes(KeyByteRanges& ranges, const KeyBlock& keys, size_t count, const size_t* starts) {
  std::array<ByteLanes, Chunks> lowest;
  std::array<ByteLanes, Chunks> highest;
  for (size_t c = 0; c < Chunks; ++c) {
    lowest[c] = loadLanes(ranges.lowest.data() + starts[c]);
    highest[c] = loadLanes(ranges.highest.data() + starts[c]);
  }
  for (size_t i = 0; i < count; ++i) {
    const char* key = keys.key(i);
    for (size_t c = 0; c < Chunks; ++c) {
      const ByteLanes lanes = loadLanes(key + starts[c]);
      lowest[c] = pickLanes((ByteLanes)(lanes < lowest[c]), lanes, lowest[c]);
      highest[c] = pickLanes((ByteLanes)(lanes > highest[c]), lanes, highest[c]);
    }
  }
  for (size_t c = 0; c < Chunks; ++c) {
    storeLanes(ranges.lowest.data() + starts[c], lowest[c]);
    storeLanes(ranges.highest.data() + starts[c], highest[c]);
  }
}

// The byte ranges of the keys, found by reading them all: sixteen bytes at a time, the
// last run ending with the key (it may overlap the one before), up to four runs in one
// sweep over the keys.
KeyByteRanges byteRangesOf(const KeyBlock& keys, size_t count) {
  const size_t width = keys.width;
  const char* first = keys.key(0);
  KeyByteRanges ranges{std::vector<uint8_t>(first, first + width),
                       std::vector<uint8_t>(first, first + width)};
  if (width < kLanes) {
    for (size_t i = 1; i < count; ++i)
      for (size_t j = 0; j < width; ++j) {
        const auto byte = static_cast<uint8_t>(keys.key(i)[j]);
        ranges.lowest[j] = std::min(ranges.lowest[j], byte);
        ranges.highest[j] = std::max(ranges.highest[j], byte);
      }
    return ranges;
  }
  std::vector<size_t> starts;
  for (size_t start = 0; start < width; start += kLanes)
    starts.push_back(std::min(start, width - kLanes));
  for (size_t c = 0; c < starts.size(); c += 4) {
    const size_t* at = starts.data() + c;
    switch (std::min<size_t>(starts.size() - c, 4)) {
      case 1:
        includeLanes<1>(ranges, keys, count, at);
        break;
      case 2:
        includeLanes<2>(ranges, keys, count, at);
        break;
      case 3:
        includeLanes<3>(ranges, keys, count, at);
        break;
      default:
        includeLanes<4>(ranges, keys, count, at);
    }
  }
  return ranges;
}

// A key byte that varies and the weight of its digit: the number of codes the bytes
// after it make.
struct CodeDigit {
  size_t position;
  uint64_t weight;
};

// The code of a key is the sum over its varying bytes of (byte - least value) x weight,
// taken as the sum of byte x weight less `bias` (the sum of the least values' parts).
struct KeyCode {
  std::vector<CodeDigit> digits;  // in key order
  uint64_t bias = 0;
  unsigned bits = 0;  // of the greatest code
};

// Empty when the codes need more than 64 bits.
std::optional<KeyCode> oneWordCode(const KeyByteRanges& profile) {
  std::vector<size_t> varying;
  uint64_t codes = 1;
  for (size_t j = 0; j < profile.lowest.size(); ++j) {
    if (!profile.varies(j)) continue;
    varying.push_back(j);
    const uint64_t values = uint64_t{profile.highest[j]} - profile.lowest[j] + 1;
    if (__builtin_mul_overflow(codes, values, &codes)) return std::nullopt;
  }
  KeyCode code;
  code.bits = static_cast<unsigned>(std::bit_width(codes - 1));
  code.digits.resize(varying.size());
  uint64_t weight = 1;
  for (size_t k = varying.size(); k-- > 0;) {
    const size_t j = varying[k];
    code.digits[k] = {j, weight};
    code.bias += profile.lowest[j] * weight;
    weight *= uint64_t{profile.highest[j]} - profile.lowest[j] + 1;
  }
  return code;
}

// Runs of consecutive bytes that vary, copied in one piece: key bytes from..from+length-1
// go to code bytes to..to+length-1.
struct ByteRun {
  size_t from;
  size_t to;
  size_t length;
};

std::vector<ByteRun> varyingRuns(const KeyByteRanges& profile) {
  std::vector<ByteRun> runs;
  size_t to = 0;
  for (size_t j = 0; j < profile.lowest.size(); ++j) {
    if (!profile.varies(j)) continue;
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

// One-word codes are sorted as words that also carry the entry's place in their lowest
// bits: such words are all different and their order is the order of (code, place).
// When both fit in 64 bits, a least-significant-digit-first radix sort orders the words
// by their code digits alone (the places start in order and each pass keeps it within
// equal digits); the digits' counts are taken as the codes are made, and the last pass
// puts the entries straight into the order. When code and place do not fit in 64 bits
// together, the leading bits of the code are taken off first: one pass spreads the
// entries into buckets by their leading digit, in place order; what is left of each code
// and the place then fit in one word, and each bucket, small enough to stay in the cache
// for the usual keys, is sorted on its own.

// Digits of at most this many bits: 2,048 buckets written into at once stay within the
// cache's reach.
constexpr unsigned kRadixDigitBits = 11;
// Leading digits of this many bits at least (when the code has them).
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

uint64_t keyCode(const char* key, const KeyCode& code) {
  uint64_t sum = 0;
  for (const CodeDigit& digit : code.digits)
    sum += static_cast<unsigned char>(key[digit.position]) * digit.weight;
  return sum - code.bias;  // exact: the difference fits, whatever the sum wrapped
}

// What entry i of the order becomes once sorted: the entry that was at place p (from 0).
// While the order is 1, 2, 3 ... (as the front end hands it over), that is p + 1, and no
// copy of the order is kept.
class PlacedEntries {
 public:
  PlacedEntries(const std::vector<int32_t>& order, size_t count) {
    for (size_t i = 1; i <= count; ++i)
      if (order[i] != static_cast<int32_t>(i)) {
        was_.assign(order.begin() + 1, order.begin() + 1 + static_cast<std::ptrdiff_t>(count));
        break;
      }
  }
  int32_t operator()(uint64_t place) const {
    return was_.empty() ? static_cast<int32_t>(place + 1) : was_[place];
  }

 private:
  std::vector<int32_t> was_;
};

// Two tables of count words for the sort: over keys given up when they are at least as
// wide (word i is written over the first bytes of key i, which has been read, and the
// second table only once every key is read), else their own.
class WordTables {
 public:
  WordTables(const KeyBlock& keys, size_t count)
      : own_(keys.spare != nullptr && keys.width >= 2 * sizeof(uint64_t)
                 ? 0
                 : 2 * count * sizeof(uint64_t)),
        first_(reinterpret_cast<uint64_t*>(own_ ? own_.data() : keys.spare)),
        count_(count) {}
  uint64_t* first() const { return first_; }
  uint64_t* second() const { return first_ + count_; }

 private:
  LargeBuffer own_;
  uint64_t* first_;
  size_t count_;
};

// Code and place in one word, sorted by an LSD radix sort on the code's digits.
void sortCodesWithPlaces(const KeyBlock& keys, const KeyCode& code, unsigned placeBits,
                         std::vector<int32_t>& order, size_t count) {
  const unsigned passes = (code.bits + kRadixDigitBits - 1) / kRadixDigitBits;
  const unsigned digitBits = (code.bits + passes - 1) / passes;
  const size_t buckets = size_t{1} << digitBits;
  const uint64_t digitMask = buckets - 1;
  const uint64_t placeMask = placeBits == 0 ? 0 : ~uint64_t{0} >> (64 - placeBits);
  const PlacedEntries placed(order, count);
  const WordTables tables(keys, count);
  uint64_t* from = tables.first();
  uint64_t* to = tables.second();
  std::vector<uint32_t> counts(passes * buckets, 0);
  for (size_t i = 0; i < count; ++i) {
    const uint64_t c = keyCode(keys.key(i), code);
    from[i] = c << placeBits | i;
    for (unsigned p = 0; p < passes; ++p) ++counts[p * buckets + (c >> p * digitBits & digitMask)];
  }
  // The passes whose digit is not the same in every word.
  std::vector<unsigned> run;
  for (unsigned p = 0; p < passes; ++p) {
    uint32_t* next = counts.data() + p * buckets;
    if (next[from[0] >> (placeBits + p * digitBits) & digitMask] == count) continue;
    run.push_back(p);
    uint32_t sum = 0;
    for (size_t b = 0; b < buckets; ++b) sum += std::exchange(next[b], sum);
  }
  int32_t* entries = order.data() + 1;
  for (size_t k = 0; k < run.size(); ++k) {
    uint32_t* next = counts.data() + run[k] * buckets;
    const unsigned shift = placeBits + run[k] * digitBits;
    if (k + 1 < run.size()) {
      for (size_t i = 0; i < count; ++i) to[next[from[i] >> shift & digitMask]++] = from[i];
      std::swap(from, to);
    } else {
      for (size_t i = 0; i < count; ++i)
        entries[next[from[i] >> shift & digitMask]++] = placed(from[i] & placeMask);
      return;
    }
  }
  for (size_t i = 0; i < count; ++i) entries[i] = placed(from[i] & placeMask);
}

// False when code and place need a leading digit of more than kMaxLeadingDigitBits.
bool sortOneWordCodes(const KeyBlock& keys, const KeyCode& code, std::vector<int32_t>& order,
                      size_t count) {
  const unsigned bits = code.bits;
  const auto placeBits = static_cast<unsigned>(std::bit_width(count - 1));
  if (bits + placeBits <= 64) {
    sortCodesWithPlaces(keys, code, placeBits, order, count);
    return true;
  }
  const unsigned needed = bits + placeBits - 64;
  if (needed > kMaxLeadingDigitBits) return false;
  const unsigned leadingBits = std::max(needed, std::min(bits, kLeadingDigitBits));
  const unsigned restBits = bits - leadingBits;
  const uint64_t restMask = restBits == 0 ? 0 : ~uint64_t{0} >> (64 - restBits);
  const uint64_t placeMask = ~uint64_t{0} >> (64 - placeBits);
  // The codes, then the words bucket by bucket; once spread, the codes' table is the
  // buckets' spare room.
  const PlacedEntries placed(order, count);
  const WordTables tables(keys, count);
  uint64_t* codes = tables.first();
  uint64_t* words = tables.second();
  std::vector<uint32_t> next((size_t{1} << leadingBits) + 1, 0);
  for (size_t i = 0; i < count; ++i) {
    const uint64_t c = keyCode(keys.key(i), code);
    codes[i] = c;
    ++next[(c >> restBits) + 1];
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
  for (size_t i = 0; i < count; ++i) order[i + 1] = placed(words[i] & placeMask);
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

// Keys of the same length: sorted on what varies among them. When their codes fit in
// one word, by the radix sort of one-word codes; else on the whole bytes that differ (on
// byte boundaries the leading bytes make good radix digits).
void sortSameLength(const KeyBlock& keys, std::vector<int32_t>& order, size_t count) {
  const KeyByteRanges profile = byteRangesOf(keys, count);
  size_t bytes = 0;
  for (size_t j = 0; j < keys.width; ++j) bytes += profile.varies(j);
  if (bytes == 0) return;  // all keys equal: the order stays
  const std::optional<KeyCode> code = oneWordCode(profile);
  if (code && sortOneWordCodes(keys, *code, order, count)) return;
  const std::vector<ByteRun> runs = varyingRuns(profile);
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

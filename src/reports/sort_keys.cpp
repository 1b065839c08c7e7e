#include "reports/sort_keys.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "frame/output_format.h"
#include "frame/record.h"
#include "frame/short_copy.h"
#include "platform/large_buffer.h"

namespace kps {
namespace {

constexpr uint64_t kKeyDigitsModulus = 1'000'000'000'000;  // 12 digits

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

void invertNumericPart(char* out) {
  for (size_t i = 0; i < kNumericKeyPartLength; ++i) out[i] = static_cast<char>(~out[i]);
}

// The 13 characters of the sign and last 12 digits of the whole part.
void writeNumericPart(char* out, uint64_t last12, bool negative) {
  out[0] = negative ? '-' : '0';
  writeSixDigits(out + 1, static_cast<uint32_t>(last12 / 1'000'000));
  writeSixDigits(out + 7, static_cast<uint32_t>(last12 % 1'000'000));
  if (negative) invertNumericPart(out);  // 255 minus each code
}

// The 13 characters of a value already multiplied by 1000.
void writeNumericPart(char* out, double timesThousand, bool negative) {
  double whole = std::isfinite(timesThousand) ? std::trunc(std::fabs(timesThousand)) : 0;
  // Whole numbers below 2^63 by integer arithmetic; fmod is exact for the larger ones.
  const uint64_t last12 = whole < 9.2e18 ? static_cast<uint64_t>(whole) % kKeyDigitsModulus
                                         : static_cast<uint64_t>(std::fmod(whole, 1e12));
  writeNumericPart(out, last12, negative);
}

// An integer field's part: its value times 1000 is exact in a single and at most
// 32,768,000, so the 12 digits are four zeros, the five digits of the value and three
// zeros.
void layOutIntegerPart(char* out, int16_t value) {
  const auto magnitude = static_cast<uint32_t>(std::abs(int32_t{value}));
  std::memcpy(out, "0000000000000", kNumericKeyPartLength);
  out[5] = static_cast<char>('0' + magnitude / 10000);
  writeFourDigits(out + 6, magnitude % 10000);
  if (value < 0) {
    out[0] = '-';
    invertNumericPart(out);
  }
}

// The parts of the integers most fields hold (a category, a department, a count), laid
// out once for the process.
constexpr int kTabledIntegers = 512;  // -256 to 255
using IntegerPart = std::array<char, kNumericKeyPartLength>;

const std::array<IntegerPart, kTabledIntegers>& tabledIntegerParts() {
  static const std::array<IntegerPart, kTabledIntegers> parts = [] {
    std::array<IntegerPart, kTabledIntegers> laidOut{};
    for (int i = 0; i < kTabledIntegers; ++i)
      layOutIntegerPart(laidOut[i].data(), static_cast<int16_t>(i - kTabledIntegers / 2));
    return laidOut;
  }();
  return parts;
}

void writeIntegerPart(char* out, int16_t value, const IntegerPart* tabled) {
  const auto index = static_cast<uint32_t>(value + kTabledIntegers / 2);
  if (index < kTabledIntegers)
    std::memcpy(out, tabled[index].data(), kNumericKeyPartLength);
  else
    layOutIntegerPart(out, value);
}

constexpr size_t kRecordNumberPartLength = 5;

void writeRecordNumberPart(char* out, uint64_t recordNumber) {
  out[0] = '0';
  writeFourDigits(out + 1, static_cast<uint32_t>(recordNumber % 10000));
}

// The record-number parts of `count` keys `width` apart, the first of record `first`: the
// two digit pairs counted on from one key to the next.
void writeRecordNumberParts(char* out, size_t width, uint64_t first, size_t count) {
  auto low = static_cast<uint32_t>(first % 100);
  auto high = static_cast<uint32_t>(first / 100 % 100);
  for (size_t i = 0; i < count; ++i, out += width) {
    out[0] = '0';
    writeDigitPair(out + 1, high);
    writeDigitPair(out + 3, low);
    if (++low == 100) {
      low = 0;
      if (++high == 100) high = 0;
    }
  }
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
    sorts_ = true;
    const FieldView* view = file.fields().find(number);
    if (!isNumericKind(preprocessed.fieldKind(number))) {
      // A text field the layout does not list is empty: no part.
      if (view == nullptr || view->size == 0) continue;
      parts_.push_back({PartKind::kBytes, length_, view});
      length_ += view->size;
      continue;
    }
    // A field the layout does not list reads as empty text, whose value is 0.
    const PartKind kind = view == nullptr     ? PartKind::kZero
                          : view->kind == 'I' ? PartKind::kInteger
                                              : PartKind::kNumber;
    parts_.push_back({kind, length_, view});
    length_ += kNumericKeyPartLength;
  }
  length_ += kRecordNumberPartLength;
}

std::string SortKeyBuilder::keyForTesting(const DataFile& file, uint64_t recordNumber) const {
  std::string out(length_, '\0');
  write(file.record().bytes(), recordNumber, out.data());
  return out;
}

void SortKeyBuilder::write(std::string_view record, uint64_t recordNumber, char* out) const {
  writeKeys(record.data(), record.size(), recordNumber, 1, out);
}

// Part by part, each in a loop of its own over the records: no choice of what to write
// is made per record.
void SortKeyBuilder::writeKeys(const char* records, size_t recordLength, uint64_t first,
                               size_t count, char* out) const {
  const size_t width = length_;
  for (const KeyPart& part : parts_) {
    char* key = out + part.at;
    const char* field = part.view != nullptr ? records + part.view->offset : nullptr;
    switch (part.kind) {
      case PartKind::kBytes: {
        const size_t size = part.view->size;  // read once: the keys' bytes might alias it
        for (size_t i = 0; i < count; ++i)
          copyShort(key + i * width, field + i * recordLength, size);
        break;
      }
      case PartKind::kInteger: {
        const IntegerPart* tabled = tabledIntegerParts().data();
        for (size_t i = 0; i < count; ++i)
          writeIntegerPart(
              key + i * width,
              decodeInteger(reinterpret_cast<const unsigned char*>(field) + i * recordLength),
              tabled);
        break;
      }
      case PartKind::kNumber:
        for (size_t i = 0; i < count; ++i) {
          const RecordView record(std::string_view(records + i * recordLength, recordLength));
          const double timesThousand = numericValue(record, *part.view);
          writeNumericPart(key + i * width, timesThousand, timesThousand < 0);
        }
        break;
      case PartKind::kZero:
        for (size_t i = 0; i < count; ++i)
          std::memcpy(key + i * width, "0000000000000", kNumericKeyPartLength);
        break;
    }
  }
  writeRecordNumberParts(out + width - kRecordNumberPartLength, width, first, count);
}

// Each block read is gone over twice while it is in the cache: for its keys, part by
// part, and then by the block's user (building and handing on smaller runs in turn is no
// faster: the loops over a whole block run longer).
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
    builder.writeKeys(block.data(), recordLength, first, n, keys.slot(first));
    if (everyBlockRead) everyBlockRead(first, n, block.data());
    // One call for every multiple of kKeysPerTick among the block's record numbers.
    for (uint64_t ticks = (first + n - 1) / kKeysPerTick - (first - 1) / kKeysPerTick; ticks > 0;
         --ticks)
      everyBlockOfRecords();
  }
  return keys;
}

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

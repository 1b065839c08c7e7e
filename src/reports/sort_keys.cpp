#include "reports/sort_keys.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "frame/output_format.h"
#include "frame/record.h"
#include "reports/short_copy.h"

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
}  // namespace kps

/*
 * Packs one byte range of each record back to back in a single buffer, so record r starts at (r -
 * 1) * span size. The constructor fixes the file name, record length, count and span and allocates
 * the room; copyFrom() then fills it block by block, in any order. matches() compares only those
 * four facts, so it does not tell whether the records have been filled in yet.
 */
#include "reports/record_span_copy.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "reports/short_copy.h"

namespace kps {

RecordSpanCopy::RecordSpanCopy(std::string fileName, size_t recordLength, uint64_t recordCount,
                               ByteSpan span)
    : fileName_(std::move(fileName)),
      recordLength_(recordLength),
      recordCount_(recordCount),
      span_(span) {
  if (recordLength == 0 || span.empty() || span.end > recordLength)
    throw std::invalid_argument("record span outside the record");
  bytes_ = LargeBuffer(byteLength());
}

RecordSpanCopy::RecordSpanCopy(const RecordSpanCopy& other)
    : fileName_(other.fileName_),
      recordLength_(other.recordLength_),
      recordCount_(other.recordCount_),
      span_(other.span_),
      bytes_(other.byteLength()) {
  if (byteLength() > 0) std::memcpy(bytes_.data(), other.bytes_.data(), byteLength());
}

RecordSpanCopy& RecordSpanCopy::operator=(const RecordSpanCopy& other) {
  // The copy is built first and then moved in, so a failed allocation leaves this object as it
  // was.
  if (this != &other) *this = RecordSpanCopy(other);
  return *this;
}

// Zeroing the source's lengths makes empty() true and byteLength() 0, so copying or comparing it
// later touches no buffer.
RecordSpanCopy::RecordSpanCopy(RecordSpanCopy&& other) noexcept
    : fileName_(std::exchange(other.fileName_, {})),
      recordLength_(std::exchange(other.recordLength_, 0)),
      recordCount_(std::exchange(other.recordCount_, 0)),
      span_(std::exchange(other.span_, {})),
      bytes_(std::move(other.bytes_)) {}

RecordSpanCopy& RecordSpanCopy::operator=(RecordSpanCopy&& other) noexcept {
  if (this != &other) {
    fileName_ = std::exchange(other.fileName_, {});
    recordLength_ = std::exchange(other.recordLength_, 0);
    recordCount_ = std::exchange(other.recordCount_, 0);
    span_ = std::exchange(other.span_, {});
    bytes_ = std::move(other.bytes_);
  }
  return *this;
}

bool RecordSpanCopy::matches(std::string_view fileName, size_t recordLength, uint64_t recordCount,
                             ByteSpan span) const {
  return !empty() && fileName_ == fileName && recordLength_ == recordLength &&
         recordCount_ == recordCount && span_ == span;
}

void RecordSpanCopy::copyFrom(uint64_t first, uint64_t count, const char* records) {
  if (first < 1 || first > recordCount_) return;
  // Subtracting keeps first + count from overflowing. With 10 records, first 8 and count 5 are cut
  // to 3.
  count = std::min(count, recordCount_ - first + 1);
  const size_t width = span_.size();
  char* out = bytes_.data() + (first - 1) * width;
  const char* in = records + span_.begin;
  for (uint64_t i = 0; i < count; ++i, out += width, in += recordLength_) copyShort(out, in, width);
}

bool RecordSpanCopy::operator==(const RecordSpanCopy& other) const {
  return fileName_ == other.fileName_ && recordLength_ == other.recordLength_ &&
         recordCount_ == other.recordCount_ && span_ == other.span_ &&
         (byteLength() == 0 || std::memcmp(bytes_.data(), other.bytes_.data(), byteLength()) == 0);
}

}  // namespace kps

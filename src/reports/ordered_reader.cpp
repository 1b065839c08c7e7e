#include "reports/ordered_reader.h"

#include <algorithm>
#include <new>

#include "frame/short_copy.h"
#include "platform/error.h"
#include "platform/memory_marks.h"

namespace kps {
namespace {

constexpr uint64_t kStretch = 16 * 1024;  // positions taken together
constexpr uint64_t kSpanFactor = 4;       // a span of at most this many records a position
constexpr uint64_t kTouched = 32;         // positions whose records are fetched together
constexpr size_t kCacheLine = 64;
constexpr uint64_t kGatherAhead = 16;  // positions between a record's prefetch and its copy

ByteSpan withinRecord(ByteSpan span, size_t length) {
  if (span.empty() || span.begin >= length) return {0, length};
  return {span.begin, std::min(span.end, length)};
}

}  // namespace

OrderedReader::OrderedReader(DataFile& data, std::vector<uint64_t> order, uint64_t count,
                             uint64_t residentBytes)
    : OrderedReader(data, std::move(order), count, ByteSpan{}, nullptr, residentBytes) {}

OrderedReader::OrderedReader(DataFile& data, std::vector<uint64_t> order, uint64_t count,
                             ByteSpan lookedAt, const RecordSpanCopy* copy, uint64_t residentBytes)
    : data_(data),
      order_(std::move(order)),
      count_(count),
      lookedAt_(withinRecord(lookedAt, data.recordLength())) {
  if (order_.empty()) return;
  if (copy != nullptr &&
      copy->matches(data_.name(), data_.recordLength(), data_.recordCount(), lookedAt_))
    takeCopy(*copy);
  else
    mapData(residentBytes);
}

OrderedReader::~OrderedReader() {
  // The record taken from the copy is made whole (zero bytes around the span) as it goes.
  markReadable(scratch_.data(), scratch_.size());
  data_.ownCurrent();
}

void OrderedReader::mapData(uint64_t residentBytes) {
  const uint64_t records = data_.recordCount();
  if (records == 0 || records > residentBytes / data_.recordLength()) return;
  try {
    mapping_ = data_.mapWhole();
  } catch (const std::bad_alloc&) {
    return;  // no room: read through the block buffer, or in stretches
  }
  mapped_ = true;
  // A trailing fragment of a record is read through the data file, which fills it out.
  mappedRecords_ = mapping_.size() / data_.recordLength();
}

// The copy holds the span of each record alone, record after record; a trailing fragment
// was filled out with zero bytes when it was copied. The bytes of the current record
// outside the span are not to be read: they stay zero bytes, and a sanitized build stops
// a read of them.
void OrderedReader::takeCopy(const RecordSpanCopy& copy) {
  copy_ = &copy;
  gathered_.resize(std::min<uint64_t>(kStretch, order_.size()) * lookedAt_.size());
  scratch_.assign(data_.recordLength(), '\0');
  markNotToBeRead(scratch_.data(), lookedAt_.begin);
  markNotToBeRead(scratch_.data() + lookedAt_.end, scratch_.size() - lookedAt_.end);
}

void OrderedReader::readRecord(uint64_t r) {
  const size_t length = data_.recordLength();
  // A number outside the file (a record order from elsewhere) reads as the file does.
  if (copy_ != nullptr && r >= 1 && r <= copy_->recordCount())
    readFromCopy(copy_->of(r));
  else if (r >= 1 && r <= mappedRecords_)
    readMapped(mapping_.data() + (r - 1) * length);
  else
    data_.read(r);
}

// The bytes the user looks at are looked at here first, so that a page another program cut
// off the file shows as the mapping's cut before the record is used, not after.
void OrderedReader::readMapped(const char* record) {
  unsigned sum = 0;
  for (size_t at = lookedAt_.begin; at < lookedAt_.end; at += kCacheLine)
    sum += static_cast<unsigned char>(record[at]);
  sum += static_cast<unsigned char>(record[lookedAt_.end - 1]);
  touched_ += sum;
  if (mapping_.cut())
    throw Error(err::kInputPastEnd, "input past end of " + data_.name() +
                                        " (the file was shortened while it was read)");
  data_.setRecordInPlace(std::string_view(record, data_.recordLength()));
}

void OrderedReader::readFromCopy(const char* bytes) {
  copyShort(scratch_.data() + lookedAt_.begin, bytes, lookedAt_.size());
  data_.setRecordInPlace(std::string_view(scratch_.data(), scratch_.size()));
}

void OrderedReader::readOrdered(uint64_t position) {
  const uint64_t r = recordNumber(position);
  if (mapped_) {
    if (position % kTouched == 0) touchAhead(position + kTouched);
    readRecord(r);
    return;
  }
  if (copy_ != nullptr) return readGathered(position);
  if (position < stretchBegin_ || position >= stretchEnd_) fillStretch(position);
  if (span_.empty()) {
    data_.read(r);
    return;
  }
  const size_t length = data_.recordLength();
  data_.setRecordInPlace(std::string_view(span_).substr((r - spanFirst_) * length, length));
}

void OrderedReader::readGathered(uint64_t position) {
  if (position < stretchBegin_ || position >= stretchEnd_) gatherStretch(position);
  const uint64_t r = order_[position];
  if (r >= 1 && r <= copy_->recordCount())
    readFromCopy(gathered_.data() + (position - stretchBegin_) * lookedAt_.size());
  else
    data_.read(r);
}

// A sorted order reads the mapping at random. The records of the next few positions are
// fetched from memory together, a look at each of their cache lines in one tight loop
// whose loads overlap, rather than each record waiting its turn between two lines of the
// report. (A prefetch hint does not do: a hint that needs a page looked up is dropped.)
void OrderedReader::touchAhead(uint64_t from) {
  const uint64_t to = std::min<uint64_t>(from + kTouched, order_.size());
  const size_t length = data_.recordLength();
  unsigned sum = 0;
  for (uint64_t p = from; p < to; ++p) {
    const uint64_t r = order_[p];
    if (r < 1 || r > mappedRecords_) continue;
    const char* record = mapping_.data() + (r - 1) * length;
    for (size_t at = lookedAt_.begin; at < lookedAt_.end; at += kCacheLine)
      sum += static_cast<unsigned char>(record[at]);
    sum += static_cast<unsigned char>(record[lookedAt_.end - 1]);
  }
  touched_ = sum;
}

void OrderedReader::fillStretch(uint64_t position) {
  stretchBegin_ = position;
  stretchEnd_ = std::min<uint64_t>(position + kStretch, order_.size());
  const auto [low, high] =
      std::minmax_element(order_.begin() + static_cast<std::ptrdiff_t>(stretchBegin_),
                          order_.begin() + static_cast<std::ptrdiff_t>(stretchEnd_));
  data_.ownCurrent();  // the current record may lie in the span about to be refilled
  span_.clear();
  const uint64_t records = *high - *low + 1;
  if (*low < 1 || records > kSpanFactor * (stretchEnd_ - stretchBegin_)) return;
  const size_t length = data_.recordLength();
  spanFirst_ = *low;
  span_.resize(records * length);
  data_.readRecords(*low, records, span_.data());
}

// The copy is read at random too, but a stretch of the order at a time, its records put
// side by side in one tight loop and then read in order, rather than fetched from memory
// between two lines of the report. Each record is asked for a few positions before it is
// copied, so that the loads overlap: the copy is small enough for its records to lie close
// together as a rule (a hint that needs a page looked up is dropped, at little cost).
void OrderedReader::gatherStretch(uint64_t position) {
  stretchBegin_ = position;
  stretchEnd_ = std::min<uint64_t>(position + kStretch, order_.size());
  const size_t width = lookedAt_.size();
  const uint64_t records = copy_->recordCount();
  char* out = gathered_.data();
  for (uint64_t p = stretchBegin_; p < stretchEnd_; ++p, out += width) {
    if (p + kGatherAhead < stretchEnd_) {
      const uint64_t ahead = order_[p + kGatherAhead];
      if (ahead >= 1 && ahead <= records) __builtin_prefetch(copy_->of(ahead));
    }
    const uint64_t r = order_[p];
    if (r >= 1 && r <= records) copyShort(out, copy_->of(r), width);
  }
}

}  // namespace kps

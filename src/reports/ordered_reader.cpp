#include "reports/ordered_reader.h"

#include <algorithm>
#include <new>

namespace kps {
namespace {

constexpr uint64_t kStretch = 16 * 1024;  // positions taken together
constexpr uint64_t kSpanFactor = 4;       // a span of at most this many records a position
constexpr uint64_t kTouched = 32;         // positions whose records are fetched together
constexpr size_t kCacheLine = 64;

}  // namespace

OrderedReader::OrderedReader(DataFile& data, std::vector<uint64_t> order, uint64_t count,
                             uint64_t residentBytes)
    : data_(data), order_(std::move(order)), count_(count), lookedAtEnd_(data.recordLength()) {
  if (!order_.empty()) mapData(residentBytes);
}

void OrderedReader::lookAt(size_t offset, size_t length) {
  if (length == 0 || offset >= data_.recordLength()) return;
  lookedAtBegin_ = offset;
  lookedAtEnd_ = std::min(offset + length, data_.recordLength());
}

OrderedReader::~OrderedReader() {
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

void OrderedReader::readRecord(uint64_t r) {
  const size_t length = data_.recordLength();
  // A number outside the file (a record order from elsewhere) reads as the file does.
  if (r >= 1 && r <= mappedRecords_)
    data_.setRecordInPlace(std::string_view(mapping_.data() + (r - 1) * length, length));
  else
    data_.read(r);
}

void OrderedReader::readOrdered(uint64_t position) {
  const uint64_t r = recordNumber(position);
  if (mapped_) {
    if (position % kTouched == 0) touchAhead(position + kTouched);
    readRecord(r);
    return;
  }
  if (position < stretchBegin_ || position >= stretchEnd_) fillStretch(position);
  if (span_.empty()) {
    data_.read(r);
    return;
  }
  const size_t length = data_.recordLength();
  data_.setRecordInPlace(std::string_view(span_).substr((r - spanFirst_) * length, length));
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
    for (size_t at = lookedAtBegin_; at < lookedAtEnd_; at += kCacheLine)
      sum += static_cast<unsigned char>(record[at]);
    sum += static_cast<unsigned char>(record[lookedAtEnd_ - 1]);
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

}  // namespace kps

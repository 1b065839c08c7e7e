#include "reports/ordered_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace kps {
namespace {

constexpr uint64_t kStretch = 16 * 1024;  // positions taken together
constexpr uint64_t kSpanFactor = 4;       // a span of at most this many records a position
constexpr uint64_t kGathered = 512;       // positions gathered from the memory copy at once

}  // namespace

OrderedReader::OrderedReader(DataFile& data, std::vector<uint64_t> order, uint64_t count,
                             uint64_t residentBytes)
    : data_(data), order_(std::move(order)), count_(count) {
  if (!order_.empty()) readResident(residentBytes);
}

void OrderedReader::readResident(uint64_t residentBytes) {
  const uint64_t records = data_.recordCount();
  if (records == 0 || records > residentBytes / data_.recordLength()) return;
  try {
    resident_ = LargeBuffer(records * data_.recordLength());
  } catch (const std::bad_alloc&) {
    return;  // no room: read in stretches
  }
  data_.readRecords(1, records, resident_.data());
  residentRecords_ = records;
}

void OrderedReader::read(uint64_t position) {
  if (order_.empty()) {
    data_.read(position + 1);
    return;
  }
  const uint64_t r = order_[position];
  const size_t length = data_.recordLength();
  if (resident_) {
    // A number outside the file (a record order from elsewhere) reads as the file does.
    if (r < 1 || r > residentRecords_) {
      data_.read(r);
      return;
    }
    if (position < gatheredBegin_ || position >= gatheredEnd_) gather(position);
    data_.setRecord(
        std::string_view(gathered_.data() + (position - gatheredBegin_) * length, length));
    return;
  }
  if (position < stretchBegin_ || position >= stretchEnd_) fillStretch(position);
  if (span_.empty()) {
    data_.read(r);
    return;
  }
  data_.setRecord(std::string_view(span_).substr((r - spanFirst_) * length, length));
}

// A sorted order reads the memory copy at random. The records of the next few positions
// are gathered in one tight loop, whose reads from memory overlap, rather than each one
// waiting its turn between two lines of the report.
void OrderedReader::gather(uint64_t position) {
  gatheredBegin_ = position;
  gatheredEnd_ = std::min<uint64_t>(position + kGathered, order_.size());
  const size_t length = data_.recordLength();
  gathered_.resize(kGathered * length);
  char* to = gathered_.data();
  for (uint64_t p = gatheredBegin_; p < gatheredEnd_; ++p, to += length) {
    const uint64_t r = order_[p];
    if (r >= 1 && r <= residentRecords_)
      std::memcpy(to, resident_.data() + (r - 1) * length, length);
  }
}

void OrderedReader::fillStretch(uint64_t position) {
  stretchBegin_ = position;
  stretchEnd_ = std::min<uint64_t>(position + kStretch, order_.size());
  const auto [low, high] =
      std::minmax_element(order_.begin() + static_cast<std::ptrdiff_t>(stretchBegin_),
                          order_.begin() + static_cast<std::ptrdiff_t>(stretchEnd_));
  span_.clear();
  const uint64_t records = *high - *low + 1;
  if (*low < 1 || records > kSpanFactor * (stretchEnd_ - stretchBegin_)) return;
  const size_t length = data_.recordLength();
  spanFirst_ = *low;
  span_.resize(records * length);
  data_.readRecords(*low, records, span_.data());
}

}  // namespace kps

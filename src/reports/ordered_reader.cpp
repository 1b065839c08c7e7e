#include "reports/ordered_reader.h"

#include <algorithm>

namespace kps {
namespace {

constexpr uint64_t kStretch = 16 * 1024;  // positions taken together
constexpr uint64_t kSpanFactor = 4;       // a span of at most this many records a position

}  // namespace

OrderedReader::OrderedReader(DataFile& data, std::vector<uint64_t> order, uint64_t count)
    : data_(data), order_(std::move(order)), count_(count) {}

void OrderedReader::read(uint64_t position) {
  if (order_.empty()) {
    data_.read(position + 1);
    return;
  }
  if (position < stretchBegin_ || position >= stretchEnd_) fillStretch(position);
  const uint64_t r = order_[position];
  if (span_.empty()) {
    data_.read(r);
    return;
  }
  const size_t length = data_.recordLength();
  data_.setRecord(std::string_view(span_).substr((r - spanFirst_) * length, length));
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
  span_.reserve(records * length);
  for (uint64_t r = *low; r <= *high; ++r) {
    data_.read(r);
    span_.append(data_.record().bytes());
  }
}

}  // namespace kps

#pragma once
// The records of a report in its order: file order, or the record order the sort step
// left. A sorted order jumps about the data file; where the records of a stretch of the
// order lie close together (as when the file is already mostly in the order of its first
// sort field), the stretch is read in one pass over the part of the file it spans, rather
// than one read for each record. Memory stays bounded by the stretch.

#include <cstdint>
#include <string>
#include <vector>

#include "frame/record_layout.h"

namespace kps {

class OrderedReader {
 public:
  // `order` holds record numbers by position; empty: records 1 to `count` in file order.
  OrderedReader(DataFile& data, std::vector<uint64_t> order, uint64_t count);

  uint64_t size() const { return order_.empty() ? count_ : order_.size(); }
  uint64_t recordNumber(uint64_t position) const {
    return order_.empty() ? position + 1 : order_[position];
  }
  // Makes the record at `position` (from 0) the data file's current record.
  void read(uint64_t position);

 private:
  void fillStretch(uint64_t position);

  DataFile& data_;
  std::vector<uint64_t> order_;
  uint64_t count_;
  uint64_t stretchBegin_ = 0;  // positions [begin, end) of the stretch at hand
  uint64_t stretchEnd_ = 0;
  uint64_t spanFirst_ = 0;  // the record number the span starts with
  std::string span_;        // the records spanned, back to back; empty: read one by one
};

}  // namespace kps

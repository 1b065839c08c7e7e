#pragma once
// The records of a report in its order: file order, or the record order the sort step
// left. A sorted order jumps about the data file. A file that fits in memory (as a
// store's files do) is read whole in one pass and the records are taken from there;
// a larger one is read a stretch of the order at a time: where the records of the stretch
// lie close together (as when the file is already mostly in the order of its first sort
// field) in one pass over the part of the file it spans, otherwise one record at a time.

#include <cstdint>
#include <string>
#include <vector>

#include "frame/record_layout.h"
#include "platform/large_buffer.h"

namespace kps {

class OrderedReader {
 public:
  static constexpr uint64_t kResidentBytes = 512ull * 1024 * 1024;

  // `order` holds record numbers by position; empty: records 1 to `count` in file order.
  // A sorted order over a file of at most `residentBytes` reads the file whole.
  OrderedReader(DataFile& data, std::vector<uint64_t> order, uint64_t count,
                uint64_t residentBytes = kResidentBytes);

  uint64_t size() const { return order_.empty() ? count_ : order_.size(); }
  uint64_t recordNumber(uint64_t position) const {
    return order_.empty() ? position + 1 : order_[position];
  }
  // Makes the record at `position` (from 0) the data file's current record.
  void read(uint64_t position);

 private:
  void readResident(uint64_t residentBytes);
  void gather(uint64_t position);
  void fillStretch(uint64_t position);

  DataFile& data_;
  std::vector<uint64_t> order_;
  uint64_t count_;
  LargeBuffer resident_;  // records 1 to residentRecords_, back to back
  uint64_t residentRecords_ = 0;
  uint64_t gatheredBegin_ = 0;  // positions [begin, end) gathered from the copy
  uint64_t gatheredEnd_ = 0;
  std::string gathered_;       // their records, back to back
  uint64_t stretchBegin_ = 0;  // positions [begin, end) of the stretch at hand
  uint64_t stretchEnd_ = 0;
  uint64_t spanFirst_ = 0;  // the record number the span starts with
  std::string span_;        // the records spanned, back to back; empty: read one by one
};

}  // namespace kps

#pragma once
// The records of a report in its order: file order, or the record order the sort step
// left. File order is read through the data file's block buffer, each record where it
// lies there: a block read into memory that stays in the processor's cache is cheaper to
// walk than the file's own pages mapped in place. A sorted order jumps about the data
// file. When a copy of the bytes the user looks at of every record was made beforehand
// (the front end makes one while it reads the file for the sort keys), each record is
// taken from it: a few bytes a record lie closer together than the whole records. Without
// one, a file that fits in memory (as a store's files do) is mapped whole and each
// record read where it lies; a larger one (or one the host cannot map) is read a stretch
// of the order at a time: where the records of the stretch lie close together (as when the
// file is already mostly in the order of its first sort field) in one pass over the part
// of the file it spans, otherwise one record at a time.

#include <cstdint>
#include <string>
#include <vector>

#include "frame/record_layout.h"
#include "frame/record_span_copy.h"
#include "platform/file_mapping.h"

namespace kps {

class OrderedReader {
 public:
  static constexpr uint64_t kResidentBytes = 512ull * 1024 * 1024;

  // `order` holds record numbers by position; empty: records 1 to `count` in file order.
  // A sorted order over a file of at most `residentBytes` maps it whole. `data` outlives
  // the reader.
  OrderedReader(DataFile& data, std::vector<uint64_t> order, uint64_t count,
                uint64_t residentBytes = kResidentBytes);
  // The same for a user that looks only at `lookedAt` of each record (empty: the whole
  // record), which a sorted order fetches ahead of time. When `copy` is a copy of those
  // bytes of every record of this file as opened, a sorted order takes each record from
  // it and leaves the file unmapped: the current record then holds those bytes, and zero
  // bytes that are not to be read around them. `copy` outlives the reader.
  OrderedReader(DataFile& data, std::vector<uint64_t> order, uint64_t count, ByteSpan lookedAt,
                const RecordSpanCopy* copy, uint64_t residentBytes = kResidentBytes);
  // The data file's current record, if it lies in the reader's memory, becomes a copy.
  ~OrderedReader();
  OrderedReader(const OrderedReader&) = delete;
  OrderedReader& operator=(const OrderedReader&) = delete;

  uint64_t size() const { return order_.empty() ? count_ : order_.size(); }
  uint64_t recordNumber(uint64_t position) const {
    return order_.empty() ? position + 1 : order_[position];
  }
  // Makes the record at `position` (from 0) the data file's current record. Inline for
  // file order from the block buffer, record after record.
  void read(uint64_t position) {
    if (order_.empty())  // only a sorted order is mapped
      data_.readInPlace(position + 1);
    else
      readOrdered(position);
  }
  // Makes record `r` (from 1) the data file's current record, whatever the order.
  void readRecord(uint64_t r);
  // Whether the file is mapped whole, and whether the records come from the copy (for
  // tests).
  bool mapped() const { return mapped_; }
  bool fromCopy() const { return copy_ != nullptr; }

 private:
  void mapData(uint64_t residentBytes);
  void takeCopy(const RecordSpanCopy& copy);
  void readOrdered(uint64_t position);
  void readGathered(uint64_t position);
  void readFromCopy(const char* bytes);
  void readMapped(const char* record);
  void touchAhead(uint64_t from);
  void fillStretch(uint64_t position);
  void gatherStretch(uint64_t position);

  DataFile& data_;
  std::vector<uint64_t> order_;
  uint64_t count_;
  ByteSpan lookedAt_;  // the bytes of a record the user looks at
  FileMapping mapping_;
  bool mapped_ = false;
  uint64_t mappedRecords_ = 0;  // whole records 1 to this lie in the mapping
  unsigned touched_ = 0;        // what touchAhead() saw, kept so that its loads stay
  uint64_t stretchBegin_ = 0;   // positions [begin, end) of the stretch at hand
  uint64_t stretchEnd_ = 0;
  uint64_t spanFirst_ = 0;  // the record number the span starts with
  std::string span_;        // the records spanned, back to back; empty: read one by one
  const RecordSpanCopy* copy_ = nullptr;  // where the records come from, when they do
  std::vector<char> gathered_;  // the copy's bytes of the stretch's records, position by position
  std::vector<char> scratch_;   // the current record taken from the copy
};

}  // namespace kps

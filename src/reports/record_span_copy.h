#pragma once
// A copy of the same bytes [begin, end) of every record of one data file, record after
// record: the report writer's front end makes it of the bytes the print engine reads while
// it reads the file for the sort keys, so that the print engine, walking the records in
// report order, takes each record from a few megabytes instead of the whole file. It is
// handed on in memory with the shared context between programs of one process and is no
// part of the context's text form.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/large_buffer.h"

namespace kps {

// Bytes begin to end - 1 of a record.
struct ByteSpan {
  size_t begin = 0;
  size_t end = 0;
  size_t size() const { return end > begin ? end - begin : 0; }
  bool empty() const { return end <= begin; }
  bool operator==(const ByteSpan&) const = default;
};

class RecordSpanCopy {
 public:
  RecordSpanCopy() = default;  // no copy: matches no file
  // Room for `span` of records 1 to `recordCount` of the file `fileName` (as opened), whose
  // records are `recordLength` bytes; the bytes are filled through copyFrom(). Throws
  // std::bad_alloc when the host has no room.
  RecordSpanCopy(std::string fileName, size_t recordLength, uint64_t recordCount, ByteSpan span);

  RecordSpanCopy(const RecordSpanCopy& other);
  RecordSpanCopy& operator=(const RecordSpanCopy& other);
  // The copy moved from is left with no copy.
  RecordSpanCopy(RecordSpanCopy&& other) noexcept;
  RecordSpanCopy& operator=(RecordSpanCopy&& other) noexcept;

  bool empty() const { return recordLength_ == 0; }
  ByteSpan span() const { return span_; }
  uint64_t recordCount() const { return recordCount_; }
  // Whether this copies `span` of every record of that file as opened.
  bool matches(std::string_view fileName, size_t recordLength, uint64_t recordCount,
               ByteSpan span) const;

  // Takes the span of records first to first + count - 1, whole records back to back at
  // `records` (records past recordCount() are left out).
  void copyFrom(uint64_t first, uint64_t count, const char* records);
  // The span's bytes of record r (from 1 to recordCount()), span().size() of them.
  const char* of(uint64_t r) const { return bytes_.data() + (r - 1) * span_.size(); }

  bool operator==(const RecordSpanCopy& other) const;

 private:
  size_t byteLength() const { return static_cast<size_t>(recordCount_) * span_.size(); }

  std::string fileName_;
  size_t recordLength_ = 0;
  uint64_t recordCount_ = 0;
  ByteSpan span_;
  LargeBuffer bytes_;
};

}  // namespace kps

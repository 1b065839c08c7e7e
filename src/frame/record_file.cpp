#include "frame/record_file.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace kps {
namespace {

// Reads are served from a block of at most this many bytes.
constexpr size_t kCacheBytes = 256 * 1024;
constexpr size_t kJumpBlockBytes = 512;  // the first block after a jump

}  // namespace

RecordFile::RecordFile(Disk& disk, std::string dosName, size_t recordLength,
                       std::source_location where)
    : RecordFile(disk, std::move(dosName), recordLength, OpenMode::kReadWrite, where) {}

RecordFile::RecordFile(Disk& disk, std::string dosName, size_t recordLength, OpenMode mode,
                       std::source_location where)
    : name_(std::move(dosName)), recordLength_(recordLength) {
  if (recordLength_ == 0) throw std::invalid_argument("record length 0 for " + name_);
  file_ = atLocation(where, [&] { return disk.open(name_, mode); });
}

RecordFile RecordFile::openExisting(Disk& disk, std::string dosName, size_t recordLength,
                                    std::source_location where) {
  return RecordFile(disk, std::move(dosName), recordLength, OpenMode::kReadOnly, where);
}

uint64_t RecordFile::byteLength(std::source_location where) {
  return atLocation(where, [&] { return file_->size(); });
}

uint64_t RecordFile::recordCount(std::source_location where) {
  return byteLength(where) / recordLength_;
}

void RecordFile::readBytes(uint64_t offset, char* out, size_t count) {
  if (count > kCacheBytes / 2) {
    size_t got = file_->readAt(offset, out, count);
    std::memset(out + got, 0, count - got);
    return;
  }
  if (!cacheValid_ || offset < cacheStart_ || offset + count > cacheStart_ + cacheSize_) {
    // Refill from this record on. The block grows with each refill that goes on where
    // the last one ended, so a file read once costs little and a scan soon reads in large
    // blocks; a jump elsewhere (records read in another order) reads a small block again.
    const bool jumps = cacheValid_ && (offset < cacheStart_ || offset > cacheStart_ + cacheSize_);
    if (jumps) nextBlockBytes_ = kJumpBlockBytes;
    size_t want = std::max(nextBlockBytes_, count);
    nextBlockBytes_ = std::min(nextBlockBytes_ * 2, kCacheBytes);
    if (cache_.size() < want) cache_.resize(want);
    cacheSize_ = file_->readAt(offset, cache_.data(), want);
    cacheStart_ = offset;
    cacheValid_ = true;
  }
  size_t available = 0;
  if (offset >= cacheStart_ && offset < cacheStart_ + cacheSize_)
    available = std::min<size_t>(count, cacheStart_ + cacheSize_ - offset);
  if (available > 0) std::memcpy(out, cache_.data() + (offset - cacheStart_), available);
  std::memset(out + available, 0, count - available);
}

void RecordFile::writeBytes(uint64_t offset, const char* data, size_t count) {
  file_->writeAt(offset, data, count);
  if (!cacheValid_) return;
  uint64_t cacheEnd = cacheStart_ + cacheSize_;
  // Reads that reach outside the block refill it, so a write elsewhere cannot go stale.
  if (offset >= cacheEnd || offset + count <= cacheStart_) return;
  if (offset < cacheStart_ || offset + count > cacheEnd) {
    cacheValid_ = false;
    return;
  }
  std::memcpy(cache_.data() + (offset - cacheStart_), data, count);
}

Record RecordFile::read(uint64_t number, std::source_location where) {
  Record record(recordLength_);
  read(number, record, where);
  return record;
}

void RecordFile::read(uint64_t number, Record& into, std::source_location where) {
  if (number < 1) throw Error(err::kBadRecordNumber, "record number 0 in " + name_, where.line());
  into.bytes().resize(recordLength_);
  atLocation(where,
             [&] { readBytes((number - 1) * recordLength_, into.bytes().data(), recordLength_); });
  ++recordReads_;
}

void RecordFile::write(uint64_t number, const Record& record, std::source_location where) {
  if (number < 1) throw Error(err::kBadRecordNumber, "record number 0 in " + name_, where.line());
  if (record.size() != recordLength_)
    throw std::invalid_argument("record of " + std::to_string(record.size()) + " bytes for " +
                                name_);
  atLocation(where, [&] {
    writeBytes((number - 1) * recordLength_, record.bytes().data(), recordLength_);
  });
  ++recordWrites_;
}

std::string RecordFile::readPart(uint64_t number, size_t offset, size_t length,
                                 std::source_location where) {
  if (number < 1) throw Error(err::kBadRecordNumber, "record number 0 in " + name_, where.line());
  if (offset + length > recordLength_) throw std::out_of_range("part outside record of " + name_);
  std::string bytes(length, '\0');
  atLocation(where,
             [&] { readBytes((number - 1) * recordLength_ + offset, bytes.data(), length); });
  ++recordReads_;
  return bytes;
}

void RecordFile::writePart(uint64_t number, size_t offset, std::string_view bytes,
                           std::source_location where) {
  if (number < 1) throw Error(err::kBadRecordNumber, "record number 0 in " + name_, where.line());
  if (offset + bytes.size() > recordLength_)
    throw std::out_of_range("part outside record of " + name_);
  atLocation(where, [&] {
    writeBytes((number - 1) * recordLength_ + offset, bytes.data(), bytes.size());
  });
  ++recordWrites_;
}

void RecordFile::truncate(uint64_t records, std::source_location where) {
  atLocation(where, [&] { file_->truncate(records * recordLength_); });
  cacheValid_ = false;
}

}  // namespace kps

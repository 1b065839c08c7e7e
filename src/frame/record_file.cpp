#include "frame/record_file.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace kps {
namespace {

// Reads are served from a block of at most this many bytes, at first this many.
constexpr size_t kCacheBytes = 256 * 1024;
constexpr size_t kFirstBlockBytes = 8 * 1024;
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

RecordFile RecordFile::openForReading(Disk& disk, std::string dosName, size_t recordLength,
                                      std::source_location where) {
  if (!atLocation(where, [&] { return disk.exists(dosName); }))
    RecordFile(disk, dosName, recordLength, OpenMode::kReadWrite, where);
  return RecordFile(disk, std::move(dosName), recordLength, OpenMode::kReadOnly, where);
}

RecordFile RecordFile::openExisting(Disk& disk, std::string dosName, size_t recordLength,
                                    std::source_location where) {
  return RecordFile(disk, std::move(dosName), recordLength, OpenMode::kReadOnly, where);
}

RecordFile::~RecordFile() {
  if (!file_ || !hasKeptWrites()) return;
  try {
    writeKept();
  } catch (...) {
    // Only an error's way out gets here: that error is what the program reports.
  }
}

uint64_t RecordFile::byteLength(std::source_location where) {
  uint64_t onDisk = atLocation(where, [&] { return file_->size(); });
  if (hasKeptWrites()) onDisk = std::max<uint64_t>(onDisk, cacheStart_ + keptEnd_);
  return onDisk;
}

uint64_t RecordFile::recordCount(std::source_location where) {
  return byteLength(where) / recordLength_;
}

void RecordFile::checkNumber(uint64_t number, std::source_location where) const {
  if (number < 1) throw Error(err::kBadRecordNumber, "record number 0 in " + name_, where.line());
}

// True when the block knows these bytes: it holds them, or they lie past the end of the
// file, where every byte is zero.
bool RecordFile::cached(uint64_t offset, size_t count) {
  if (!cacheValid_ || offset < cacheStart_) return false;
  if (offset + count <= cacheStart_ + cacheSize_) return true;
  if (!cacheReachesEnd_ || offset + count > cacheStart_ + cacheCapacity_) return false;
  auto end = static_cast<size_t>(offset + count - cacheStart_);
  std::memset(cache_.get() + cacheSize_, 0, end - cacheSize_);
  return true;
}

// Refills the block from `offset` on, after writing what it keeps. The block doubles with
// each refill that goes on where the last block was (a scan soon reads in large blocks)
// and starts small again at a jump (records read in another order, a lookup: each reads
// little); a file read backwards gets its blocks before the record. A file that defers writes
// reads whole blocks, so that they have room for the writes. The buffer is never
// cleared: only the bytes read are ever looked at.
void RecordFile::fillCache(uint64_t offset, size_t count) {
  writeKept();
  bool goesOn = cacheValid_ && offset >= cacheStart_ && offset <= cacheStart_ + cacheSize_;
  bool goesBack = cacheValid_ && offset < cacheStart_ && offset + count >= cacheStart_;
  if (goesOn || goesBack)
    nextBlockBytes_ = std::min(nextBlockBytes_ * 2, kCacheBytes);
  else
    nextBlockBytes_ = cacheValid_ ? kJumpBlockBytes : kFirstBlockBytes;
  // A block read forwards starts at a multiple of the jump block, so that a field looked
  // at before its record's start (a number, then the record it belongs to) and the
  // records of a small file lie in one block.
  uint64_t start = goesOn ? offset : offset - offset % kJumpBlockBytes;
  auto lead = static_cast<size_t>(offset - start);
  size_t want = deferWrites_ ? kCacheBytes : std::max(nextBlockBytes_, lead + count);
  if (lead + count > want) start = offset;
  if (cacheCapacity_ < want) {
    cache_.reset(new char[want]);
    cacheCapacity_ = want;
  }
  // Read backwards (a search from the end), the block ends at the record.
  if (goesBack) start = offset + count > want ? offset + count - want : 0;
  cacheValid_ = false;
  cacheSize_ = file_->readAt(start, cache_.get(), want);
  cacheStart_ = start;
  cacheValid_ = true;
  cacheReachesEnd_ = cacheSize_ < want;
}

void RecordFile::loadWhole(std::source_location where) {
  uint64_t length = byteLength(where);
  if (length > kCacheBytes || length == 0) return;
  atLocation(where, [&] {
    writeKept();
    auto want = static_cast<size_t>(length) + recordLength_;  // and the record after it
    if (cacheCapacity_ < want) {
      cache_.reset(new char[want]);
      cacheCapacity_ = want;
    }
    cacheValid_ = false;
    cacheSize_ = file_->readAt(0, cache_.get(), want);
    cacheStart_ = 0;
    cacheValid_ = true;
    cacheReachesEnd_ = cacheSize_ < want;
  });
}

void RecordFile::readBytes(uint64_t offset, char* out, size_t count) {
  if (count > kCacheBytes / 2) {
    writeKept();
    size_t got = file_->readAt(offset, out, count);
    std::memset(out + got, 0, count - got);
    return;
  }
  if (!cached(offset, count)) fillCache(offset, count);
  if (cached(offset, count)) {
    std::memcpy(out, cache_.get() + (offset - cacheStart_), count);
    return;
  }
  size_t available = 0;
  if (offset >= cacheStart_ && offset < cacheStart_ + cacheSize_)
    available = std::min<size_t>(count, cacheStart_ + cacheSize_ - offset);
  if (available > 0) std::memcpy(out, cache_.get() + (offset - cacheStart_), available);
  std::memset(out + available, 0, count - available);
}

void RecordFile::writeBytes(uint64_t offset, const char* data, size_t count) {
  if (deferWrites_ && count <= kCacheBytes / 2) {
    keepWrite(offset, data, count);
    return;
  }
  writeKept();
  file_->writeAt(offset, data, count);
  if (!cacheValid_) return;
  uint64_t cacheEnd = cacheStart_ + cacheSize_;
  // The block no longer knows where the file ends once a write reaches past it.
  if (offset + count > cacheEnd) cacheReachesEnd_ = false;
  // Reads that reach outside the block refill it, so a write elsewhere cannot go stale.
  if (offset >= cacheEnd || offset + count <= cacheStart_) return;
  if (offset < cacheStart_ || offset + count > cacheEnd) {
    cacheValid_ = false;
    return;
  }
  std::memcpy(cache_.get() + (offset - cacheStart_), data, count);
}

// A write into the block: it stays there until the block is left. The block holds the
// file's bytes around it, so the kept bytes form one range written in one call; past the
// end of the file (as the last fill found it) the gap is zero bytes, as on the disk.
void RecordFile::keepWrite(uint64_t offset, const char* data, size_t count) {
  auto fits = [&] {
    return cacheValid_ && offset >= cacheStart_ && offset + count <= cacheStart_ + cacheCapacity_ &&
           (offset <= cacheStart_ + cacheSize_ || cacheReachesEnd_);
  };
  if (!fits()) fillCache(offset, count);
  auto at = static_cast<size_t>(offset - cacheStart_);
  if (at > cacheSize_) std::memset(cache_.get() + cacheSize_, 0, at - cacheSize_);
  std::memcpy(cache_.get() + at, data, count);
  cacheSize_ = std::max(cacheSize_, at + count);
  keptBegin_ = hasKeptWrites() ? std::min(keptBegin_, at) : at;
  keptEnd_ = std::max(keptEnd_, at + count);
}

// The kept range is taken before it is written: after a failure the block is dropped
// (its bytes are no longer the disk's) and the error goes to the caller.
void RecordFile::writeKept() {
  if (!hasKeptWrites()) return;
  size_t begin = keptBegin_;
  size_t end = keptEnd_;
  keptBegin_ = keptEnd_ = 0;
  try {
    file_->writeAt(cacheStart_ + begin, cache_.get() + begin, end - begin);
  } catch (...) {
    cacheValid_ = false;
    throw;
  }
}

void RecordFile::flush(std::source_location where) {
  atLocation(where, [&] { writeKept(); });
}

// view() when the record is not in the block as it stands.
RecordView RecordFile::viewFilling(uint64_t number, std::source_location where) {
  checkNumber(number, where);
  uint64_t offset = (number - 1) * recordLength_;
  ++recordReads_;
  return atLocation(where, [&] {
    if (recordLength_ <= kCacheBytes / 2) {
      if (!cached(offset, recordLength_)) fillCache(offset, recordLength_);
      if (cached(offset, recordLength_))
        return RecordView(std::string_view(cache_.get() + (offset - cacheStart_), recordLength_));
    }
    scratch_.resize(recordLength_);
    readBytes(offset, scratch_.data(), recordLength_);
    return RecordView(scratch_);
  });
}

Record RecordFile::read(uint64_t number, std::source_location where) {
  Record record(recordLength_);
  read(number, record, where);
  return record;
}

void RecordFile::read(uint64_t number, Record& into, std::source_location where) {
  RecordView record = view(number, where);
  into.bytes().assign(record.bytes());
}

void RecordFile::write(uint64_t number, const Record& record, std::source_location where) {
  checkNumber(number, where);
  if (record.size() != recordLength_)
    throw std::invalid_argument("record of " + std::to_string(record.size()) + " bytes for " +
                                name_);
  atLocation(where, [&] {
    writeBytes((number - 1) * recordLength_, record.bytes().data(), recordLength_);
  });
  ++recordWrites_;
}

void RecordFile::readRecords(uint64_t first, uint64_t count, char* out,
                             std::source_location where) {
  if (count == 0) return;
  checkNumber(first, where);
  const uint64_t offset = (first - 1) * recordLength_;
  const size_t bytes = count * recordLength_;
  atLocation(where, [&] {
    writeKept();
    const size_t got = file_->readAt(offset, out, bytes);
    std::memset(out + got, 0, bytes - got);
  });
  recordReads_ += count;
}

FileMapping RecordFile::mapWhole(std::source_location where) {
  return atLocation(where, [&] {
    writeKept();
    return file_->mapWhole(file_->size());
  });
}

std::string RecordFile::readPart(uint64_t number, size_t offset, size_t length,
                                 std::source_location where) {
  checkNumber(number, where);
  if (offset + length > recordLength_) throw std::out_of_range("part outside record of " + name_);
  std::string bytes(length, '\0');
  atLocation(where,
             [&] { readBytes((number - 1) * recordLength_ + offset, bytes.data(), length); });
  ++recordReads_;
  return bytes;
}

void RecordFile::writePart(uint64_t number, size_t offset, std::string_view bytes,
                           std::source_location where) {
  checkNumber(number, where);
  if (offset + bytes.size() > recordLength_)
    throw std::out_of_range("part outside record of " + name_);
  atLocation(where, [&] {
    writeBytes((number - 1) * recordLength_ + offset, bytes.data(), bytes.size());
  });
  ++recordWrites_;
}

void RecordFile::truncate(uint64_t records, std::source_location where) {
  atLocation(where, [&] {
    writeKept();
    file_->truncate(records * recordLength_);
  });
  cacheValid_ = false;
}

}  // namespace kps

#pragma once
// Files of fixed-length records addressed by record number (from 1). The number of
// records is the file length divided by the record length. Reading a record beyond the
// end gives a record of zero bytes; writing beyond the end extends the file. Reads go
// through a block buffer, so a scan from start to end costs one system call per block
// rather than per record, and view() hands out a record without copying it. Writes go
// straight to the disk, unless the file defers them (deferWrites()): then they are kept
// in the block buffer and written in one call when the block is left (a write or a read
// elsewhere in the file) and at flush(). A program that defers writes calls flush()
// before it reports its work as done, so a failure there reaches the error trap as the
// program's error; the destructor only writes what an error left behind, silently.
//
// Keep one RecordFile per file open at a time: a second view of the same bytes is read
// and written through readPart()/writePart() of the same object.

#include <cstdint>
#include <memory>
#include <optional>
#include <source_location>
#include <string>

#include "frame/located.h"
#include "frame/record.h"
#include "platform/disk.h"

namespace kps {

class RecordFile {
 public:
  // Opens the file, creating it empty when it does not exist.
  RecordFile(Disk& disk, std::string dosName, size_t recordLength,
             std::source_location where = std::source_location::current());
  ~RecordFile();
  RecordFile(RecordFile&&) = default;
  RecordFile& operator=(RecordFile&&) = default;
  // Opens the file for reading only (a file the store keeps read-only is read as well);
  // a missing file is created empty first, as the constructor would.
  static RecordFile openForReading(Disk& disk, std::string dosName, size_t recordLength,
                                   std::source_location where = std::source_location::current());
  // Opens an existing file only (53 when it is missing), for reading.
  static RecordFile openExisting(Disk& disk, std::string dosName, size_t recordLength,
                                 std::source_location where = std::source_location::current());

  const std::string& name() const { return name_; }
  size_t recordLength() const { return recordLength_; }
  uint64_t byteLength(std::source_location where = std::source_location::current());
  uint64_t recordCount(std::source_location where = std::source_location::current());

  // Record `number` in place: valid until the next read or write through this object.
  RecordView view(uint64_t number, std::source_location where = std::source_location::current()) {
    uint64_t offset = (number - 1) * recordLength_;
    if (number < 1 || !cacheValid_ || offset < cacheStart_ ||
        offset + recordLength_ > cacheStart_ + cacheSize_)
      return viewFilling(number, where);
    ++recordReads_;
    return RecordView(std::string_view(cache_.get() + (offset - cacheStart_), recordLength_));
  }
  // Record `number` when the block holds it already, else nothing: a look ahead that never
  // reads the disk and is no record read. Valid as view() is.
  std::optional<RecordView> viewIfHeld(uint64_t number) const {
    uint64_t offset = (number - 1) * recordLength_;
    if (number < 1 || !cacheValid_ || offset < cacheStart_ ||
        offset + recordLength_ > cacheStart_ + cacheSize_)
      return std::nullopt;
    return RecordView(std::string_view(cache_.get() + (offset - cacheStart_), recordLength_));
  }
  Record read(uint64_t number, std::source_location where = std::source_location::current());
  void read(uint64_t number, Record& into,
            std::source_location where = std::source_location::current());
  void write(uint64_t number, const Record& record,
             std::source_location where = std::source_location::current());
  // Records `first` to `first + count - 1` back to back into `out` (count * recordLength()
  // bytes), in one read; bytes beyond the end of the file read as zero bytes.
  void readRecords(uint64_t first, uint64_t count, char* out,
                   std::source_location where = std::source_location::current());
  // The whole file's bytes in memory, read-only (DiskFile::mapWhole()), after what is
  // kept is written; std::bad_alloc when there is no room.
  FileMapping mapWhole(std::source_location where = std::source_location::current());
  // Part of a record: `length` bytes at `offset` within record `number`.
  std::string readPart(uint64_t number, size_t offset, size_t length,
                       std::source_location where = std::source_location::current());
  void writePart(uint64_t number, size_t offset, std::string_view bytes,
                 std::source_location where = std::source_location::current());
  // Cuts the file to `records` records.
  void truncate(uint64_t records, std::source_location where = std::source_location::current());

  // Reads the whole file into the block when it fits: for a file searched by record
  // number (a bisection would otherwise read a block at every probe).
  void loadWhole(std::source_location where = std::source_location::current());

  // From now on writes are kept in the block buffer (see above).
  void deferWrites() { deferWrites_ = true; }
  // Writes what is kept; Error as from the disk.
  void flush(std::source_location where = std::source_location::current());

  // Counters for tests and benchmarks.
  uint64_t recordReads() const { return recordReads_; }
  uint64_t recordWrites() const { return recordWrites_; }

 private:
  RecordFile(Disk& disk, std::string dosName, size_t recordLength, OpenMode mode,
             std::source_location where);
  void checkNumber(uint64_t number, std::source_location where) const;
  RecordView viewFilling(uint64_t number, std::source_location where);
  bool cached(uint64_t offset, size_t count);
  void fillCache(uint64_t offset, size_t count);
  void readBytes(uint64_t offset, char* out, size_t count);
  void writeBytes(uint64_t offset, const char* data, size_t count);
  void keepWrite(uint64_t offset, const char* data, size_t count);
  void writeKept();
  bool hasKeptWrites() const { return keptEnd_ > keptBegin_; }

  std::string name_;
  size_t recordLength_;
  std::unique_ptr<DiskFile> file_;
  std::unique_ptr<char[]> cache_;  // cacheSize_ bytes of the file from cacheStart_
  size_t cacheCapacity_ = 0;
  size_t cacheSize_ = 0;
  size_t nextBlockBytes_ = 0;  // the size of the next refill
  uint64_t cacheStart_ = 0;
  bool cacheValid_ = false;
  bool cacheReachesEnd_ = false;  // the block's last fill stopped at the end of the file
  bool deferWrites_ = false;
  size_t keptBegin_ = 0;  // bytes of cache_ written but not yet on the disk
  size_t keptEnd_ = 0;
  std::string scratch_;  // a record that lies beyond the end of the file or the block
  uint64_t recordReads_ = 0;
  uint64_t recordWrites_ = 0;
};

}  // namespace kps

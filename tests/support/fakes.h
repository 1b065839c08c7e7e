#pragma once
// Fakes that fail on purpose and record what was done, for fault paths.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/disk.h"
#include "platform/printer.h"

namespace kps::test {

// A disk that logs every access ("open NAME", "create NAME", "write NAME OFFSET COUNT",
// "delete NAME", "rename FROM TO", "mkdir NAME") and can be made to fail.
class FaultDisk : public DiskWrapper {
 public:
  explicit FaultDisk(Disk& target) : DiskWrapper(target) {}

  // Called before every write with the DOS name, offset and byte count; may throw.
  std::function<void(const std::string& name, uint64_t offset, size_t count)> beforeWrite;
  // Fails the Nth write from now (1 = the next one) with `errorNumber`.
  void failWrite(int nth, int errorNumber);
  // Fails the Nth read from now (1 = the next one) with `errorNumber`.
  void failRead(int nth, int errorNumber);
  // Writes to names starting with `prefix` (letter case ignored) fail with 61 once
  // `bytes` bytes have been added to them (bytes written over existing ones always fit);
  // the write that crosses the limit writes what fits first, as a full disk does.
  void fillAfter(const std::string& prefix, uint64_t bytes);

  // What a run reached, for sweeping its fault points: writes, reads and bytes written
  // since the log was cleared, and the write number and byte count at which each file
  // was first written (the boundaries between files).
  struct Stats {
    uint64_t writes = 0;
    uint64_t reads = 0;
    uint64_t bytesWritten = 0;
    std::set<uint64_t> firstWrites;
    std::set<uint64_t> firstBytes;
  };
  Stats stats() const { return stats_; }

  const std::vector<std::string>& log() const { return log_; }
  // How many reads reached the disk below.
  size_t readCalls = 0;
  void clearLog() {
    log_.clear();
    stats_ = Stats{};
    written_.clear();
  }
  // True when nothing was created, written, deleted or renamed.
  bool touchedNothing() const;
  std::vector<size_t> writeSizes(const std::string& name) const;

  std::unique_ptr<DiskFile> open(const std::string& name, OpenMode mode) override;
  void remove(const std::string& name) override;
  void rename(const std::string& from, const std::string& to) override;
  // Both logged as a rename.
  void replace(const std::string& from, const std::string& to) override;
  void replaceNotDurable(const std::string& from, const std::string& to) override;
  void makeDirectory(const std::string& name) override;

  // Used by the files it opens.
  void recordWrite(const std::string& name, uint64_t offset, size_t count);
  void recordRead(const std::string& name);
  size_t allowedBytes(const std::string& name, size_t count);

 private:
  std::vector<std::string> log_;
  Stats stats_;
  std::set<std::string> written_;
  int readFailCountdown_ = 0;
  int readFailNumber_ = 0;
  int failCountdown_ = 0;
  int failNumber_ = 0;
  std::string fillPrefix_;
  uint64_t fillLimit_ = 0;
  uint64_t fillWritten_ = 0;
  bool fillActive_ = false;
};

// A printer that fails the next `failures` writes with `errorNumber` (a printer that is
// not ready), then prints into memory.
class FlakyPrinter : public MemoryPrinter {
 public:
  int failures = 0;
  int errorNumber = 25;
  int attempts = 0;
  void write(std::string_view bytes) override;
};

}  // namespace kps::test

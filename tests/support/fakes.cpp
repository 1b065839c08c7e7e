/*
 * Wraps a disk and a printer so that a test can see what was written and make a chosen access
 * fail. FaultDisk::open hands out a FaultFile, which reports each read or write to the disk that
 * opened it before passing it on, so the log, the counts and the fault settings are shared by the
 * files of one disk. Because the report comes first, a write that fails on purpose is logged and
 * counted too, though its bytes reach the file below only as far as a simulated full disk lets
 * them.
 */
#include "support/fakes.h"

#include <algorithm>
#include <cctype>

#include "platform/error.h"

namespace kps::test {
namespace {

bool startsWithIgnoringCase(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(text[i])) !=
        std::toupper(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// Every call reaches the file below; reads and writes are recorded (a mapping of the whole
// file as one read) and may fail on purpose.
class FaultFile : public DiskFileWrapper {
 public:
  // Keeps a reference to the disk, so the FaultDisk must outlive the files it opened.
  FaultFile(FaultDisk& disk, std::string name, std::unique_ptr<DiskFile> inner)
      : DiskFileWrapper(std::move(inner)), disk_(disk), name_(std::move(name)) {}
  size_t readAt(uint64_t offset, char* out, size_t count) override {
    disk_.recordRead(name_);
    return target().readAt(offset, out, count);
  }
  void writeAt(uint64_t offset, const char* data, size_t count) override {
    disk_.recordWrite(name_, offset, count);
    // A full disk refuses new blocks only: bytes written over existing ones always fit.
    const uint64_t size = target().size();
    // With 100 bytes in the file, 30 written at offset 90 put 10 over old bytes, and only the
    // other 20 are held against the limit. If that has room for 5, 15 bytes go down and then the
    // error is thrown.
    const size_t inPlace =
        offset >= size ? 0 : static_cast<size_t>(std::min<uint64_t>(count, size - offset));
    size_t allowed = inPlace + disk_.allowedBytes(name_, count - inPlace);
    if (allowed > 0) target().writeAt(offset, data, allowed);
    if (allowed < count) throw Error(err::kDiskFull, "disk full writing " + name_);
  }
  // Whole or not at all, as the file below takes them: a full disk takes none.
  void append(const char* data, size_t count) override {
    disk_.recordWrite(name_, target().size(), count);
    if (disk_.allowedBytes(name_, count) < count)
      throw Error(err::kDiskFull, "disk full writing " + name_);
    target().append(data, count);
  }
  FileMapping mapWhole(uint64_t length) override {
    disk_.recordRead(name_);
    return target().mapWhole(length);
  }

 private:
  FaultDisk& disk_;
  std::string name_;
};

}  // namespace

// The counter drops with each recorded write and fires on reaching 0: given 2, the next write
// passes and the one after it throws. It then rests at 0, so later writes pass until this is
// called again.
void FaultDisk::failWrite(int nth, int errorNumber) {
  failCountdown_ = nth;
  failNumber_ = errorNumber;
}

void FaultDisk::failRead(int nth, int errorNumber) {
  readFailCountdown_ = nth;
  readFailNumber_ = errorNumber;
}

void FaultDisk::recordRead(const std::string& name) {
  ++readCalls;
  ++stats_.reads;
  if (readFailCountdown_ > 0 && --readFailCountdown_ == 0)
    throw Error(readFailNumber_, "injected failure reading " + name);
}

void FaultDisk::fillAfter(const std::string& prefix, uint64_t bytes) {
  fillPrefix_ = prefix;
  fillLimit_ = bytes;
  fillWritten_ = 0;
  fillActive_ = true;
}

// Reads leave no log entry, and a file opened without being created or emptied leaves just an
// "open" one, so any other entry means a change.
bool FaultDisk::touchedNothing() const {
  return std::none_of(log_.begin(), log_.end(),
                      [](const std::string& entry) { return entry.rfind("open ", 0) != 0; });
}

std::vector<size_t> FaultDisk::writeSizes(const std::string& name) const {
  std::vector<size_t> sizes;
  // The space after the name keeps out longer names that begin the same way. The count is the last
  // word of the entry: "write A 0 25" gives 25.
  std::string head = "write " + name + " ";
  for (const std::string& entry : log_) {
    if (entry.rfind(head, 0) != 0) continue;
    sizes.push_back(std::stoul(entry.substr(entry.rfind(' ') + 1)));
  }
  return sizes;
}

std::unique_ptr<DiskFile> FaultDisk::open(const std::string& name, OpenMode mode) {
  // Must be asked before the open below, which may create the file.
  bool existed = DiskWrapper::exists(name);
  auto inner = DiskWrapper::open(name, mode);
  if (!existed)
    log_.push_back("create " + name);
  else if (mode == OpenMode::kTruncate || mode == OpenMode::kTemporary)
    log_.push_back("truncate " + name);
  else
    log_.push_back("open " + name);
  return std::make_unique<FaultFile>(*this, name, std::move(inner));
}

void FaultDisk::remove(const std::string& name) {
  log_.push_back("delete " + name);
  DiskWrapper::remove(name);
}

void FaultDisk::rename(const std::string& from, const std::string& to) {
  log_.push_back("rename " + from + " " + to);
  DiskWrapper::rename(from, to);
}

void FaultDisk::replace(const std::string& from, const std::string& to) {
  log_.push_back("rename " + from + " " + to);
  DiskWrapper::replace(from, to);
}

void FaultDisk::replaceNotDurable(const std::string& from, const std::string& to) {
  log_.push_back("rename " + from + " " + to);
  DiskWrapper::replaceNotDurable(from, to);
}

void FaultDisk::makeDirectory(const std::string& name) {
  log_.push_back("mkdir " + name);
  DiskWrapper::makeDirectory(name);
}

void FaultDisk::recordWrite(const std::string& name, uint64_t offset, size_t count) {
  log_.push_back("write " + name + " " + std::to_string(offset) + " " + std::to_string(count));
  ++stats_.writes;
  if (written_.insert(name).second) {
    // Both marks count from 1. If one file takes 10 bytes in a single write and a second file
    // follows, firstWrites holds 1 and 2, and firstBytes holds 1 and 11.
    stats_.firstWrites.insert(stats_.writes);
    stats_.firstBytes.insert(stats_.bytesWritten + 1);
  }
  stats_.bytesWritten += count;
  // Runs once the write is in the log and the counts; if it throws, the countdown below does not
  // move.
  if (beforeWrite) beforeWrite(name, offset, count);
  if (failCountdown_ > 0 && --failCountdown_ == 0)
    throw Error(failNumber_, "injected failure writing " + name);
}

size_t FaultDisk::allowedBytes(const std::string& name, size_t count) {
  if (!fillActive_ || !startsWithIgnoringCase(name, fillPrefix_)) return count;
  uint64_t room = fillLimit_ > fillWritten_ ? fillLimit_ - fillWritten_ : 0;
  size_t allowed = static_cast<size_t>(std::min<uint64_t>(room, count));
  fillWritten_ += allowed;
  return allowed;
}

void FlakyPrinter::write(std::string_view bytes) {
  ++attempts;
  // A refused write uses up one failure and puts nothing into the printer's memory.
  if (failures > 0) {
    --failures;
    throw Error(errorNumber, "printer not ready (fake)");
  }
  MemoryPrinter::write(bytes);
}

}  // namespace kps::test

#pragma once
// The disk as the programs knew it: files and directories by DOS name ("C:\DATA\KPDFIN.001",
// "KPD000", "DATA\X.RPT"). HostDisk (platform/host_disk.h) maps them onto host
// directories; DiskWrapper lets a test fake override a single call. Every failure is an
// Error with the platform's number.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_mapping.h"

namespace kps {

enum class OpenMode {
  kReadWrite,  // read and write; the file is created empty when missing
  kReadOnly,   // the file must exist (53 otherwise)
  kTruncate,   // write; the file is created or emptied
  kAppend,     // write at the end only (append()); the file is created when missing
  // Write; the file is created or emptied under a name this process made up for it (a
  // temporary file beside another): only its directory is matched in any letter case,
  // never the name itself.
  kTemporary,
};

// One open file with positioned access. Reads past the end return fewer bytes.
class DiskFile {
 public:
  virtual ~DiskFile() = default;
  virtual size_t readAt(uint64_t offset, char* out, size_t count) = 0;
  virtual void writeAt(uint64_t offset, const char* data, size_t count) = 0;
  virtual uint64_t size() = 0;
  virtual void truncate(uint64_t length) = 0;
  // Adds the bytes at the end of the file whole or not at all: a write that fails midway
  // (a full disk) is cut back off before the error leaves. On the host a file opened with
  // OpenMode::kAppend takes them in one write, so writers sharing the file never
  // interleave within one call.
  virtual void append(const char* data, size_t count) {
    uint64_t end = size();
    try {
      writeAt(end, data, count);
    } catch (...) {
      truncate(end);
      throw;
    }
  }
  // Makes what was written durable (used before a rename that replaces a file).
  virtual void sync() = 0;
  // The same for the file's bytes and length only (a new file about to be put in place,
  // whose other attributes do not matter).
  virtual void syncData() { sync(); }
  // Asks the system to start writing bytes [offset, offset + length) out now, without
  // waiting: a writer of a large file that will be made durable at its end starts the
  // write-back while it goes on, so the final sync waits only for the last part.
  virtual void startWriteBack(uint64_t /*offset*/, uint64_t /*length*/) {}
  // The first `length` bytes of the file (fewer when it is shorter), read-only, for a
  // reader that takes records from all over the file. The host maps the file; any other
  // disk reads it through readAt() (Error as from there). std::bad_alloc when there is no
  // room: the caller reads the file piecewise instead.
  virtual FileMapping mapWhole(uint64_t length);
};

// Forwards every call to another open file; a fake derives from it and overrides what it
// needs.
class DiskFileWrapper : public DiskFile {
 public:
  explicit DiskFileWrapper(std::unique_ptr<DiskFile> target) : target_(std::move(target)) {}
  size_t readAt(uint64_t offset, char* out, size_t count) override {
    return target_->readAt(offset, out, count);
  }
  void writeAt(uint64_t offset, const char* data, size_t count) override {
    target_->writeAt(offset, data, count);
  }
  uint64_t size() override { return target_->size(); }
  void truncate(uint64_t length) override { target_->truncate(length); }
  void append(const char* data, size_t count) override { target_->append(data, count); }
  void sync() override { target_->sync(); }
  void syncData() override { target_->syncData(); }
  void startWriteBack(uint64_t offset, uint64_t length) override {
    target_->startWriteBack(offset, length);
  }
  FileMapping mapWhole(uint64_t length) override { return target_->mapWhole(length); }

 protected:
  DiskFile& target() { return *target_; }

 private:
  std::unique_ptr<DiskFile> target_;
};

struct DirectoryEntry {
  std::string name;  // as stored on the host
  uint64_t size = 0;
  bool regular = false;  // an ordinary file (not a directory, link target or device)
};

class Disk {
 public:
  virtual ~Disk() = default;
  virtual std::unique_ptr<DiskFile> open(const std::string& dosName, OpenMode mode) = 0;
  virtual bool exists(const std::string& dosName) = 0;
  virtual bool isDirectory(const std::string& dosName) = 0;
  // Length in bytes; 53 when the file does not exist.
  virtual uint64_t fileLength(const std::string& dosName) = 0;
  virtual void remove(const std::string& dosName) = 0;
  // Moves `from` onto `to`, replacing `to` in one step.
  virtual void rename(const std::string& from, const std::string& to) = 0;
  // Moves a new version `from` onto `to` as a rewrite of `to`: when `to` exists it must be
  // a file this user could write in place (70 or 75 as opening it for writing would give,
  // and `from` stays), and `from` takes its permissions before the move.
  virtual void replace(const std::string& from, const std::string& to) = 0;
  // As replace(), for a new version that was not made durable (a report, which the store
  // can print again; never a data file). The host exchanges the two files and removes the
  // old one, now under the name `from` (a temporary name, so that one a crash leaves
  // there goes with the stale temporaries): a rename over an existing file would make the
  // file system write the new file out within the rename. Any other disk renames.
  virtual void replaceNotDurable(const std::string& from, const std::string& to) {
    replace(from, to);
  }
  virtual void makeDirectory(const std::string& dosName) = 0;
  // Entries of a directory in the host's directory order, without "." and "..".
  virtual std::vector<DirectoryEntry> listDirectory(const std::string& dosDirectory) = 0;
  // The same entries without their sizes (all 0), for a look at the names only: the
  // host's directory tells whether each is an ordinary file without a look at each.
  virtual std::vector<DirectoryEntry> listNames(const std::string& dosDirectory) {
    return listDirectory(dosDirectory);
  }
  // An ordinary file the host may run as a program.
  virtual bool isExecutable(const std::string& dosName) = 0;
  // Both names reach the same file or directory (false when either does not exist).
  virtual bool sameFile(const std::string& dosName, const std::string& otherDosName) = 0;
  // The host path a DOS name stands for (existing components matched without regard to
  // letter case; new ones as written). Throws 76 for an unknown drive.
  virtual std::string hostPath(const std::string& dosName) = 0;
};

// Forwards every call to another disk; a fake derives from it and overrides what it needs.
class DiskWrapper : public Disk {
 public:
  explicit DiskWrapper(Disk& target) : target_(target) {}
  std::unique_ptr<DiskFile> open(const std::string& n, OpenMode m) override {
    return target_.open(n, m);
  }
  bool exists(const std::string& n) override { return target_.exists(n); }
  bool isDirectory(const std::string& n) override { return target_.isDirectory(n); }
  uint64_t fileLength(const std::string& n) override { return target_.fileLength(n); }
  void remove(const std::string& n) override { target_.remove(n); }
  void rename(const std::string& f, const std::string& t) override { target_.rename(f, t); }
  void replace(const std::string& f, const std::string& t) override { target_.replace(f, t); }
  void replaceNotDurable(const std::string& f, const std::string& t) override {
    target_.replaceNotDurable(f, t);
  }
  void makeDirectory(const std::string& n) override { target_.makeDirectory(n); }
  std::vector<DirectoryEntry> listDirectory(const std::string& n) override {
    return target_.listDirectory(n);
  }
  std::vector<DirectoryEntry> listNames(const std::string& n) override {
    return target_.listNames(n);
  }
  bool isExecutable(const std::string& n) override { return target_.isExecutable(n); }
  bool sameFile(const std::string& a, const std::string& b) override {
    return target_.sameFile(a, b);
  }
  std::string hostPath(const std::string& n) override { return target_.hostPath(n); }

 protected:
  Disk& target() { return target_; }

 private:
  Disk& target_;
};

// True when the file is missing or holds fewer than `bytes` bytes: one look at a file
// that is there. Any other failure to measure it is the Error its length would give.
bool missingOrShorter(Disk& disk, const std::string& dosName, uint64_t bytes);

// Upper-case drive letter of a DOS name ("b:\x" -> 'B'), or 0 when it names none.
char driveLetterOf(const std::string& dosName);

// The files open on the host keep their sizes (what this process writes keeps them up to
// date); after another program may have written them, their sizes are asked afresh.
void forgetOpenFileSizes();

}  // namespace kps

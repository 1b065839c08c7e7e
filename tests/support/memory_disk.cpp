/*
 * Keeps a whole disk in memory: files_ maps a normalised name to the file's bytes and its name as
 * given, and directories_ holds the normalised names of the directories made. Public calls turn a
 * DOS name into its key with keyOf first, so different spellings reach the same entry. An open
 * MemoryFile shares the bytes with that entry, so writes show at once to other open files and to
 * contents.
 */
#include "support/memory_disk.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/error.h"

namespace kps::test {
namespace {

class MemoryFile : public DiskFile {
 public:
  MemoryFile(std::shared_ptr<std::string> bytes, bool writable)
      : bytes_(std::move(bytes)), writable_(writable) {}
  size_t readAt(uint64_t offset, char* out, size_t count) override {
    // Reading at or past the end gives 0 bytes, and a read that crosses the end is cut short,
    // without an error.
    if (offset >= bytes_->size()) return 0;
    const size_t n = std::min<uint64_t>(count, bytes_->size() - offset);
    std::memcpy(out, bytes_->data() + offset, n);
    return n;
  }
  void writeAt(uint64_t offset, const char* data, size_t count) override {
    checkWritable();
    // Grows the file when needed and fills any gap with zeros: 2 bytes written at offset 10 of a
    // 4-byte file make it 12 long, with zeros at 4 to 9.
    if (bytes_->size() < offset + count) bytes_->resize(offset + count, '\0');
    std::memcpy(bytes_->data() + offset, data, count);
  }
  uint64_t size() override { return bytes_->size(); }
  void truncate(uint64_t length) override {
    checkWritable();
    bytes_->resize(length, '\0');
  }
  void sync() override {}

 private:
  void checkWritable() const {
    if (!writable_) throw Error(err::kBadFileMode, "file opened for reading only");
  }
  std::shared_ptr<std::string> bytes_;
  bool writable_;
};

std::string lastComponent(const std::string& dosName) {
  const size_t cut = dosName.find_last_of("\\/");
  return cut == std::string::npos ? dosName : dosName.substr(cut + 1);
}

}  // namespace

// Upper-cases the name, takes both slashes as separators, drops empty and "." parts, and lets ".."
// remove the part before it: "data/../Kps\.\a.dat" becomes "KPS\A.DAT". A ".." with nothing before
// it is ignored.
std::string MemoryDisk::keyOf(const std::string& dosName) {
  std::vector<std::string> parts;
  std::string part;
  auto endPart = [&] {
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    part.clear();
  };
  for (char c : dosName) {
    if (c == '\\' || c == '/')
      endPart();
    else
      part += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  endPart();
  std::string key;
  for (const std::string& p : parts) key += (key.empty() ? "" : "\\") + p;
  return key;
}

// Expects a key from keyOf, as it looks for backslashes only; a key with a single part gives an
// empty result, which stands for the root.
std::string MemoryDisk::directoryOf(const std::string& key) {
  const size_t cut = key.rfind('\\');
  return cut == std::string::npos ? std::string() : key.substr(0, cut);
}

// Looking at the direct parent is enough, because makeDirectory makes the same check before it
// adds a directory.
void MemoryDisk::checkDirectory(const std::string& key, const std::string& dosName) {
  const std::string directory = directoryOf(key);
  if (directory.empty() || directories_.count(directory) != 0) return;
  // A drive's root is always there.
  if (directory.size() == 2 && directory[1] == ':') return;
  throw Error(err::kPathNotFound, "path not found: " + dosName);
}

// The reference points into files_, so it must not be used after the entry is erased.
MemoryDisk::Stored& MemoryDisk::stored(const std::string& dosName) {
  auto it = files_.find(keyOf(dosName));
  if (it == files_.end()) throw Error(err::kFileNotFound, "file not found: " + dosName);
  return it->second;
}

std::unique_ptr<DiskFile> MemoryDisk::open(const std::string& dosName, OpenMode mode) {
  const std::string key = keyOf(dosName);
  if (directories_.count(key) != 0) throw Error(err::kPathFileAccess, "a directory: " + dosName);
  auto it = files_.find(key);
  if (it == files_.end()) {
    if (mode == OpenMode::kReadOnly) throw Error(err::kFileNotFound, "file not found: " + dosName);
    checkDirectory(key, dosName);
    it = files_.emplace(key, Stored{lastComponent(dosName), std::make_shared<std::string>()}).first;
  } else if (mode == OpenMode::kTruncate || mode == OpenMode::kTemporary) {
    // Empties the shared bytes in place, so files already open on this name see the change.
    it->second.bytes->clear();
  }
  return std::make_unique<MemoryFile>(it->second.bytes, mode != OpenMode::kReadOnly);
}

bool MemoryDisk::exists(const std::string& dosName) {
  const std::string key = keyOf(dosName);
  return files_.count(key) != 0 || directories_.count(key) != 0;
}

bool MemoryDisk::isDirectory(const std::string& dosName) {
  const std::string key = keyOf(dosName);
  return key.empty() || directories_.count(key) != 0;
}

uint64_t MemoryDisk::fileLength(const std::string& dosName) {
  return stored(dosName).bytes->size();
}

void MemoryDisk::remove(const std::string& dosName) {
  // Called only for its error when the file is missing. Files still open keep the bytes alive
  // after the entry is gone.
  stored(dosName);
  files_.erase(keyOf(dosName));
}

void MemoryDisk::rename(const std::string& from, const std::string& to) {
  // A copy, since the entry it comes from is erased below. The target's directory is checked
  // before that, so a failed rename leaves the source in place; an existing target is overwritten.
  Stored moved = stored(from);
  const std::string key = keyOf(to);
  checkDirectory(key, to);
  files_.erase(keyOf(from));
  moved.name = lastComponent(to);
  files_[key] = std::move(moved);
}

void MemoryDisk::replace(const std::string& from, const std::string& to) {
  rename(from, to);
}

void MemoryDisk::makeDirectory(const std::string& dosName) {
  const std::string key = keyOf(dosName);
  if (exists(dosName)) throw Error(err::kPathFileAccess, "already there: " + dosName);
  checkDirectory(key, dosName);
  directories_.insert(key);
}

std::vector<DirectoryEntry> MemoryDisk::listDirectory(const std::string& dosDirectory) {
  const std::string directory = keyOf(dosDirectory);
  // A drive's root such as "C:" need not be in directories_, so it is let through here by its
  // form.
  if (!isDirectory(dosDirectory) && !(directory.size() == 2 && directory[1] == ':'))
    throw Error(err::kPathNotFound, "path not found: " + dosDirectory);
  std::vector<DirectoryEntry> entries;
  for (const auto& [key, file] : files_)
    if (directoryOf(key) == directory) entries.push_back({file.name, file.bytes->size(), true});
  // Directories follow the files and show in upper case, because only their key is kept; files
  // show the name they were created or renamed with.
  for (const std::string& key : directories_)
    if (directoryOf(key) == directory) entries.push_back({lastComponent(key), 0, false});
  return entries;
}

bool MemoryDisk::sameFile(const std::string& dosName, const std::string& otherDosName) {
  return exists(dosName) && keyOf(dosName) == keyOf(otherDosName);
}

std::string MemoryDisk::contents(const std::string& dosName) {
  return *stored(dosName).bytes;
}

void MemoryDisk::put(const std::string& dosName, const std::string& bytes) {
  // Truncating first means that shorter contents leave no tail of the old ones.
  open(dosName, OpenMode::kTruncate)->writeAt(0, bytes.data(), bytes.size());
}

}  // namespace kps::test

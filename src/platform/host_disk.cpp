#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <new>
#include <string_view>

#include "platform/disk.h"
#include "platform/error.h"

namespace kps {
namespace {

bool equalIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

bool hostExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `directory` whose name matches `component` in any letter case, or the
// component as written when there is none (a new file is created as named).
std::string matchComponent(const std::string& directory, const std::string& component) {
  std::string exact = directory + "/" + component;
  if (hostExists(exact)) return component;
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return component;
  std::string found = component;
  while (dirent* entry = ::readdir(dir)) {
    if (equalIgnoringCase(entry->d_name, component)) {
      found = entry->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

class HostFile : public DiskFile {
 public:
  HostFile(int fd, std::string path, bool regular)
      : fd_(fd), path_(std::move(path)), regular_(regular) {}
  ~HostFile() override { ::close(fd_); }

  size_t readAt(uint64_t offset, char* out, size_t count) override {
    size_t done = 0;
    while (done < count) {
      ssize_t n = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        throwErrno(errno, "read " + path_);
      }
      if (n == 0) break;
      done += static_cast<size_t>(n);
      // A regular file reads short only at its end: no second call to find it.
      if (regular_ && done < count) break;
    }
    return done;
  }

  void writeAt(uint64_t offset, const char* data, size_t count) override {
    size_t done = 0;
    while (done < count) {
      ssize_t n = ::pwrite(fd_, data + done, count - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        throwErrno(errno, "write " + path_);
      }
      done += static_cast<size_t>(n);
    }
  }

  void append(const char* data, size_t count) override {
    ssize_t n = 0;
    do {
      n = ::write(fd_, data, count);
    } while (n < 0 && errno == EINTR);
    if (n < 0) throwErrno(errno, "write " + path_);
    if (static_cast<size_t>(n) == count) return;
    // The disk filled up within the write: the part that went in is taken back out.
    off_t after = ::lseek(fd_, 0, SEEK_CUR);
    if (after >= n) (void)::ftruncate(fd_, after - n);
    throw Error(err::kDiskFull, "disk full writing " + path_);
  }

  uint64_t size() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) throwErrno(errno, "stat " + path_);
    return static_cast<uint64_t>(st.st_size);
  }

  void truncate(uint64_t length) override {
    if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) throwErrno(errno, "truncate " + path_);
  }

  void sync() override {
    if (::fsync(fd_) != 0) throwErrno(errno, "sync " + path_);
  }

  // Maps no more than the file holds now: a page wholly past the end would fault on the
  // first look. The store lock keeps the suite's other processes from cutting the file
  // while it is mapped; a program outside the suite that shortened it then would make a
  // look at the pages cut off raise SIGBUS, which nothing here guards against (a copy of a
  // store file of several hundred megabytes costs more than that risk is worth).
  FileMapping mapWhole(uint64_t length) override {
    if (!regular_) return DiskFile::mapWhole(length);
    const uint64_t available = std::min(length, size());
    try {
      return FileMapping::ofHostFile(fd_, static_cast<size_t>(available));
    } catch (const std::bad_alloc&) {
      return DiskFile::mapWhole(available);
    }
  }

 private:
  int fd_;
  std::string path_;
  bool regular_;
};

// A byte no component of a DOS name may hold.
bool badNameByte(unsigned char byte) {
  static constexpr std::string_view kNeverInAName = "\"*+,:;<=>?[]|";
  return byte < 32 || byte >= 127 ||
         kNeverInAName.find(static_cast<char>(byte)) != std::string::npos;
}

void checkNameBytes(const std::string& dosName, const std::string& rest) {
  for (char c : rest)
    if (badNameByte(static_cast<unsigned char>(c)))
      throw Error(err::kBadFileName, "bad file name: " + dosName);
}

bool readOnlyFile(const struct stat& st) {
  return S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// A file that exists and could not be opened for writing in place.
void checkWritableInPlace(const std::string& path, const std::string& dosName) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return;
  if (readOnlyFile(st)) throw Error(err::kPathFileAccess, "read-only file: " + dosName);
  if (::access(path.c_str(), W_OK) != 0) throwErrno(errno, "open " + dosName);
}

}  // namespace

char driveLetterOf(const std::string& dosName) {
  if (dosName.size() >= 2 && dosName[1] == ':' &&
      std::isalpha(static_cast<unsigned char>(dosName[0])))
    return static_cast<char>(std::toupper(static_cast<unsigned char>(dosName[0])));
  return 0;
}

HostDisk::HostDisk(std::string currentDirectory, std::map<char, std::string> drives)
    : currentDirectory_(std::move(currentDirectory)) {
  for (auto& [letter, dir] : drives)
    drives_[static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))] = dir;
}

bool HostDisk::hasDrive(char letter) const {
  return drives_.count(static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))) != 0;
}

std::string HostDisk::hostPath(const std::string& dosName) {
  HostPathParts parts = splitDosName(dosName);
  std::string path = parts.root;
  for (const std::string& part : parts.components) path += "/" + part;
  // A name written as the files are named is found with one look: every component
  // matches itself, which the letter case matching below prefers anyway.
  if (hostExists(path)) return path;
  return matchedPath(parts);
}

std::string HostDisk::matchedPath(const HostPathParts& parts) {
  std::string path = parts.root;
  for (const std::string& part : parts.components) path += "/" + matchComponent(path, part);
  return path;
}

std::string HostDisk::pathAsWritten(const std::string& dosName) const {
  HostPathParts parts = splitDosName(dosName);
  std::string path = parts.root;
  for (const std::string& part : parts.components) path += "/" + part;
  return path;
}

// A file found by its name as written is the one hostPath names (it prefers the name as
// written), so the letter case matching is only needed when that look fails.
bool HostDisk::lookAt(const std::string& dosName, struct stat& st, bool followLinks,
                      std::string* path) {
  auto look = [&](const std::string& at) {
    return (followLinks ? ::stat(at.c_str(), &st) : ::lstat(at.c_str(), &st)) == 0;
  };
  HostPathParts parts = splitDosName(dosName);
  std::string at = parts.root;
  for (const std::string& part : parts.components) at += "/" + part;
  bool found = look(at);
  if (!found) {
    int missing = errno;
    std::string matched = matchedPath(parts);
    // No other letter case found: the name as written was looked at already.
    if (matched != at)
      found = look(matched);
    else
      errno = missing;
    at = std::move(matched);
  }
  if (path != nullptr) *path = std::move(at);
  return found;
}

HostDisk::HostPathParts HostDisk::splitDosName(const std::string& dosName) const {
  // A zero byte (a name field read from a short or blank record) would cut the host name
  // short and reach another file.
  if (dosName.find('\0') != std::string::npos)
    throw Error(err::kBadFileName, "bad file name (zero byte): " + dosName);
  std::string rest = dosName;
  std::string root = currentDirectory_;
  if (char drive = driveLetterOf(dosName)) {
    auto it = drives_.find(drive);
    if (it == drives_.end())
      throw Error(err::kPathNotFound, std::string("no directory is set for drive ") + drive + ":");
    root = it->second;
    rest = dosName.substr(2);
  }
  checkNameBytes(dosName, rest);
  for (char& c : rest)
    if (c == '\\') c = '/';
  std::vector<std::string> components;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t slash = rest.find('/', start);
    if (slash == std::string::npos) slash = rest.size();
    std::string part = rest.substr(start, slash - start);
    start = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (components.empty())
        throw Error(err::kPathNotFound, "path climbs above its root: " + dosName);
      components.pop_back();
      continue;
    }
    components.push_back(part);
  }
  return {root, components};
}

std::unique_ptr<DiskFile> HostDisk::open(const std::string& dosName, OpenMode mode) {
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::kReadWrite:
      flags |= O_RDWR | O_CREAT;
      break;
    case OpenMode::kReadOnly:
      flags |= O_RDONLY;
      break;
    case OpenMode::kTruncate:
      flags |= O_RDWR | O_CREAT | O_TRUNC;
      break;
    case OpenMode::kAppend:
      flags |= O_WRONLY | O_CREAT | O_APPEND;
      break;
  }
  // A name written as the files are named opens at once; it names the file the letter
  // case matching would find, as that prefers the name as written. Only when it is
  // missing do the directories get searched (and a new file created).
  std::string path = pathAsWritten(dosName);
  const bool writing = mode != OpenMode::kReadOnly;
  // A file opened in place without truncating shows by its own status whether it may
  // be written (below); one about to be truncated is looked at before it is touched.
  const bool lookFirst = mode == OpenMode::kTruncate;
  if (lookFirst) checkWritableInPlace(path, dosName);
  int fd = ::open(path.c_str(), flags & ~O_CREAT);
  const bool openedAsWritten = fd >= 0;
  if (fd < 0) {
    path = hostPath(dosName);
    if (writing) checkWritableInPlace(path, dosName);
    fd = ::open(path.c_str(), flags, 0666);
  }
  if (fd < 0) {
    int error = errno;
    std::string parent = path.substr(0, path.rfind('/'));
    if (error == ENOENT && !parent.empty() && !hostExists(parent))
      throw Error(err::kPathNotFound, "path not found: " + dosName);
    throwErrno(error, "open " + dosName);
  }
  struct stat st;
  bool known = ::fstat(fd, &st) == 0;
  if (known && S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw Error(err::kPathFileAccess, "is a directory: " + dosName);
  }
  // The open succeeded, so the system lets it be written: only the file's own read-only
  // mark (which the super-user's open passes over) is left to refuse it.
  if (writing && openedAsWritten && !lookFirst && known && readOnlyFile(st)) {
    ::close(fd);
    throw Error(err::kPathFileAccess, "read-only file: " + dosName);
  }
  return std::make_unique<HostFile>(fd, path, known && S_ISREG(st.st_mode));
}

bool HostDisk::exists(const std::string& dosName) {
  struct stat st;
  return lookAt(dosName, st, false);
}

bool HostDisk::isDirectory(const std::string& dosName) {
  struct stat st;
  return lookAt(dosName, st, true) && S_ISDIR(st.st_mode);
}

uint64_t HostDisk::fileLength(const std::string& dosName) {
  struct stat st;
  if (!lookAt(dosName, st, true)) throwErrno(errno, "stat " + dosName);
  return static_cast<uint64_t>(st.st_size);
}

void HostDisk::remove(const std::string& dosName) {
  if (::unlink(hostPath(dosName).c_str()) != 0) throwErrno(errno, "delete " + dosName);
}

void HostDisk::rename(const std::string& from, const std::string& to) {
  if (::rename(hostPath(from).c_str(), hostPath(to).c_str()) != 0)
    throwErrno(errno, "rename " + from + " to " + to);
}

void HostDisk::replace(const std::string& from, const std::string& to) {
  const std::string fromPath = hostPath(from);
  const std::string toPath = hostPath(to);
  checkWritableInPlace(toPath, to);
  struct stat st;
  if (::stat(toPath.c_str(), &st) == 0 && ::chmod(fromPath.c_str(), st.st_mode & 07777) != 0)
    throwErrno(errno, "keep the permissions of " + to);
  if (::rename(fromPath.c_str(), toPath.c_str()) != 0)
    throwErrno(errno, "rename " + from + " to " + to);
}

void HostDisk::makeDirectory(const std::string& dosName) {
  if (::mkdir(hostPath(dosName).c_str(), 0777) != 0) throwErrno(errno, "mkdir " + dosName);
}

std::vector<DirectoryEntry> HostDisk::listDirectory(const std::string& dosDirectory) {
  std::string path = hostPath(dosDirectory);
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) {
    if (errno == ENOENT || errno == ENOTDIR)
      throw Error(err::kPathNotFound, "path not found: " + dosDirectory);
    throwErrno(errno, "list " + dosDirectory);
  }
  std::vector<DirectoryEntry> entries;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    DirectoryEntry item;
    item.name = name;
    struct stat st;
    if (::lstat((path + "/" + name).c_str(), &st) == 0) {
      item.regular = S_ISREG(st.st_mode);
      item.size = static_cast<uint64_t>(st.st_size);
    }
    entries.push_back(std::move(item));
  }
  ::closedir(dir);
  return entries;
}

bool HostDisk::isExecutable(const std::string& dosName) {
  std::string path;
  struct stat st;
  return lookAt(dosName, st, true, &path) && S_ISREG(st.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

bool HostDisk::sameFile(const std::string& dosName, const std::string& otherDosName) {
  struct stat one;
  struct stat other;
  return ::stat(hostPath(dosName).c_str(), &one) == 0 &&
         ::stat(hostPath(otherDosName).c_str(), &other) == 0 && one.st_dev == other.st_dev &&
         one.st_ino == other.st_ino;
}

}  // namespace kps

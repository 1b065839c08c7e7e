#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/error.h"
#include "platform/host_disk.h"
#include "platform/letter_case.h"

namespace kps {
namespace {

bool hostExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The names in a host directory, or nothing when it cannot be read.
std::optional<std::vector<std::string>> readNames(const std::string& directory) {
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return std::nullopt;
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
  ::closedir(dir);
  return names;
}

std::string matchingName(const std::vector<std::string>& names, const std::string& component) {
  for (const std::string& name : names)
    if (equalIgnoringCase(name, component)) return name;
  return component;
}

// File systems whose every change, by any process, the host reports to a watch: a
// directory's names are kept only there (a network share changed from another computer
// would not say so).
bool reportsEveryChange(const std::string& directory) {
  struct statfs fs;
  if (::statfs(directory.c_str(), &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x01021994:  // tmpfs
    case 0xF2F52010:  // f2fs
    case 0x4D44:      // FAT
    case 0x2011BAB0:  // exFAT
      return true;
    default:
      return false;
  }
}

}  // namespace

// The names of the directories searched for a name in another letter case, kept while
// the host reports no change to them (an inotify watch on each), so that a name looked
// for again and again (a program that may be installed, a new file) does not read the
// whole directory each time: a look costs reading the watch and a status of the
// directory, which must still be the one the names came from.
//
// A directory is watched only from its kSearchesBeforeWatch-th search on. A run that
// looks in a directory once or twice (a single report) reads it each time and opens no
// watch at all: closing the watch instance at exit waits for the kernel (several
// milliseconds of wall time), which costs more than those few reads.
class DirectoryNames {
 public:
  DirectoryNames() = default;
  ~DirectoryNames() {
    if (notify_ >= 0) ::close(notify_);
  }
  DirectoryNames(const DirectoryNames&) = delete;
  DirectoryNames& operator=(const DirectoryNames&) = delete;

  // The entry of `directory` whose name matches `component` in any letter case, or the
  // component as written when there is none.
  std::string match(const std::string& directory, const std::string& component) {
    if (const Listing* kept = keptListing(directory)) return matchingName(kept->names, component);
    if (++searches_[directory] < kSearchesBeforeWatch || !watching()) {
      std::optional<std::vector<std::string>> names = readNames(directory);
      return names ? matchingName(*names, component) : component;
    }
    struct stat st;
    if (::stat(directory.c_str(), &st) != 0) return component;
    // Watched before it is read: a change while it is read is reported too.
    constexpr uint32_t kNameChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                      IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    int watch = reportsEveryChange(directory)
                    ? ::inotify_add_watch(notify_, directory.c_str(), kNameChanges)
                    : -1;
    std::optional<std::vector<std::string>> names = readNames(directory);
    if (!names) return component;
    std::string found = matchingName(*names, component);
    if (watch >= 0) listings_[directory] = {watch, st.st_dev, st.st_ino, std::move(*names)};
    return found;
  }

 private:
  struct Listing {
    int watch;
    dev_t device;
    ino_t inode;
    std::vector<std::string> names;
  };

  static constexpr int kSearchesBeforeWatch = 3;

  // The names kept for `directory` when the host reported no change to it since and it is
  // still the directory they came from; nullptr otherwise.
  const Listing* keptListing(const std::string& directory) {
    if (notify_ < 0) return nullptr;
    dropChanged();
    auto kept = listings_.find(directory);
    if (kept == listings_.end()) return nullptr;
    struct stat st;
    if (::stat(directory.c_str(), &st) == 0 && kept->second.device == st.st_dev &&
        kept->second.inode == st.st_ino)
      return &kept->second;
    listings_.erase(kept);
    return nullptr;
  }

  // The watch instance, opened at the first directory to be watched.
  bool watching() {
    if (notify_ == kNotStarted) notify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    return notify_ >= 0;
  }

  // Forgets the names of every directory the host reported a change of.
  void dropChanged() {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      ssize_t n = ::read(notify_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      for (ssize_t at = 0; at < n;) {
        inotify_event event;
        std::memcpy(&event, buffer + at, sizeof event);
        at += static_cast<ssize_t>(sizeof event + event.len);
        if ((event.mask & IN_Q_OVERFLOW) != 0) {
          listings_.clear();
          continue;
        }
        const int changed = event.wd;
        std::erase_if(listings_,
                      [changed](const auto& kept) { return kept.second.watch == changed; });
      }
    }
  }

  static constexpr int kNotStarted = -2;
  int notify_ = kNotStarted;  // -1: the host gives no watches, every look reads
  std::map<std::string, Listing> listings_;
  std::map<std::string, int> searches_;  // the searches of each directory that read it
};

namespace {

// The entry of `directory` whose name matches `component` in any letter case, or the
// component as written when there is none (a new file is created as named).
std::string matchComponent(DirectoryNames& names, const std::string& directory,
                           const std::string& component) {
  std::string exact = directory + "/" + component;
  if (hostExists(exact)) return component;
  return names.match(directory, component);
}

// The size of an open regular file, shared by every handle this process has on it, so
// that asking an open file its size costs no system call. Every handle keeps it up to
// date with what it writes, and each open takes it afresh from the file. That is exact
// because, while the suite runs, nothing else writes its files: the store lock keeps
// other runs of the suite out, and an outside program the suite starts writes them
// only while the suite waits for it, after which every size is asked of the file again
// (forgetOpenFileSizes()). A file opened for appending (the run log, which two runs may
// share) tells nothing of its size, so the next size query asks the file.
struct SharedSize {
  std::atomic<uint64_t> bytes{0};
  std::atomic<uint64_t> knownIn{0};  // the generation the bytes were known in; 0: never
};

std::atomic<uint64_t> g_sizeGeneration{1};

class OpenFileSizes {
 public:
  std::shared_ptr<SharedSize> join(const struct stat& st) {
    std::lock_guard<std::mutex> hold(mutex_);
    std::weak_ptr<SharedSize>& slot = sizes_[{st.st_dev, st.st_ino}];
    std::shared_ptr<SharedSize> size = slot.lock();
    if (!size) {
      size = std::make_shared<SharedSize>();
      slot = size;
    }
    size->bytes = static_cast<uint64_t>(st.st_size);
    size->knownIn = g_sizeGeneration.load();
    return size;
  }

  void leave(std::shared_ptr<SharedSize>& size, const struct stat& st) {
    std::lock_guard<std::mutex> hold(mutex_);
    size.reset();
    auto it = sizes_.find({st.st_dev, st.st_ino});
    if (it != sizes_.end() && it->second.expired()) sizes_.erase(it);
  }

 private:
  std::mutex mutex_;
  std::map<std::pair<dev_t, ino_t>, std::weak_ptr<SharedSize>> sizes_;
};

OpenFileSizes& openFileSizes() {
  static OpenFileSizes sizes;
  return sizes;
}

class HostFile : public DiskFile {
 public:
  // `st` is the file's status as it was opened; only a regular file's size is kept.
  HostFile(int fd, std::string path, const struct stat* st)
      : fd_(fd), path_(std::move(path)), regular_(st != nullptr && S_ISREG(st->st_mode)) {
    if (!regular_) return;
    identity_ = *st;
    size_ = openFileSizes().join(*st);
  }
  ~HostFile() override {
    if (size_) openFileSizes().leave(size_, identity_);
    ::close(fd_);
  }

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
        int error = errno;
        wroteUpTo(offset + done);
        throwErrno(error, "write " + path_);
      }
      done += static_cast<size_t>(n);
    }
    wroteUpTo(offset + done);
  }

  void append(const char* data, size_t count) override {
    if (size_) size_->knownIn = 0;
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
    if (size_ && size_->knownIn == g_sizeGeneration.load()) return size_->bytes;
    struct stat st;
    if (::fstat(fd_, &st) != 0) throwErrno(errno, "stat " + path_);
    if (size_) {
      size_->bytes = static_cast<uint64_t>(st.st_size);
      size_->knownIn = g_sizeGeneration.load();
    }
    return static_cast<uint64_t>(st.st_size);
  }

  void truncate(uint64_t length) override {
    if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) {
      int error = errno;
      if (size_) size_->knownIn = 0;
      throwErrno(error, "truncate " + path_);
    }
    if (size_) size_->bytes = length;
  }

  void syncData() override {
    if (::fdatasync(fd_) != 0) throwErrno(errno, "sync " + path_);
  }
  void startWriteBack(uint64_t offset, uint64_t length) override {
    // Only a hint: a file system that cannot start it early writes it at the final sync.
    (void)::sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(length),
                            SYNC_FILE_RANGE_WRITE);
  }
  void sync() override {
    if (::fsync(fd_) != 0) throwErrno(errno, "sync " + path_);
  }

  // Maps no more than the file holds now: a page wholly past the end would fault on the
  // first look. The store lock keeps the suite's other processes from cutting the file
  // while it is mapped; a program outside the suite that shortened it then makes a look
  // at the pages cut off read zero bytes and marks the mapping cut (FileMapping::cut()),
  // which its reader reports.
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
  // The file reaches at least `end` now.
  void wroteUpTo(uint64_t end) {
    if (!size_) return;
    uint64_t known = size_->bytes.load();
    while (known < end && !size_->bytes.compare_exchange_weak(known, end)) {
    }
  }

  int fd_;
  std::string path_;
  bool regular_;
  struct stat identity_ {};
  std::shared_ptr<SharedSize> size_;  // none for a device or a directory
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

// A file that exists (its status in `st`) and could not be opened for writing in place.
bool checkWritableInPlace(const std::string& path, const std::string& dosName, struct stat& st) {
  if (::stat(path.c_str(), &st) != 0) return false;
  if (readOnlyFile(st)) throw Error(err::kPathFileAccess, "read-only file: " + dosName);
  if (::access(path.c_str(), W_OK) != 0) throwErrno(errno, "open " + dosName);
  return true;
}

void checkWritableInPlace(const std::string& path, const std::string& dosName) {
  struct stat st;
  checkWritableInPlace(path, dosName, st);
}

// Readies a new version at `fromPath` to replace the file at `toPath` (DOS name `to`) as
// a rewrite of it: the old file must be one that could be written in place, and the new
// one takes its permissions. True when there is an old file (its status in `st`).
bool takeOverFile(const std::string& fromPath, const std::string& toPath, const std::string& to,
                  struct stat& st) {
  if (!checkWritableInPlace(toPath, to, st)) return false;
  if (::chmod(fromPath.c_str(), st.st_mode & 07777) != 0)
    throwErrno(errno, "keep the permissions of " + to);
  return true;
}

}  // namespace

char driveLetterOf(const std::string& dosName) {
  if (dosName.size() >= 2 && dosName[1] == ':' &&
      std::isalpha(static_cast<unsigned char>(dosName[0])))
    return upperLetter(dosName[0]);
  return 0;
}

HostDisk::HostDisk(std::string currentDirectory, std::map<char, std::string> drives)
    : currentDirectory_(std::move(currentDirectory)),
      directoryNames_(std::make_unique<DirectoryNames>()) {
  for (auto& [letter, dir] : drives) drives_[upperLetter(letter)] = dir;
}

HostDisk::~HostDisk() = default;

bool HostDisk::hasDrive(char letter) const {
  return drives_.count(upperLetter(letter)) != 0;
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
  for (const std::string& part : parts.components)
    path += "/" + matchComponent(*directoryNames_, path, part);
  return path;
}

std::string HostDisk::temporaryPath(const std::string& dosName) {
  HostPathParts parts = splitDosName(dosName);
  if (parts.components.empty()) return parts.root;
  const std::string name = parts.components.back();
  parts.components.pop_back();
  return matchedPath(parts) + "/" + name;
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
  // Without blocking: a FIFO under a file's name would hold the open (and the night) for
  // good; it is refused below.
  int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  switch (mode) {
    case OpenMode::kReadWrite:
      flags |= O_RDWR | O_CREAT;
      break;
    case OpenMode::kReadOnly:
      flags |= O_RDONLY;
      break;
    case OpenMode::kTruncate:
    case OpenMode::kTemporary:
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
  // A temporary name is this process's own: no other letter case of it is searched for,
  // so it is created at once where its directory is as written.
  const bool temporary = mode == OpenMode::kTemporary;
  int fd = temporary ? ::open(path.c_str(), flags, 0666) : ::open(path.c_str(), flags & ~O_CREAT);
  const bool openedAsWritten = fd >= 0;
  if (fd < 0) {
    path = temporary ? temporaryPath(dosName) : hostPath(dosName);
    if (writing && !temporary) checkWritableInPlace(path, dosName);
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
  if (known && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
    ::close(fd);
    throw Error(err::kPathFileAccess, "not a regular file: " + dosName);
  }
  // A device keeps the blocking reads and writes it was made for.
  if (known && !S_ISREG(st.st_mode)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // The open succeeded, so the system lets it be written: only the file's own read-only
  // mark (which the super-user's open passes over) is left to refuse it.
  if (writing && openedAsWritten && !lookFirst && known && readOnlyFile(st)) {
    ::close(fd);
    throw Error(err::kPathFileAccess, "read-only file: " + dosName);
  }
  return std::make_unique<HostFile>(fd, path, known ? &st : nullptr);
}

bool missingOrShorter(Disk& disk, const std::string& dosName, uint64_t bytes) {
  try {
    return disk.fileLength(dosName) < bytes;
  } catch (const Error&) {
    if (!disk.exists(dosName)) return true;
    throw;
  }
}

void forgetOpenFileSizes() {
  ++g_sizeGeneration;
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
  struct stat st;
  takeOverFile(fromPath, toPath, to, st);
  if (::rename(fromPath.c_str(), toPath.c_str()) != 0)
    throwErrno(errno, "rename " + from + " to " + to);
}

void HostDisk::replaceNotDurable(const std::string& from, const std::string& to) {
  const std::string fromPath = hostPath(from);
  const std::string toPath = hostPath(to);
  struct stat st;
  // Exchanged, the name `to` holds the whole old file or the whole new one at every
  // moment, as with a rename. Where the host cannot exchange (no old file, an older
  // kernel, a file system without it), the rename does the same.
  if (takeOverFile(fromPath, toPath, to, st) && S_ISREG(st.st_mode) &&
      ::renameat2(AT_FDCWD, fromPath.c_str(), AT_FDCWD, toPath.c_str(), RENAME_EXCHANGE) == 0) {
    // The new file is in place; an old one that cannot be removed now stays under the
    // temporary name until the stale temporaries are cleared.
    (void)::unlink(fromPath.c_str());
    return;
  }
  if (::rename(fromPath.c_str(), toPath.c_str()) != 0)
    throwErrno(errno, "rename " + from + " to " + to);
}

void HostDisk::makeDirectory(const std::string& dosName) {
  if (::mkdir(hostPath(dosName).c_str(), 0777) != 0) throwErrno(errno, "mkdir " + dosName);
}

std::vector<DirectoryEntry> HostDisk::listDirectory(const std::string& dosDirectory) {
  return listEntries(dosDirectory, true);
}

std::vector<DirectoryEntry> HostDisk::listNames(const std::string& dosDirectory) {
  return listEntries(dosDirectory, false);
}

std::vector<DirectoryEntry> HostDisk::listEntries(const std::string& dosDirectory, bool withSizes) {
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
    if (!withSizes && entry->d_type != DT_UNKNOWN) {
      item.regular = entry->d_type == DT_REG;
      entries.push_back(std::move(item));
      continue;
    }
    struct stat st;
    if (::lstat((path + "/" + name).c_str(), &st) == 0) {
      item.regular = S_ISREG(st.st_mode);
      if (withSizes) item.size = static_cast<uint64_t>(st.st_size);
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

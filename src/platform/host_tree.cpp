/*
 * Lists host trees, answers questions about paths and writes files so that a reader finds either
 * the old or the new contents. Listing recurses from the root and collects entries in one vector.
 * Both ways of writing, by path and through the tree writer, first open the directory that holds
 * the target and then share one routine that fills a temporary, syncs it and renames it. The tree
 * writer keeps its root open for its whole life and reaches each target from that descriptor, one
 * component at a time.
 */
#include "platform/host_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/error.h"
#include "platform/process.h"

namespace kps {
namespace {

// Owns a descriptor and closes it at the end of the scope. A negative value is accepted, so a
// caller can wrap the result of an open call first and test it afterwards.
struct Descriptor {
  int fd = -1;
  explicit Descriptor(int f) : fd(f) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
};

HostEntryKind kindOf(mode_t mode) {
  if (S_ISREG(mode)) return HostEntryKind::kFile;
  if (S_ISDIR(mode)) return HostEntryKind::kDirectory;
  if (S_ISLNK(mode)) return HostEntryKind::kLink;
  return HostEntryKind::kOther;
}

std::vector<std::string> directoryNames(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) throwErrno(errno, "read directory " + path);
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    // Without this test the recursion in listInto would enter "." again and again.
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  ::closedir(dir);
  // readdir gives names in no set order; sorting makes the listing of an unchanged tree
  // repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

// Appends depth first. The order holds within each directory, not over whole paths: with a
// directory "a" holding "x" and a file "a.b", the result is "a", "a/x", "a.b".
void listInto(const std::string& root, const std::string& relative,
              std::vector<HostTreeEntry>& entries) {
  const std::string directory = relative.empty() ? root : root + "/" + relative;
  for (const std::string& name : directoryNames(directory)) {
    const std::string path = relative.empty() ? name : relative + "/" + name;
    struct stat st;
    // lstat reports a link to a directory as a link, so the recursion below does not enter it and
    // cannot run in a circle. An entry that vanishes after its name was read makes the whole
    // listing throw.
    if (::lstat((root + "/" + path).c_str(), &st) != 0) throwErrno(errno, "look at " + path);
    HostTreeEntry entry{path, kindOf(st.st_mode), static_cast<uint64_t>(st.st_size),
                        static_cast<unsigned>(st.st_mode & 07777)};
    entries.push_back(entry);
    if (entry.kind == HostEntryKind::kDirectory) listInto(root, path, entries);
  }
}

void writeAll(int fd, std::string_view contents, const std::string& what) {
  while (!contents.empty()) {
    const ssize_t n = ::write(fd, contents.data(), contents.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throwErrno(errno, "write " + what);
    }
    // write may take less than it was offered: if it takes 6 of 10 bytes, the next round offers
    // the remaining 4.
    contents.remove_prefix(static_cast<size_t>(n));
  }
}

// For "data" in process 412 this gives ".data.kps-412.tmp". The process number keeps two running
// processes from filling the same temporary.
std::string temporaryName(const std::string& name) {
  return "." + name + ".kps-" + std::to_string(currentProcessId()) + ".tmp";
}

// Writes the file under `name` in the open directory `dirFd` through a temporary beside it.
void replaceIn(int dirFd, const std::string& name, std::string_view contents, unsigned mode,
               const std::string& what) {
  const std::string temporary = temporaryName(name);
  Descriptor file(::openat(dirFd, temporary.c_str(),
                           O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW,
                           static_cast<mode_t>(mode & 0777)));
  if (file.fd < 0) throwErrno(errno, "create " + what);
  try {
    // The umask may have removed bits at creation, and a leftover temporary keeps its old mode
    // when truncated, so the mode is set again here: 0666 under umask 022 would otherwise end as
    // 0644.
    if (::fchmod(file.fd, static_cast<mode_t>(mode & 0777)) != 0) throwErrno(errno, what);
    writeAll(file.fd, contents, what);
    // The contents must reach the disk before the rename; otherwise a crash could leave the final
    // name on a file without its data.
    if (::fsync(file.fd) != 0) throwErrno(errno, "write " + what);
    if (::renameat(dirFd, temporary.c_str(), dirFd, name.c_str()) != 0)
      throwErrno(errno, "rename onto " + what);
  } catch (...) {
    ::unlinkat(dirFd, temporary.c_str(), 0);
    throw;
  }
}

}  // namespace

std::vector<HostTreeEntry> listHostTree(const std::string& root) {
  std::vector<HostTreeEntry> entries;
  listInto(root, "", entries);
  return entries;
}

std::optional<std::string> hostRealPath(const std::string& path) {
  // With a null buffer realpath allocates the result, which has to be released with free.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  std::string result = resolved;
  std::free(resolved);
  return result;
}

std::optional<unsigned> hostFileMode(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<unsigned>(st.st_mode & 07777);
}

bool hostIsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool hostDirectoryEmptyOrMissing(const std::string& path) {
  struct stat st;
  // Only a missing path counts as empty; after another failure, such as a denied search, nothing
  // is known about the contents and the answer is false.
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  // lstat did not follow a link, so a link to an empty directory is also answered with false.
  if (!S_ISDIR(st.st_mode)) return false;
  return directoryNames(path).empty();
}

void replaceHostFile(const std::string& path, std::string_view contents, unsigned mode) {
  const size_t slash = path.rfind('/');
  // The slash stays with the directory so that "/a" splits into "/" and "a"; a bare "a" is placed
  // in ".".
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) throw Error(err::kBadFileName, path + ": no file name");
  Descriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd < 0) throwErrno(errno, "open directory " + directory);
  replaceIn(dir.fd, name, contents, mode, path);
}

HostTreeWriter::HostTreeWriter(std::string root) : root_(std::move(root)) {
  // Makes one level only, so the parent of the root must exist. An existing name passes here, and
  // O_DIRECTORY below refuses it if it is no directory.
  if (::mkdir(root_.c_str(), 0755) != 0 && errno != EEXIST) throwErrno(errno, "make " + root_);
  rootFd_ = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd_ < 0) throwErrno(errno, "open directory " + root_);
}

HostTreeWriter::~HostTreeWriter() {
  if (rootFd_ >= 0) ::close(rootFd_);
}

// Walks down from the root and hands the caller a descriptor to close. For "a/b/c" it makes and
// opens "a", then "b", and returns "b" with lastName set to "c". Directories made before a later
// component fails stay in place.
int HostTreeWriter::openParent(const std::string& relative, std::string& lastName) {
  // The loop closes each level as it goes down, so it starts on a duplicate and leaves rootFd_
  // open.
  int fd = ::dup(rootFd_);
  if (fd < 0) throwErrno(errno, "open directory " + root_);
  size_t start = 0;
  for (;;) {
    const size_t slash = relative.find('/', start);
    // On the last component slash is npos, and substr cuts the huge count to the end of the
    // string.
    const std::string name = relative.substr(start, slash - start);
    if (name.empty() || name == "." || name == "..") {
      ::close(fd);
      throw Error(err::kBadFileName, relative + ": not a plain path");
    }
    if (slash == std::string::npos) {
      lastName = name;
      return fd;
    }
    if (::mkdirat(fd, name.c_str(), 0755) != 0 && errno != EEXIST) {
      // errno is saved first because close may change it.
      const int failure = errno;
      ::close(fd);
      throwErrno(failure, "make " + relative.substr(0, slash));
    }
    // O_NOFOLLOW guards only the last component of a path, which is why each level is opened by
    // itself, relative to the one above.
    const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int failure = errno;
    ::close(fd);
    if (next < 0) throwErrno(failure, "open directory " + relative.substr(0, slash));
    fd = next;
    start = slash + 1;
  }
}

void HostTreeWriter::makeDirectory(const std::string& relative, unsigned mode) {
  std::string name;
  Descriptor parent(openParent(relative, name));
  // A directory that already exists is accepted and keeps the mode it has; for a new one the umask
  // still applies.
  if (::mkdirat(parent.fd, name.c_str(), static_cast<mode_t>(mode & 0777)) != 0) {
    if (errno != EEXIST) throwErrno(errno, "make " + relative);
    struct stat st;
    if (::fstatat(parent.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
      throw Error(err::kPathFileAccess, relative + ": exists and is no directory");
  }
}

void HostTreeWriter::writeFile(const std::string& relative, std::string_view contents,
                               unsigned mode) {
  std::string name;
  // The parent stays open until the rename is done, so the temporary and the final name lie in the
  // same directory.
  Descriptor parent(openParent(relative, name));
  replaceIn(parent.fd, name, contents, mode, relative);
}

}  // namespace kps

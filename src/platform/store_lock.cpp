#include "platform/store_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/error.h"

namespace kps {
namespace {

std::string holderOf(int fd) {
  char buffer[256];
  const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
  if (n <= 0) return "another process";
  std::string text(buffer, static_cast<size_t>(n));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return printable(text);
}

// True when `fd` is still the file at `path` (a holder that gave the lock back removed
// the file, and a new one may be there).
bool stillTheFileAt(int fd, const std::string& path) {
  struct stat open, named;
  return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// A short write (a full disk) is a failure too: a holder nobody can read is no holder.
bool writeWhole(int fd, const std::string& text) {
  const ssize_t n = ::pwrite(fd, text.data(), text.size(), 0);
  if (n >= 0 && static_cast<size_t>(n) != text.size()) errno = ENOSPC;
  return n >= 0 && static_cast<size_t>(n) == text.size();
}

}  // namespace

std::unique_ptr<StoreLock> StoreLock::acquire(const std::string& directory,
                                              const std::string& holderText, std::string& refusal,
                                              bool* heldByAnother) {
  const std::string path = directory + "/" + kStoreLockFile;
  if (heldByAnother != nullptr) *heldByAnother = false;
  for (;;) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
      refusal = "cannot make the lock file " + path + ": " + std::strerror(errno);
      return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      if (heldByAnother != nullptr) *heldByAnother = error == EWOULDBLOCK;
      refusal = error == EWOULDBLOCK
                    ? "the store is in use by " + holderOf(fd) + " (lock file " + path + ")"
                    : "cannot lock " + path + ": " + std::strerror(error);
      ::close(fd);
      return nullptr;
    }
    if (!stillTheFileAt(fd, path)) {
      ::close(fd);
      continue;
    }
    const std::string text = holderText + "\n";
    if (::ftruncate(fd, 0) != 0 || !writeWhole(fd, text)) {
      refusal = "cannot write the lock file " + path + ": " + std::strerror(errno);
      ::unlink(path.c_str());
      ::close(fd);
      return nullptr;
    }
    return std::unique_ptr<StoreLock>(new StoreLock(fd, path));
  }
}

StoreLock::~StoreLock() {
  // Removed while still held, so that no other run can have locked this file meanwhile.
  ::unlink(path_.c_str());
  ::close(fd_);
}

}  // namespace kps

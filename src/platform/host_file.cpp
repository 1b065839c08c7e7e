/*
 * Reads, writes and creates whole files with plain POSIX and stdio calls, and finds the
 * directories the process works from. The two readers report failure as an empty result with an
 * optional reason, while the writer and the temporary file throw, so callers handle the two groups
 * differently. No state is shared between the functions; only the temporary file object holds
 * something, the path it unlinks at the end.
 */
#include "platform/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/error.h"

namespace kps {

bool hostFileExists(const std::string& path) {
  struct stat st;
  // False means that lstat failed for whatever reason, so a path below a directory that may not be
  // searched also counts as absent.
  return ::lstat(path.c_str(), &st) == 0;
}

std::optional<std::string> readWholeHostFile(const std::string& path, size_t maxBytes,
                                             std::string* whyNot) {
  auto refuse = [whyNot](const std::string& why) -> std::optional<std::string> {
    if (whyNot != nullptr) *whyNot = why;
    return std::nullopt;
  };
  // Not blocking on open: a FIFO without a writer would wait forever before the check.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return refuse(std::strerror(errno));
  // Closes the descriptor on every return below, the refusals included.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0) return refuse(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return refuse("not a regular file");
  if (static_cast<uint64_t>(st.st_size) > maxBytes)
    return refuse("larger than " + std::to_string(maxBytes) + " bytes");
  // Read straight into room for the size the file has (a context of a large report is
  // tens of megabytes), and one byte more, which shows a file that grows while it is read.
  constexpr size_t kLeastRoom = 4096;
  // A file of 10000 bytes gets room for 10001: the first read can take it all, and the next, with
  // one byte of room left, returns 0 and ends the loop without growing the buffer.
  std::string contents(std::max(static_cast<size_t>(st.st_size) + 1, kLeastRoom), '\0');
  size_t used = 0;
  for (;;) {
    // The room must never be zero at the read, because a read of zero bytes returns 0 and would
    // pass for the end of the file.
    if (used == contents.size()) contents.resize(2 * contents.size());
    const ssize_t n = ::read(fd, contents.data() + used, contents.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return refuse(std::strerror(errno));
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
    // A file that grows while it is read is held to the same limit.
    if (used > maxBytes) return refuse("larger than " + std::to_string(maxBytes) + " bytes");
  }
  contents.resize(used);
  return contents;
}

std::optional<std::string> readPrivateHostFile(const std::string& path, size_t maxBytes,
                                               std::string* whyNot) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (whyNot != nullptr) *whyNot = std::strerror(errno);
    return std::nullopt;
  }
  struct stat st;
  const bool looked = ::fstat(fd, &st) == 0;
  ::close(fd);
  // The mask keeps the bits of group and others: 0600 leaves 0, while 0640 leaves 040 and is
  // refused.
  if (!looked || (st.st_mode & 077) != 0) {
    if (whyNot != nullptr)
      *whyNot = looked ? "others may read or write it (it must be mode 0600)" : "cannot look at it";
    return std::nullopt;
  }
  return readWholeHostFile(path, maxBytes, whyNot);
}

void writeWholeHostFile(const std::string& path, const std::string& contents) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) throwErrno(errno, "write " + path);
  bool ok = std::fwrite(contents.data(), 1, contents.size(), f) == contents.size();
  // fclose stands first so that it runs even after a short write; it also flushes the buffer, so a
  // full disk may show only here.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) throw Error(err::kDeviceIo, "cannot write " + path);
}

std::string hostCurrentDirectory() {
  char buffer[4096];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return ".";
  return buffer;
}

std::string runningExecutableDirectory() {
  char buffer[4096];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  // readlink cuts a long path without an error and adds no terminating zero, so a completely
  // filled buffer counts as cut.
  if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer) return {};
  const std::string path(buffer, static_cast<size_t>(length));
  const size_t slash = path.rfind('/');
  // "/usr/bin/kps" gives "/usr/bin"; for "/kps" the slash itself is kept, since an empty result
  // means failure.
  return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

bool makeHostDirectory(const std::string& path) {
  return ::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

TemporaryHostFile::TemporaryHostFile(std::string_view stem) {
  const char* tmp = std::getenv("TMPDIR");
  path_ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + std::string(stem) +
          "-XXXXXX";
  // mkstemp writes the chosen name over the X's in path_ itself, which is why path() and the
  // destructor see the real name.
  int fd = ::mkstemp(path_.data());
  if (fd < 0) throwErrno(errno, "create " + std::string(stem) + " file");
  ::close(fd);
}

TemporaryHostFile::~TemporaryHostFile() {
  ::unlink(path_.c_str());
}

}  // namespace kps

#include "platform/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kps {

bool hostFileExists(const std::string& path) {
  struct stat st;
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
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0) return refuse(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return refuse("not a regular file");
  if (static_cast<uint64_t>(st.st_size) > maxBytes)
    return refuse("larger than " + std::to_string(maxBytes) + " bytes");
  std::string contents;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return refuse(std::strerror(errno));
    }
    if (n == 0) break;
    contents.append(buffer, static_cast<size_t>(n));
    // A file that grows while it is read is held to the same limit.
    if (contents.size() > maxBytes)
      return refuse("larger than " + std::to_string(maxBytes) + " bytes");
  }
  return contents;
}

}  // namespace kps

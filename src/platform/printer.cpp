#include "platform/printer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/error.h"

namespace kps {

void FilePrinter::write(std::string_view bytes) {
  int fd = ::open(hostPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) throw Error(err::kDeviceFault, "printer sink cannot be opened: " + hostPath_);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      throw Error(err::kDeviceFault, "printer sink cannot be written: " + hostPath_);
    }
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

}  // namespace kps

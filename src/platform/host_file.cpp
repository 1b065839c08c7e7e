#include "platform/host_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/error.h"

namespace kps {

std::optional<std::string> readWholeHostFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return std::nullopt;
  std::string contents;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) contents.append(buffer, n);
  bool ok = std::ferror(f) == 0;
  std::fclose(f);
  if (!ok) return std::nullopt;
  return contents;
}

void writeWholeHostFile(const std::string& path, const std::string& contents) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) throwErrno(errno, "write " + path);
  bool ok = std::fwrite(contents.data(), 1, contents.size(), f) == contents.size();
  ok = std::fclose(f) == 0 && ok;
  if (!ok) throw Error(err::kDeviceIo, "cannot write " + path);
}

std::string hostCurrentDirectory() {
  char buffer[4096];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return ".";
  return buffer;
}

bool makeHostDirectory(const std::string& path) {
  return ::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

TemporaryHostFile::TemporaryHostFile(std::string_view stem) {
  const char* tmp = std::getenv("TMPDIR");
  path_ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + std::string(stem) +
          "-XXXXXX";
  int fd = ::mkstemp(path_.data());
  if (fd < 0) throwErrno(errno, "create " + std::string(stem) + " file");
  ::close(fd);
}

TemporaryHostFile::~TemporaryHostFile() {
  ::unlink(path_.c_str());
}

}  // namespace kps

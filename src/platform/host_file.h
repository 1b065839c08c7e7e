#pragma once
// Whole host files by host path (the command's own files and the context file handed to
// an outside program), outside the DOS names of the disk.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kps {

// What the command reads of its own files, at most.
inline constexpr size_t kMaxSettingsBytes = 64 * 1024;
// Every slot of the text form full and escaped stays well within this.
inline constexpr size_t kMaxContextTextBytes = 64 * 1024 * 1024;

// True when something (a file, a directory, a device, a dangling link) has that path.
bool hostFileExists(const std::string& path);

// The whole file, or nothing when it is missing, is no regular file (a device, a pipe or
// a directory), holds more than `maxBytes` or cannot be read; `whyNot`, when given, says
// which.
std::optional<std::string> readWholeHostFile(const std::string& path, size_t maxBytes,
                                             std::string* whyNot = nullptr);

// As readWholeHostFile, for a secret (a password file): refused, with `whyNot` saying so,
// when the group or others may read or write the file (its mode must be 0600 or 0400).
std::optional<std::string> readPrivateHostFile(const std::string& path, size_t maxBytes,
                                               std::string* whyNot = nullptr);

// Replaces the file's contents; throws Error with the platform's number when it cannot.
void writeWholeHostFile(const std::string& path, const std::string& contents);

// The host directory the process was started in ("." when it cannot be named).
std::string hostCurrentDirectory();

// The host directory of the running executable (empty when it cannot be named), for
// the files installed beside it.
std::string runningExecutableDirectory();

// Creates the host directory unless it exists; false when it cannot.
bool makeHostDirectory(const std::string& path);

// A new file only this user may read, in the host's directory for temporary files
// ($TMPDIR, else /tmp), removed again when this object goes.
class TemporaryHostFile {
 public:
  // `stem` begins the file's name ("kps-context"); throws Error when it cannot be made.
  explicit TemporaryHostFile(std::string_view stem);
  ~TemporaryHostFile();
  TemporaryHostFile(const TemporaryHostFile&) = delete;
  TemporaryHostFile& operator=(const TemporaryHostFile&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace kps

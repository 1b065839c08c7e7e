#pragma once
// Whole host files by host path (the command's own files and the context file handed to
// an outside program), outside the DOS names of the disk.

#include <cstddef>
#include <optional>
#include <string>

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

}  // namespace kps

#pragma once
// Whole host files by host path (the command's own files and the context file handed to
// an outside program), outside the DOS names of the disk.

#include <optional>
#include <string>

namespace kps {

// The whole file, or nothing when it is missing or cannot be read.
std::optional<std::string> readWholeHostFile(const std::string& path);

}  // namespace kps

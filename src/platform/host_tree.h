#pragma once
// Host directory trees by host path, for the commands that take a whole store at once
// (its backup and its restore) and write files the user names (a PDF, an archive).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kps {

enum class HostEntryKind { kFile, kDirectory, kLink, kOther };

struct HostTreeEntry {
  std::string path;  // relative to the tree's root, "/" between components
  HostEntryKind kind = HostEntryKind::kOther;
  uint64_t size = 0;
  unsigned mode = 0;  // the permission bits
};

// Every entry under `root` (not the root itself), each directory before what it holds,
// names in byte order; links are listed as links, never followed. Throws Error when a
// directory of the tree cannot be read.
std::vector<HostTreeEntry> listHostTree(const std::string& root);

// The path with every link and "." or ".." resolved; nothing when it does not exist.
std::optional<std::string> hostRealPath(const std::string& path);

// The permission bits of a regular file (links followed); nothing when the path is no
// regular file.
std::optional<unsigned> hostFileMode(const std::string& path);

// True when the path is a directory holding nothing, or does not exist.
bool hostDirectoryEmptyOrMissing(const std::string& path);
bool hostIsDirectory(const std::string& path);

// Writes `contents` beside `path` (a temporary name in the same directory), makes it
// durable and renames it onto `path`, so that the file is whole or as it was. The new
// file gets `mode`. Throws Error when it cannot; the temporary is then gone.
void replaceHostFile(const std::string& path, std::string_view contents, unsigned mode = 0644);

// Writes files and directories under one root directory (made when missing), refusing to
// go through a link at any level below the root: a tree written over an existing one
// cannot be sent elsewhere by a link it holds.
class HostTreeWriter {
 public:
  explicit HostTreeWriter(std::string root);
  ~HostTreeWriter();
  HostTreeWriter(const HostTreeWriter&) = delete;
  HostTreeWriter& operator=(const HostTreeWriter&) = delete;

  // `relative`: components separated by "/", none of them empty, "." or "..".
  void makeDirectory(const std::string& relative, unsigned mode);
  // Through a temporary beside it and a rename, as replaceHostFile.
  void writeFile(const std::string& relative, std::string_view contents, unsigned mode);

 private:
  // An open descriptor of the directory holding `relative`'s last component, made when
  // missing.
  int openParent(const std::string& relative, std::string& lastName);
  std::string root_;
  int rootFd_ = -1;
};

}  // namespace kps

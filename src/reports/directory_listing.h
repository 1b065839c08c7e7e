#pragma once
// The names of the disk files that match a path and wildcard mask, such as
// "C:\KPS\DATA\kpd*.*" or DataPath + "*.pre": ordinary files only, in the order the
// directory holds them (not sorted), each name with its extension and without the path.

#include <string>
#include <string_view>
#include <vector>

#include "platform/disk.h"

namespace kps {

// Lists the ordinary files of the mask's directory whose names match its wildcard.
// Directories, links, devices and hidden files (names starting with ".") are left out.
// A directory that does not exist lists no names, as a directory search that finds
// nothing; other failures of the disk are errors.
std::vector<std::string> listDirectory(Disk& disk, std::string_view mask);

// The mask's directory part ("C:\KPS\DATA\", "A:", "" for the current directory) and its
// wildcard part ("kpd*.*").
struct SplitMask {
  std::string directory;
  std::string pattern;
};
SplitMask splitMask(std::string_view mask);

// DOS wildcard matching without regard to letter case. The pattern's name and extension
// (split at its first ".") are matched against the name's (split at its last "."): "?"
// stands for one character or for none at the end of the part, "*" for the rest of the
// part. A pattern without "." matches only names without an extension, so "*.*" lists
// every file and "*" only those without an extension.
bool matchesWildcard(std::string_view name, std::string_view pattern);

}  // namespace kps

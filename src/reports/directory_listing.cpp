/*
 * Lists the regular, visible files of one directory whose names fit a DOS-style mask. The mask is
 * split into directory and pattern, the disk reads the directory, and each name is compared in two
 * parts, base and extension, without regard to letter case.
 */
#include "reports/directory_listing.h"

#include <cctype>

#include "platform/error.h"
#include "platform/letter_case.h"

namespace kps {
namespace {

// One part (name or extension) of a file name against the same part of a pattern.
bool matchesPart(std::string_view part, std::string_view pattern) {
  size_t i = 0;
  for (char wanted : pattern) {
    // The rest of the pattern part is not looked at after a star, so "A*B" accepts "AXC".
    if (wanted == '*') return true;
    if (i == part.size()) {
      if (wanted == '?') continue;  // "?" also stands for nothing at the end
      return false;
    }
    if (wanted != '?' && upperLetter(wanted) != upperLetter(part[i])) return false;
    ++i;
  }
  // Characters left over in the name mean no match: "AB" does not fit "A".
  return i == part.size();
}

bool isHidden(const std::string& name) {
  return !name.empty() && name.front() == '.';
}

}  // namespace

SplitMask splitMask(std::string_view mask) {
  // The separator stays with the directory: "C:\DATA\*.TXT" gives "C:\DATA\" and "*.TXT".
  size_t separator = mask.find_last_of("\\/:");
  if (separator == std::string_view::npos) return {std::string(), std::string(mask)};
  return {std::string(mask.substr(0, separator + 1)), std::string(mask.substr(separator + 1))};
}

bool matchesWildcard(std::string_view name, std::string_view pattern) {
  size_t patternDot = pattern.find('.');
  std::string_view patternBase = pattern.substr(0, patternDot);
  std::string_view patternExtension =
      patternDot == std::string_view::npos ? std::string_view() : pattern.substr(patternDot + 1);
  // The name is cut at its last dot but the pattern at its first, so "A.B.TXT" has the base "A.B"
  // and fits "*.TXT". A pattern without a dot has an empty extension, so "*" does not fit "A.TXT".
  size_t nameDot = name.rfind('.');
  std::string_view nameBase = name.substr(0, nameDot);
  std::string_view nameExtension =
      nameDot == std::string_view::npos ? std::string_view() : name.substr(nameDot + 1);
  return matchesPart(nameBase, patternBase) && matchesPart(nameExtension, patternExtension);
}

std::vector<std::string> listDirectory(Disk& disk, std::string_view mask) {
  SplitMask split = splitMask(mask);
  std::vector<std::string> names;
  if (split.pattern.empty()) return names;
  std::vector<DirectoryEntry> entries;
  try {
    entries = disk.listDirectory(split.directory);
  } catch (const Error& error) {
    // A missing directory counts as an empty one; other disk errors go on to the caller.
    if (error.number() == err::kPathNotFound) return names;
    throw;
  }
  for (const DirectoryEntry& entry : entries) {
    if (!entry.regular || isHidden(entry.name)) continue;
    if (matchesWildcard(entry.name, split.pattern)) names.push_back(entry.name);
  }
  return names;
}

}  // namespace kps

#pragma once
// The disk of the host: DOS names mapped onto host directories.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/disk.h"

struct stat;

namespace kps {

// The real disk. Names without a drive are relative to the current directory (a leading
// "\" means the current directory's root, which is the current directory itself); a
// drive letter maps to a configured host directory. ".." never climbs above a root. A file
// without any write permission is read-only, for every user: opening it for writing is
// 75 (path/file access error), as for a read-only file on the old disk.
class DirectoryNames;

class HostDisk : public Disk {
 public:
  HostDisk(std::string currentDirectory, std::map<char, std::string> drives);
  ~HostDisk() override;
  std::unique_ptr<DiskFile> open(const std::string& dosName, OpenMode mode) override;
  bool exists(const std::string& dosName) override;
  bool isDirectory(const std::string& dosName) override;
  uint64_t fileLength(const std::string& dosName) override;
  void remove(const std::string& dosName) override;
  void rename(const std::string& from, const std::string& to) override;
  void replace(const std::string& from, const std::string& to) override;
  void replaceNotDurable(const std::string& from, const std::string& to) override;
  void makeDirectory(const std::string& dosName) override;
  std::vector<DirectoryEntry> listDirectory(const std::string& dosDirectory) override;
  std::vector<DirectoryEntry> listNames(const std::string& dosDirectory) override;
  bool isExecutable(const std::string& dosName) override;
  bool sameFile(const std::string& dosName, const std::string& otherDosName) override;
  // Names are refused with 52 (bad file name) when a component holds a control byte, a
  // byte from 127 up or a character no DOS name may hold (" * + , ; < = > ? [ ] | and a
  // ":" after the drive): such names come from damaged data files, never from the suite.
  std::string hostPath(const std::string& dosName) override;
  bool hasDrive(char letter) const;

 private:
  // The root directory of a DOS name and its components ("." and ".." resolved).
  struct HostPathParts {
    std::string root;
    std::vector<std::string> components;
  };
  HostPathParts splitDosName(const std::string& dosName) const;
  // The host path with each component in the letter case of an existing entry.
  std::string matchedPath(const HostPathParts& parts);
  // The host path of a temporary name: its directory matched in any letter case, the name
  // itself as written.
  std::string temporaryPath(const std::string& dosName);
  // The host path of a DOS name with every component as written (no letter case matching).
  std::string pathAsWritten(const std::string& dosName) const;
  // Looks at a file (stat, or lstat when `followLinks` is false) by its name as written
  // first, and only when that finds nothing by the letter case matched host path.
  bool lookAt(const std::string& dosName, struct ::stat& st, bool followLinks,
              std::string* path = nullptr);
  std::vector<DirectoryEntry> listEntries(const std::string& dosDirectory, bool withSizes);

  std::string currentDirectory_;
  std::map<char, std::string> drives_;
  std::unique_ptr<DirectoryNames> directoryNames_;  // for the letter case matching
};

}  // namespace kps

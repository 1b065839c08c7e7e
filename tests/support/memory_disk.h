#pragma once
// A disk held in memory, for tests that need no host directory: DOS names in any letter
// case ("DATA\\X.RPT" and "data/x.rpt" are one file), directories that must exist before
// files go in them, and the errors the host disk gives for a missing file (53) or
// directory (76). A drive ("C:") is one more directory at the top. Nothing is executable.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/disk.h"

namespace kps::test {

class MemoryDisk : public Disk {
 public:
  std::unique_ptr<DiskFile> open(const std::string& dosName, OpenMode mode) override;
  bool exists(const std::string& dosName) override;
  bool isDirectory(const std::string& dosName) override;
  uint64_t fileLength(const std::string& dosName) override;
  void remove(const std::string& dosName) override;
  void rename(const std::string& from, const std::string& to) override;
  void replace(const std::string& from, const std::string& to) override;
  void makeDirectory(const std::string& dosName) override;
  std::vector<DirectoryEntry> listDirectory(const std::string& dosDirectory) override;
  bool isExecutable(const std::string&) override { return false; }
  bool sameFile(const std::string& dosName, const std::string& otherDosName) override;
  // The name as the disk keys it ("DATA\\X.RPT"): there is no host path.
  std::string hostPath(const std::string& dosName) override { return keyOf(dosName); }

  // The bytes of a file (53 when there is none).
  std::string contents(const std::string& dosName);
  // Puts a file there with these bytes (its directory must be there).
  void put(const std::string& dosName, const std::string& bytes);

 private:
  struct Stored {
    std::string name;  // the last component as it was first written
    std::shared_ptr<std::string> bytes;
  };
  // Upper case, "\\" between the components, "." and ".." resolved, no leading "\\".
  static std::string keyOf(const std::string& dosName);
  static std::string directoryOf(const std::string& key);
  void checkDirectory(const std::string& key, const std::string& dosName);
  Stored& stored(const std::string& dosName);

  std::map<std::string, Stored> files_;
  std::set<std::string> directories_;
};

}  // namespace kps::test

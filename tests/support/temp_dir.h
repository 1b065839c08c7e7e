#pragma once
// A fresh host directory for one test, removed afterwards.

#include <string>

namespace kps::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& relative) const { return path_ + "/" + relative; }

 private:
  std::string path_;
};

// Whole host files, for fixtures and checks.
std::string readHostFile(const std::string& path);
void writeHostFile(const std::string& path, const std::string& contents);
bool hostFileExists(const std::string& path);

}  // namespace kps::test

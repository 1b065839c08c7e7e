/*
 * Makes and removes a test's own directory and moves whole files in binary, so that line ends stay
 * as the programs wrote them.
 */
#include "support/temp_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kps::test {

TempDir::TempDir() {
  // mkdtemp replaces the six X in place, so the string holds the real path only after the call.
  std::string pattern = std::filesystem::temp_directory_path().string() + "/kps-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error code remove_all reports a failed removal instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// A file that cannot be opened gives "", like an empty one; hostFileExists tells them apart.
std::string readHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeHostFile(const std::string& path, const std::string& contents) {
  // Makes missing parent folders first, since opening a stream creates none.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << contents;
}

bool hostFileExists(const std::string& path) {
  return std::filesystem::exists(path);
}

}  // namespace kps::test

#pragma once
// A store for the tests of programs that copy its data files: a headless suite whose
// DataPath is DATA\ (the directory made), a test main menu that ends the run where a
// program hands back, and helpers for the data files and for bytes that show a shifted or
// short copy. Tests that need the diskette drives derive from DisketteDrives first, so
// the drives exist before the suite maps them.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/headless_suite.h"
#include "support/temp_dir.h"

namespace kps::test {

// Bytes that differ from position to position, so that a shifted or short copy shows.
std::string patterned(size_t length, unsigned seed);

// Drives A: and B:, each an empty directory.
struct DisketteDrives {
  TempDir driveA;
  TempDir driveB;
  std::map<char, std::string> drives() const {
    return {{'A', driveA.path()}, {'B', driveB.path()}};
  }
};

class StoreFixture : public ::testing::Test {
 protected:
  explicit StoreFixture(std::map<char, std::string> drives = {}) : suite(std::move(drives)) {}
  void SetUp() override;

  void writeData(const std::string& name, const std::string& bytes);
  std::string readData(const std::string& name) const;
  bool dataExists(const std::string& name) const;
  // The run ended normally, in the test main menu.
  static bool endedInMainMenu(const SuiteRun& run);

  HeadlessSuite suite;
};

}  // namespace kps::test

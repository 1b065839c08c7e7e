// The in-memory disk answers as the host disk does, so a test that runs on it shows what
// the product does on the host.

#include "support/memory_disk.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/host_disk.h"
#include "support/temp_dir.h"

namespace kps {
namespace {

// What a step left: its result or the number of the error it raised.
std::string outcome(const std::function<std::string()>& step) {
  // Turns a raised Error into text, so that failures can be compared like results. Only the number
  // is kept; the wording may differ between disks.
  try {
    return step();
  } catch (const Error& error) {
    return "error " + std::to_string(error.number());
  }
}

std::string readWhole(Disk& disk, const std::string& name) {
  auto file = disk.open(name, OpenMode::kReadOnly);
  std::string bytes(file->size(), '\0');
  // Cut to the count actually read, so a short read shows up as a difference and not as trailing
  // zero bytes.
  bytes.resize(file->readAt(0, bytes.data(), bytes.size()));
  return bytes;
}

// Writes at the current end and returns the new size, which shows what the mode kept: "two" after
// "one" gives 6 if both names reach one file, and 3 if they do not.
std::string write(Disk& disk, const std::string& name, OpenMode mode, const std::string& bytes) {
  auto file = disk.open(name, mode);
  file->writeAt(file->size(), bytes.data(), bytes.size());
  return std::to_string(file->size());
}

std::vector<std::string> steps(Disk& disk) {
  using M = OpenMode;
  // The order matters, as later steps use the files and directories earlier ones left. The comma
  // expressions give calls without a result a string to return.
  const std::vector<std::function<std::string()>> all = {
      [&] { return write(disk, "A.TXT", M::kReadWrite, "one"); },
      [&] { return write(disk, "a.txt", M::kReadWrite, "two"); },  // the same file
      [&] { return readWhole(disk, "A.txt"); },
      [&] { return write(disk, "A.TXT", M::kTruncate, "x"); },
      [&] { return readWhole(disk, "MISSING"); },
      [&] { return write(disk, "NODIR\\B", M::kReadWrite, "b"); },
      [&] { return (disk.makeDirectory("DATA"), std::string("made")); },
      [&] { return write(disk, "data\\B.RPT", M::kReadWrite, "report"); },
      [&] { return std::to_string(disk.fileLength("DATA/b.rpt")); },
      [&] { return std::to_string(disk.fileLength("DATA\\NONE")); },
      [&] {
        // Two digits in one string, so "11" means that both hold.
        return std::to_string(disk.isDirectory("Data")) +
               std::to_string(disk.exists("DATA\\B.RPT"));
      },
      [&] { return (disk.rename("DATA\\B.RPT", "DATA\\C.RPT"), readWhole(disk, "DATA\\C.RPT")); },
      [&] { return std::to_string(disk.exists("DATA\\B.RPT")); },
      [&] { return (disk.replace("A.TXT", "DATA\\C.RPT"), readWhole(disk, "data\\c.rpt")); },
      [&] { return (disk.rename("GONE", "ELSEWHERE"), std::string("renamed")); },
      [&] { return (disk.remove("GONE"), std::string("removed")); },
      [&] { return (disk.remove("DATA\\C.RPT"), std::to_string(disk.exists("DATA\\C.RPT"))); },
      [&] { return std::to_string(disk.listDirectory("DATA").size()); },
      [&] { return std::to_string(disk.sameFile("data", "DATA")); },
  };
  std::vector<std::string> outcomes;
  for (const auto& step : all) outcomes.push_back(outcome(step));
  return outcomes;
}

// No expected values are written down: the host disk's answers are the standard, errors included.
// Both disks must start out empty, or the sizes from the first step on would differ.
TEST(MemoryDisk, AnswersAsTheHostDiskDoes) {
  test::TempDir dir;
  HostDisk host(dir.path(), {});
  test::MemoryDisk memory;
  const std::vector<std::string> onHost = steps(host);
  const std::vector<std::string> inMemory = steps(memory);
  ASSERT_EQ(onHost.size(), inMemory.size());
  // Steps count from 0 in the list above, so step 4 is the read of MISSING.
  for (size_t i = 0; i < onHost.size(); ++i) EXPECT_EQ(inMemory[i], onHost[i]) << "step " << i;
}

}  // namespace
}  // namespace kps

/*
 * Prepares a store directory with an empty DATA folder and a main menu that ends the run, and
 * reads and writes its files directly on the host, so that fixture access never shows in the disk
 * log.
 */
#include "support/store_fixture.h"

#include <sys/stat.h>

#include "frame/runtime.h"
#include "support/fakes.h"

namespace kps::test {

std::string patterned(size_t length, unsigned seed) {
  std::string bytes(length, '\0');
  // Without i / 251 the bytes would repeat every 256 positions, and a copy shifted by 256 would
  // look right.
  for (size_t i = 0; i < length; ++i)
    bytes[i] = static_cast<char>((i * 31 + seed * 7 + i / 251) & 0xff);
  return bytes;
}

void StoreFixture::SetUp() {
  suite.programs.push_back({"KP0000", "test main menu", ProgramKind::kSuite, &endsTheSuite});
  // mkdir also fails if DATA already exists; the assertion then stops the test before it starts.
  ASSERT_EQ(::mkdir(suite.path("DATA").c_str(), 0777), 0);
  suite.context.DataPath = "DATA\\";
}

void StoreFixture::writeData(const std::string& name, const std::string& bytes) {
  writeHostFile(suite.path("DATA/" + name), bytes);
}

std::string StoreFixture::readData(const std::string& name) const {
  return readHostFile(suite.path("DATA/" + name));
}

bool StoreFixture::dataExists(const std::string& name) const {
  return hostFileExists(suite.path("DATA/" + name));
}

// Status 0 alone is not enough: the last program started must be the menu.
bool StoreFixture::endedInMainMenu(const SuiteRun& run) {
  return run.status == 0 && !run.started.empty() && sameProgramName(run.started.back(), "KP0000");
}

}  // namespace kps::test

// A report file put in place on the host's disk: over the report of the same name from an
// earlier run, where there was none, and after a run that was killed between putting its
// report in place and removing the old one.

#include "reports/report_output.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/runtime.h"
#include "frame/text_file.h"
#include "support/headless_suite.h"

namespace kps {
namespace {

class AnyProgram : public ProgramResolver {
 public:
  bool canStart(std::string_view, bool) override { return true; }
};

class ReportOutputTest : public ::testing::Test {
 protected:
  void SetUp() override { ::mkdir(suite.path("DATA").c_str(), 0777); }

  void writeReport(const std::string& name, const std::vector<std::string>& lines) {
    ReportOutput output(runtime, name);
    for (const std::string& line : lines) output.writeLine(line);
    output.close();
  }

  // The names in DATA that are temporary files.
  std::vector<std::string> temporaries() {
    std::vector<std::string> names;
    for (const DirectoryEntry& entry : suite.hostDisk.listNames("DATA"))
      if (entry.name.ends_with(".$$$")) names.push_back(entry.name);
    return names;
  }

  test::HeadlessSuite suite;
  AnyProgram resolver;
  // Straight on the host's disk, as the suite runs: the disk that logs and fails on
  // purpose would take the plain rename.
  Platform host{suite.hostDisk, suite.clock,   suite.printer,   suite.speaker,    suite.keyboard,
                suite.screen,   suite.display, suite.processes, suite.dir.path(), false};
  Runtime runtime{host, suite.context, resolver};
};

TEST_F(ReportOutputTest, PutsTheReportInPlaceWithNothingLeftBeside) {
  writeReport("DATA\\ITEMS.R01", {"first"});
  EXPECT_EQ(test::readHostFile(suite.path("DATA/ITEMS.R01")), "first\r\n");
  EXPECT_TRUE(temporaries().empty());
  writeReport("data\\items.r01", {"second", "run"});
  EXPECT_EQ(test::readHostFile(suite.path("DATA/ITEMS.R01")), "second\r\nrun\r\n");
  EXPECT_TRUE(temporaries().empty());
}

// Killed right after its report took the final name, a run leaves the old report under
// its temporary name; the next report of that name clears it away.
TEST_F(ReportOutputTest, TheOldReportAKilledRunLeftUnderItsTemporaryNameIsRemoved) {
  test::writeHostFile(suite.path("DATA/ITEMS.R01"), "report of the killed run\r\n");
  // 999999999 is beyond any process id.
  test::writeHostFile(suite.path("DATA/ITEMS.R01.999999999.$$$"), "the report before\r\n");
  writeReport("DATA\\ITEMS.R01", {"next"});
  EXPECT_EQ(test::readHostFile(suite.path("DATA/ITEMS.R01")), "next\r\n");
  EXPECT_TRUE(temporaries().empty());
}

}  // namespace
}  // namespace kps

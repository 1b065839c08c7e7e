// The bundled report templates (reports/*.RPT) in the demo store: each one compiled by the
// demo writer and run through the report writer chain (front end, sort step, print
// engine) to its report file, compared with the expected report in
// tests/reports/data/bundled/ (KPS_UPDATE_EXPECTED=1 rewrites them from the run).

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "demo/demo_store.h"
#include "frame/program.h"
#include "frame/text_file.h"
#include "reports/template_compiler.h"
#include "support/headless_suite.h"

namespace kps {
namespace {

class BundledReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeDemoStore(suite.hostDisk, DemoStoreSettings{});
    suite.context.DataPath = "DATA\\";
    suite.clock.set("12-22-2026", "06:15:00");
    // The store's recipe costs worked out first, as the costs and valuation reports read them.
    const test::SuiteRun costs = suite.run("KP0COST");
    ASSERT_TRUE(sameProgramName(costs.started.back(), "KP0000")) << costs.screen;
  }

  // Runs the report from a menu entry, to disk.
  test::SuiteRun runReport(const std::string& name) {
    suite.context.ReportRequest = "MEN     " + name;
    suite.keys("{Down}{Enter}");  // "Report to disk"
    return suite.run("KP0850");
  }

  test::HeadlessSuite suite;
};

TEST_F(BundledReportTest, EachTemplateCompilesAndPrintsItsExpectedReport) {
  ASSERT_GE(bundledReports().size(), 5u);
  for (const BundledReport& report : bundledReports()) {
    const std::string name(report.name);
    const test::SuiteRun run = runReport(name);
    EXPECT_TRUE(sameProgramName(run.started.back(), "KP0000")) << name << "\n" << run.screen;
    EXPECT_EQ(test::readHostFile(suite.path("KPDELOG")), "") << name;
    const std::string produced = test::readHostFile(suite.path("DATA/" + name + ".R01"));
    const std::string expected =
        std::string(KPS_SOURCE_DIR) + "/tests/reports/data/bundled/" + name + ".R01";
    if (std::getenv("KPS_UPDATE_EXPECTED") != nullptr) test::writeHostFile(expected, produced);
    EXPECT_EQ(produced, test::readHostFile(expected)) << name;
  }
}

// The demo's .PRE files are what the compiler makes of the .RPT beside them.
TEST_F(BundledReportTest, TheDemoStoresPreprocessedTemplatesAreCompiled) {
  for (const BundledReport& report : bundledReports()) {
    const std::string base = "DATA\\" + std::string(report.name);
    EXPECT_EQ(readTextLines(suite.hostDisk, base + ".PRE"),
              compileReportTemplate(readTextLines(suite.hostDisk, base + ".RPT"),
                                    std::string(report.name) + ".RPT"))
        << report.name;
  }
}

}  // namespace
}  // namespace kps

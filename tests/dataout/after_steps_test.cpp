// The night's after-steps and the kps words handed to kps-data and kps-office: which
// steps kps.conf enables, how each child's outcome reaches the run log (time limit, a
// command that cannot start, a failure's reason), and the settings that enable them.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "dataout/dataout_support.h"
#include "frame/after_step_settings.h"
#include "kps_command.h"
#include "night_after_steps.h"
#include "platform/clock.h"
#include "platform/disk.h"
#include "platform/host_disk.h"

namespace kps {
namespace {

using test::contains;
using test::kKps;
using test::runIn;

// The text names the settings in another order than the steps come out, and in mixed case, so the
// sequence pdf, journal, mail, push belongs to enabledAfterSteps and not to kps.conf. The office
// value holds '=' signs of its own, so a line has to be split at its first one.
TEST(AfterSteps, KpsConfEnablesThemInTheirOrder) {
  AfterStepSettings settings;
  ASSERT_FALSE(
      parseAfterStepSettings("office = host=127.0.0.1 dbname=office\n"
                             "JOURNAL FOLDER = journals\n"
                             "smtp server = smtp://127.0.0.1:2525\n"
                             "report pdf = Yes\n",
                             settings));
  // The 5 is the night's status. It reaches the push step alone, as the word after --night-status;
  // the three kps-data steps get a plain --night.
  const std::vector<AfterStep> steps = enabledAfterSteps(settings, "/opt/kps/bin", 5);
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[0].command,
            (std::vector<std::string>{"/opt/kps/bin/kps-data", "pdf", "--night"}));
  EXPECT_EQ(steps[1].command,
            (std::vector<std::string>{"/opt/kps/bin/kps-data", "journal", "--night"}));
  EXPECT_EQ(steps[2].command,
            (std::vector<std::string>{"/opt/kps/bin/kps-data", "mail", "--night"}));
  EXPECT_EQ(steps[3].command,
            (std::vector<std::string>{"/opt/kps/bin/kps-office", "push", "--night-status", "5"}));
  // Settings nobody filled in enable nothing, so a store without these lines in kps.conf has no
  // after-steps.
  EXPECT_TRUE(enabledAfterSteps(AfterStepSettings{}, "/opt/kps/bin", 0).empty());
}

TEST(AfterSteps, SettingsThatCannotApplyAreRefusedWithTheirLine) {
  const struct {
    const char* text;
    const char* message;
    bool dataOutTakesIt;  // a name only kps refuses: the data-out commands leave it
  } cases[] = {
      {"report pdf = maybe\n", "kps.conf line 1: 'report pdf' is yes or no", false},
      {"# store 001\njournal folder =\n", "kps.conf line 2: 'journal folder' needs a value", false},
      {"journal folder = j # the accountant's\nmail to = a@b\n",
       "kps.conf line 2: unknown setting 'mail to'", true},
      {"journal folder\n", "kps.conf line 1: expected 'name = value'", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CommandOptions options;
    const auto refused = applySettingsFile(c.text, options);
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, c.message);
    AfterStepSettings settings;
    // A value set beforehand shows whether parsing touched the settings: it survives a refusal,
    // while the accepted third case replaces it with "j", without the blank and the # remark
    // behind it.
    settings.journalFolder = "kept";
    const auto dataOut = parseAfterStepSettings(c.text, settings);
    // The parser returns a message when it refuses and nothing when it accepts, hence the
    // negation.
    EXPECT_EQ(!dataOut, c.dataOutTakesIt);
    EXPECT_EQ(settings.journalFolder, c.dataOutTakesIt ? "j" : "kept");
  }
}

// The fixed clock makes every stamp in the log predictable; only the duration after "done in"
// varies, so that line is compared up to there.
TEST(AfterSteps, EachOutcomeIsOneRunLogLineAndAFailureAJobLine) {
  test::TempDir store;
  HostDisk disk(store.path(), {});
  FixedClock clock("12-22-2026", "02:31:00");
  const std::vector<AfterStep> steps = {
      {"fine", {"/bin/true"}},
      {"slow", {"/bin/sh", "-c", "echo still going >&2; exec sleep 30"}},
      {"missing", {store.file("kps-nothing"), "pdf", "--night"}},
      {"fails", {"/bin/sh", "-c", "echo first >&2; echo 'no server at 127.0.0.1' >&2; exit 3"}},
  };
  const auto started = std::chrono::steady_clock::now();
  // The result counts the steps that did not succeed: slow, missing and fails make 3. Each step
  // still gets its turn after an earlier one went wrong.
  EXPECT_EQ(runAfterSteps(steps, store.path(), disk, clock, 0.5), 3);
  // Real time is measured here because the FixedClock stands still. Ten seconds leaves room for a
  // slow machine yet lies well below the 30 of the sleep.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  const std::string log = test::readHostFile(store.file("KPSRUN.LOG"));
  for (const std::string& line : std::vector<std::string>{
           "12-22-2026 02:31:00 FINE      fine done in ",
           "12-22-2026 02:31:00 SLOW      slow stopped at its time limit of 0.5 s: still going\r\n",
           "12-22-2026 02:31:00 SLOW      *** job ended with error (time limit)\r\n",
           "12-22-2026 02:31:00 MISSING   missing could not start " + store.file("kps-nothing") +
               ": No such file or directory\r\n",
           "12-22-2026 02:31:00 FAILS     fails failed (exit 3): no server at 127.0.0.1\r\n",
           "12-22-2026 02:31:00 FAILS     *** job ended with error (exit 3)\r\n",
       })
    EXPECT_TRUE(contains(log, line)) << line << "\n" << log;
  EXPECT_FALSE(contains(log, "FINE      *** job"));
}

TEST(AfterSteps, TheNightsExitStatusStaysWhatItWasWhenAStepFails) {
  test::TempDir store;
  // No head office listens there: the push fails, the night does not.
  test::writeDemoStoreAfterNight(store.path(), "office = host=127.0.0.1 port=1 dbname=office\n");
  const std::string log = test::readHostFile(store.file("KPSRUN.LOG"));
  EXPECT_TRUE(contains(log, "KP0DQUE   *** job ended normally")) << log;
  EXPECT_TRUE(contains(log, " PUSH      push failed (exit 1): not sent: cannot connect")) << log;
  EXPECT_TRUE(contains(log, " PUSH      *** job ended with error (exit 1)")) << log;
  // A second night over the same store fails its push again, and its exit status must still be 0.
  const test::Ran again =
      runIn(store.path(), kKps + " --headless --now '12-22-2026 03:00:00' /DECODE");
  EXPECT_EQ(again.status, 0) << again.err;
  auto pushes = [&] {
    const std::string text = test::readHostFile(store.file("KPSRUN.LOG"));
    size_t count = 0;
    // Stepping one past each match keeps find from returning the same one forever. The job line of
    // a failure reads "ended with error", so each failed push counts once.
    for (size_t at = 0; (at = text.find(" push failed ", at)) != std::string::npos; ++at) ++count;
    return count;
  };
  EXPECT_EQ(pushes(), 2u);
  // A run that is no night runs no after-step.
  runIn(store.path(), kKps + " --headless --keys '{F1}{F1}{F1}' /P,,,,KP0000");
  EXPECT_EQ(pushes(), 2u);
}

// The prefix of each message proves which executable answered, and status 2 marks words it could
// not accept.
TEST(Forwarding, KpsHandsItsDataOutWordsToTheSiblingExecutables) {
  test::TempDir dir;
  const test::Ran data = runIn(dir.path(), kKps + " journal --bogus 'two words'");
  EXPECT_EQ(data.status, 2);
  EXPECT_TRUE(contains(data.err, "kps-data journal: unknown word --bogus")) << data.err;
  const test::Ran office = runIn(dir.path(), kKps + " push --bogus");
  EXPECT_EQ(office.status, 2);
  EXPECT_TRUE(contains(office.err, "kps-office push: unknown option '--bogus'")) << office.err;
  // The words reach it as they are, without a shell between.
  const test::Ran quoted = runIn(dir.path(), kKps + " export 'KPD$(id).001'");
  EXPECT_EQ(quoted.status, 1);
  EXPECT_TRUE(contains(quoted.err, "KPD$(id).001: not a data file the suite knows")) << quoted.err;
}

}  // namespace
}  // namespace kps

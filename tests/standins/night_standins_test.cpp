#include <gtest/gtest.h>

#include "decode/night_fixture.h"

namespace kps::test {
namespace {

// The stand-ins of the night's outside programs, each with the programs around it
// played by test programs.
class NightStandInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handedLog().clear();
    // POSDEC01 and KP0FIN4 hand back to ReturnProgram after logging, so a chain runs on to CALLER.
    // CALLER and KP0000 end the suite, which keeps a run from going on.
    for (const ProgramEntry& entry :
         {recorder<"POSDEC01">(), recorder<"KP0FIN4">(), recorder<"CALLER", Then::kEndSuite>(),
          recorder<"KP0000", Then::kEndSuite>()})
      suite.programs.push_back(entry);
    suite.context.Revision = "5.1:001";
    suite.context.ReturnProgram = "CALLER";
  }
  HeadlessSuite suite;
};

TEST_F(NightStandInTest, CloseOfDayStartsTheDecodeProgramNamedInTheHelpKey) {
  suite.context.HelpKey = "POSDEC01";
  suite.context.HelpKey += "  ";  // the queue hands the name padded to its field
  suite.context.Phase = 101;
  // Taken after the fields are set and before the run, which works on suite.context itself.
  const SharedContext given = suite.context;
  auto run = suite.run("kp0close");

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(handedNames(), (std::vector<std::string>{"POSDEC01", "CALLER"}));
  EXPECT_EQ(handedTo("POSDEC01").at(0), given);  // the context passes as it came
}

// The manual hourly decode does not take the star off the code list as a register's
// decode program does: the close-of-day takes it off for it (a space, passed over), so
// that the queue does not report "KP0SFC*" as an invalid code every night.
TEST_F(NightStandInTest, CloseOfDayTakesTheStarOffTheCodesForTheManualHourlyDecode) {
  for (const ProgramEntry& entry : {recorder<"KP0DMAN1">()}) suite.programs.push_back(entry);
  struct Case {
    const char* program;
    const char* codes;
    const char* handed;
  } cases[] = {
      {"KP0DMAN1", "*1@", " 1@"},
      {"kp0dman1  ", "*1 A@", " 1 A@"},
      {"KP0DMAN1", "1@", "1@"},    // the manual decode mode's list has no star
      {"POSDEC01", "*1@", "*1@"},  // a register's decode program sees to its own mark
  };
  for (const Case& c : cases) {
    handedLog().clear();
    suite.context.HelpKey = c.program;
    suite.context.DeviceIndex = 2;
    suite.context.DeviceTable[2][3] = c.codes;
    suite.run("KP0CLOSE");
    ASSERT_FALSE(handedLog().empty()) << c.program;
    EXPECT_EQ(handedLog().front().context.DeviceTable[2][3], c.handed) << c.program;
  }
}

TEST_F(NightStandInTest, CloseOfDayWithADecodeProgramThatIsNotThereTakesTheErrorTrapsPath) {
  suite.context.HelpKey = "NODECODE";
  suite.keys("{Enter}");
  auto run = suite.run("KP0CLOSE");

  EXPECT_EQ(handedNames(), (std::vector<std::string>{"KP0000"}));
  // The first 25 characters reach just to the end of the error number; the rest of the log line is
  // left unchecked.
  EXPECT_EQ(readHostFile(suite.path("KPDELOG")).substr(0, 25), "PROG KP0CLOSE  ERROR   53");
}

TEST_F(NightStandInTest, CloseOfDayNamedAsItsOwnDecodeProgramTakesTheErrorTrapsPath) {
  // A device set up with the close-of-day program as its decode program: starting it
  // again would go round for ever.
  for (const char* name : {"KP0CLOSE", "kp0close  "}) {
    // A new directory for each name, so KPDELOG starts out absent and its first line belongs to
    // this run. The second name differs in letter case and padding, and must still be recognised
    // as the program itself.
    HeadlessSuite fresh;
    fresh.programs = suite.programs;
    fresh.context = suite.context;
    fresh.context.HelpKey = name;
    fresh.keys("{Enter}");
    handedLog().clear();
    auto run = fresh.run("KP0CLOSE");

    // One KP0CLOSE in the list shows that it was not started a second time.
    EXPECT_EQ(run.started, (std::vector<std::string>{"KP0CLOSE", "KP0000"})) << name;
    EXPECT_EQ(readHostFile(fresh.path("KPDELOG")).substr(0, 25), "PROG KP0CLOSE  ERROR   53")
        << name;
  }
}

TEST_F(NightStandInTest, SpecialFunctionOnePostsTheDayThroughTheTransferJob) {
  suite.context.Phase = 99;  // a full posting
  const SharedContext given = suite.context;
  suite.run("KP0SFC1");

  // KP0FIN4 is reached first and CALLER after it, since the recorder follows the unchanged
  // ReturnProgram.
  ASSERT_EQ(handedNames(), (std::vector<std::string>{"KP0FIN4", "CALLER"}));
  EXPECT_EQ(handedTo("KP0FIN4").at(0), given);
}

TEST_F(NightStandInTest, TheReportQueueSaysNoReportsAreInstalledAndHandsBackItsPhase) {
  struct Case {
    float phase;
    std::string line;
  };
  // No list file exists in the fresh directory. Phases 2 and 5 each have their own wording; 7
  // stands for any other phase and gets the general one.
  for (const Case& c : {Case{2, "No daily reports are installed for store 001..."},
                        Case{5, "No system summary reports are installed..."},
                        Case{7, "No reports are installed..."}}) {
    HeadlessSuite fresh;
    fresh.programs = suite.programs;
    fresh.context = suite.context;
    fresh.context.Phase = c.phase;
    fresh.context.StoreNumber = "001";
    handedLog().clear();
    auto run = fresh.run("KP0RQUE");

    EXPECT_EQ(handedNames(), (std::vector<std::string>{"CALLER"}));
    EXPECT_EQ(handedTo("CALLER").at(0).Phase, c.phase);
    // The same sentence must stand on the top row of the screen and in the run log, where an
    // unattended night can still be read afterwards.
    EXPECT_EQ(run.row(1), c.line);
    EXPECT_NE(readHostFile(fresh.path("KPSRUN.LOG")).find("KP0RQUE   " + c.line),
              std::string::npos);
  }
}

TEST_F(NightStandInTest, PollingHandsBackAndThePrintQueueEndsAnAutomaticRun) {
  suite.context.ReturnProgram = "KP0PQUE";
  // With 'A' here the print queue ends the run itself; with a blank it goes on to the main menu.
  suite.context.ModeFlags[3] = 'A';
  auto automatic = suite.run("KP0PCPC");
  EXPECT_EQ(automatic.status, 0);
  EXPECT_EQ(automatic.started, (std::vector<std::string>{"KP0PCPC", "KP0PQUE"}));
  EXPECT_TRUE(handedLog().empty());

  // The same suite runs again, so the context carries on from the first run with only this flag
  // changed.
  suite.context.ModeFlags[3] = ' ';
  auto byHand = suite.run("KP0PQUE");
  EXPECT_EQ(handedNames(), (std::vector<std::string>{"KP0000"}));
}

TEST_F(NightStandInTest, StandInsStartedOutsideTheSuiteTouchNothing) {
  for (const char* program : {"KP0CLOSE", "KP0SFC1", "KP0RQUE", "KP0PCPC", "KP0PQUE"}) {
    HeadlessSuite fresh;
    fresh.programs = suite.programs;
    // Replaces the started context by an empty one, as when a program is run on its own.
    fresh.context = SharedContext{};
    handedLog().clear();
    auto run = fresh.run(program);
    EXPECT_EQ(run.status, 0) << program;
    EXPECT_TRUE(handedLog().empty()) << program;
    // Stricter than touchedNothing(): even opening an existing file would leave an entry in this
    // log.
    EXPECT_TRUE(fresh.disk.log().empty()) << program;
  }
}

}  // namespace
}  // namespace kps::test

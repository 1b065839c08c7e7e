#include "frame/error_trap.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "frame/run_log.h"
#include "frame/runtime.h"
#include "frame/suite.h"
#include "platform/keys.h"
#include "support/headless_suite.h"

namespace kps {
namespace {

// What the failing test program does; set by each test before the run.
struct Failure {
  std::string programName = "KP0DMAN1";
  int number = 6;
  unsigned location = 290;
  bool abend = false;
  std::string operationText;
};
Failure plan;

// A program function receives only the Runtime, so its orders come through plan. The name, wording
// and operation text have to be set before the throw, because the log line and the screen are made
// up from them.
void failsAsPlanned(Runtime& runtime) {
  runtime.beginProgram(plan.programName, "1.0:000",
                       plan.abend ? TrapWording::kAbend : TrapWording::kError);
  runtime.setOperationText(plan.operationText);
  throw Error(plan.number, "planned failure", plan.location);
}

// Prints one line through the printer-not-ready wait, then ends the suite.
void printsALine(Runtime& runtime) {
  runtime.beginProgram("KP0870", "1.0:000");
  // After a printer error this returns only once Enter has led to a print that works. F1 goes to
  // the main menu instead, and endSuite below is not reached.
  printerWrite(runtime, "LINE\r\n");
  runtime.endSuite(0);
}

// Prints a report as one job, then hands control to the main menu (the printer closes
// on the way out, as at the end of every program).
void printsAReport(Runtime& runtime) {
  runtime.beginProgram("KP0870", "4.0:011");
  printerWrite(runtime, "PAGE 1\r\n");
  printerWrite(runtime, "PAGE 2\r\n");
  runtime.handOver("KP0000");
}

// A printer that holds each job until it ends, as the print command does, and fails the
// first `failures` job ends.
class JobPrinter : public Printer {
 public:
  int failures = 0;
  int sends = 0;
  std::string printed;
  void write(std::string_view bytes) override { job_.append(bytes); }
  void endJob() override {
    if (job_.empty()) return;
    ++sends;
    if (failures > 0) {
      --failures;
      throw Error(err::kDeviceFault, "printer command lp ended with status 1: lp: no printer");
    }
    printed += std::exchange(job_, {});
  }
  std::string abandonJob() override { return std::exchange(job_, {}); }

 private:
  std::string job_;
};

class ErrorTrapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plan = Failure{};
    suite.programs.push_back({"FAILS", "test", ProgramKind::kSuite, &failsAsPlanned});
    suite.programs.push_back({"PRINTS", "test", ProgramKind::kSuite, &printsALine});
  }
  std::string errorLog() { return test::readHostFile(suite.path("KPDELOG")); }
  bool errorLogExists() { return test::hostFileExists(suite.path("KPDELOG")); }

  test::HeadlessSuite suite;
};

TEST_F(ErrorTrapTest, AnErrorAppendsOneLineShowsItAndGoesToTheMainMenuOnEnter) {
  suite.keys("x{Esc}{F1}");  // every key but Enter is ignored
  auto waiting = suite.run("FAILS");
  EXPECT_EQ(waiting.status, 3);
  EXPECT_EQ(waiting.row(1), "PROG. KP0DMAN1 ERROR # 6  LINE# 290  TIME 02:15:33 DATE 12-21-1988");
  EXPECT_EQ(waiting.row(2), "");
  EXPECT_EQ(waiting.row(3), "PRESS <ENTER> TO CONTINUE...");
  const std::string line =
      "PROG KP0DMAN1  ERROR    6  LINE    290  DATE  12-21-1988  TIME  02:15:33\r\n";
  // Enter has not been pressed yet, so the line is logged before the wait.
  EXPECT_EQ(errorLog(), line);

  suite.keys("{Enter}");
  auto run = suite.run("FAILS");
  EXPECT_EQ(run.started, (std::vector<std::string>{"FAILS", "KP0000"}));
  EXPECT_EQ(errorLog(), line + line);  // appended, never rewritten
}

TEST_F(ErrorTrapTest, TheLogLineFollowsTheTemplate) {
  struct Case {
    Failure failure;
    std::string logged;
  };
  // The name is cut or padded to 8 characters, the number is set right in 3 places and the
  // location in 5. A number too wide for its places is written in full behind a percent sign, so
  // 1234 becomes %1234 and pushes the rest of the line to the right.
  const Case cases[] = {
      {{"KP0FIN1", 6, 290, true, ""},
       "PROG KP0FIN1   ABEND    6  LINE    290  DATE  12-21-1988  TIME  02:15:33"},
      {{"KP0LONGNAME", 53, 0, false, ""},
       "PROG KP0LONGN  ERROR   53  LINE      0  DATE  12-21-1988  TIME  02:15:33"},
      {{"KP0ED", 61, 123456, false, ""},
       "PROG KP0ED     ERROR   61  LINE  %123456  DATE  12-21-1988  TIME  02:15:33"},
      {{"KP0ED", 1234, 7, false, ""},
       "PROG KP0ED     ERROR  %1234  LINE      7  DATE  12-21-1988  TIME  02:15:33"},
  };
  for (const Case& c : cases) {
    // The log is only appended to, so it is emptied here to let the comparison see the line of
    // this case alone.
    test::writeHostFile(suite.path("KPDELOG"), "");
    plan = c.failure;
    suite.keys("{Enter}");
    suite.run("FAILS");
    EXPECT_EQ(errorLog(), c.logged + "\r\n");
  }
}

TEST_F(ErrorTrapTest, TheAbendStyleShowsAbendOnTheScreen) {
  plan = {"KP0FIN1", 6, 290, true, ""};
  auto run = suite.run("FAILS");
  EXPECT_EQ(run.row(1), "PROG. KP0FIN1 ABEND # 6  LINE# 290  TIME 02:15:33 DATE 12-21-1988");
}

TEST_F(ErrorTrapTest, AnOperationTextWithACommaAddsRevisionAndOperationLines) {
  // The text is cut at the comma and both parts keep their blanks, hence the two blanks after each
  // equals sign. The two added lines also push the prompt from row 3 down to row 5.
  plan = {"KP0BRRPT", 57, 1200, false, " 3/  05-12-88, getting directory "};
  auto run = suite.run("FAILS");
  EXPECT_EQ(errorLog(),
            "PROG KP0BRRPT  ERROR   57  LINE   1200  DATE  12-21-1988  TIME  02:15:33\r\n"
            "       REV =  3/  05-12-88\r\n"
            " OPERATION =  getting directory \r\n");
  EXPECT_EQ(run.row(2), "       REV =  3/  05-12-88");
  EXPECT_EQ(run.row(3), " OPERATION =  getting directory");
  EXPECT_EQ(run.row(5), "PRESS <ENTER> TO CONTINUE...");

  // A comma in the first two positions does not count.
  for (const char* text : {"a,b", ",ab", "no comma"}) {
    test::writeHostFile(suite.path("KPDELOG"), "");
    plan.operationText = text;
    suite.run("FAILS");
    EXPECT_EQ(errorLog().find("REV"), std::string::npos) << text;
    // The template's 72 characters plus CR and LF, so neither added line is there.
    EXPECT_EQ(errorLog().size(), 74u) << text;
  }
}

TEST_F(ErrorTrapTest, APrinterThatIsNotReadyWaitsAndEnterRepeatsThePrint) {
  suite.printer.failures = 1;
  suite.keys("{Enter}");
  auto run = suite.run("PRINTS");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(suite.printer.printed(), "LINE\r\n");
  EXPECT_EQ(suite.printer.attempts, 2);
  EXPECT_FALSE(errorLogExists());
  // The wait is noted in the run log, and no other file is touched.
  for (const std::string& entry : suite.disk.log())
    EXPECT_NE(entry.find("KPSRUN.LOG"), std::string::npos) << entry;
  EXPECT_NE(test::readHostFile(suite.path("KPSRUN.LOG")).find("P R I N T E R   N O T   R E A D Y"),
            std::string::npos);
}

TEST_F(ErrorTrapTest, EachPrinterErrorNumberShowsThePrinterScreenAndBeepsUntilAKey) {
  for (int number : {24, 25, 27}) {
    suite.printer.failures = 1;
    suite.printer.errorNumber = number;
    auto run = suite.run("PRINTS");
    EXPECT_EQ(run.status, 3) << number;
    EXPECT_EQ(run.row(1), "* * * P R I N T E R   N O T   R E A D Y * * *");
    EXPECT_EQ(run.row(2), "");
    EXPECT_EQ(run.row(3), "PRESS <ENTER> WHEN READY OR [F1] TO EXIT THIS SECTION...");
    EXPECT_FALSE(errorLogExists()) << number;
    suite.printer.failures = 0;
  }
}

TEST_F(ErrorTrapTest, EnterWithThePrinterStillOffFailsAgainAndOtherKeysBeep) {
  suite.printer.failures = 2;
  // The first print fails; "x" beeps and the wait goes on. The first Enter makes attempt 2, which
  // fails too, and the second Enter makes attempt 3, which prints the line once.
  suite.keys("x{Enter}{Enter}");
  auto run = suite.run("PRINTS");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(suite.printer.attempts, 3);
  EXPECT_EQ(suite.printer.printed(), "LINE\r\n");
  size_t beeps = 0;
  for (const Tone& tone : suite.speaker.log()) beeps += tone.beep ? 1 : 0;
  EXPECT_EQ(beeps, 1u);  // for the "x"
  EXPECT_FALSE(errorLogExists());
}

TEST_F(ErrorTrapTest, TheExitKeyOnThePrinterScreenGoesToTheMainMenu) {
  suite.printer.failures = 1;
  suite.keys("{F1}");
  auto run = suite.run("PRINTS");
  EXPECT_EQ(run.started, (std::vector<std::string>{"PRINTS", "KP0000"}));
  EXPECT_EQ(suite.printer.printed(), "");
  EXPECT_FALSE(errorLogExists());
}

// The report's printer is not ready: F1 gives the job up for good, and the main menu's
// "Exit to operating system" then ends the suite at once (the job was once sent again at
// every program's end, and F1 there went back to the menu instead of leaving).
TEST_F(ErrorTrapTest, TheExitKeyGivesThePrintJobUpForGoodAndTheSuiteCanStillBeLeft) {
  JobPrinter printer;
  printer.failures = 100;
  Platform platform = suite.platform;
  Platform withJobs{platform.disk,    platform.clock,     printer,
                    platform.speaker, platform.keyboard,  platform.screen,
                    platform.display, platform.processes, platform.currentDirectory};
  suite.programs.push_back({"REPORT", "test", ProgramKind::kSuite, &printsAReport});
  for (ProgramEntry& entry : suite.programs)
    if (sameProgramName(entry.name, "KP0000")) entry.main = &test::endsTheSuite;
  suite.keys("{F1}{F1}{F1}");
  Suite run(withJobs, suite.programs);
  EXPECT_EQ(run.run("REPORT", suite.context), 0);
  EXPECT_EQ(printer.sends, 1);
  EXPECT_EQ(printer.printed, "");
  EXPECT_EQ(suite.keyboard.scriptedKeysLeft(), 2u);
  const std::string log = test::readHostFile(suite.path("KPSRUN.LOG"));
  EXPECT_NE(log.find("KP0870    printer command lp ended with status 1: lp: no printer"),
            std::string::npos)
      << log;
  EXPECT_EQ(lastJobOutcome(log), "KP0870 ended at printer not ready at 12-21-1988 02:15:33");
  EXPECT_FALSE(run.jobFailed());  // the operator saw it
}

// Nobody at the keyboard: the job goes into a file of the store that the run log names,
// and the program goes on as if it had been printed.
TEST_F(ErrorTrapTest, UnattendedThePrintJobIsKeptInAFileAndTheProgramGoesOn) {
  suite.programs.push_back({"REPORT", "test", ProgramKind::kSuite, &printsAReport});
  for (ProgramEntry& entry : suite.programs)
    if (sameProgramName(entry.name, "KP0000")) entry.main = &test::endsTheSuite;
  JobPrinter printer;
  printer.failures = 1;
  Platform platform = suite.platform;
  Platform withJobs{platform.disk,    platform.clock,     printer,
                    platform.speaker, platform.keyboard,  platform.screen,
                    platform.display, platform.processes, platform.currentDirectory};
  withJobs.unattended = true;
  test::writeHostFile(suite.path("PRINT001.PRN"), "an older job\r\n");
  Suite run(withJobs, suite.programs);
  EXPECT_EQ(run.run("REPORT", suite.context), 0);
  EXPECT_EQ(test::readHostFile(suite.path("PRINT002.PRN")), "PAGE 1\r\nPAGE 2\r\n");
  EXPECT_EQ(run.keptPrintFiles(), std::vector<std::string>{"PRINT002.PRN"});
  EXPECT_TRUE(run.jobFailed());
  const std::string log = test::readHostFile(suite.path("KPSRUN.LOG"));
  EXPECT_NE(log.find("printer command lp ended with status 1: lp: no printer"), std::string::npos);
  EXPECT_NE(log.find("the print job is kept in PRINT002.PRN and the work goes on"),
            std::string::npos);
  EXPECT_EQ(lastJobOutcome(log),
            "KP0870 ended with printer not ready at 12-21-1988 02:15:33; printing kept in "
            "PRINT002.PRN");

  // A printer sink that fails each write: the rest of the job follows the first part
  // into the file, and the printer is not tried again within the job.
  suite.printer.failures = 100;
  suite.platform.unattended = true;
  Suite again(suite.platform, suite.programs);
  EXPECT_EQ(again.run("REPORT", suite.context), 0);
  EXPECT_EQ(test::readHostFile(suite.path("PRINT003.PRN")), "PAGE 1\r\nPAGE 2\r\n");
  EXPECT_EQ(suite.printer.attempts, 1);
  EXPECT_FALSE(errorLogExists());
}

TEST_F(ErrorTrapTest, TheHelpTextNeedsARealHelpKey) {
  suite.printer.failures = 1;
  suite.keys("*&|^");  // the standard help key's code is four characters: no key matches
  auto standard = suite.run("PRINTS");
  EXPECT_FALSE(standard.shows("PLEASE CONSULT YOUR OPERATORS MANUAL"));

  suite.printer.failures = 1;
  suite.context.HelpKey = key::function(2);
  suite.keys("{F2}");
  auto help = suite.run("PRINTS");
  EXPECT_EQ(help.status, 3);
  EXPECT_EQ(help.row(4), "");
  EXPECT_EQ(help.row(5), "PLEASE CONSULT YOUR OPERATORS MANUAL");
  EXPECT_EQ(help.row(6), "FOR HELP...");
}

TEST_F(ErrorTrapTest, AnErrorLogThatCannotBeWrittenEndsTheRunWithStatusOne) {
  // A directory of that name keeps the log from being opened for writing. Without it the run would
  // log as usual, so the test stops if it cannot be made.
  ASSERT_EQ(::mkdir(suite.path("KPDELOG").c_str(), 0777), 0);
  auto run = suite.run("FAILS");
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.shows("KPDELOG cannot be written")) << run.screen;
  EXPECT_NE(run.failure.find("error log"), std::string::npos);
  EXPECT_TRUE(suite.disk.touchedNothing());
  EXPECT_EQ(run.started, (std::vector<std::string>{"FAILS"}));
}

TEST_F(ErrorTrapTest, AFullDiskUnderTheErrorLogTouchesNoOtherFile) {
  suite.disk.fillAfter("KPDELOG", 0);
  auto full = suite.run("FAILS");
  EXPECT_EQ(full.status, 1);
  EXPECT_TRUE(full.shows("KPDELOG cannot be written"));
  for (const std::string& entry : suite.disk.log())
    EXPECT_NE(entry.find("KPDELOG"), std::string::npos) << entry;

  // A second suite keeps this disk fault and its disk log apart from the full disk above. It does
  // not pass through SetUp, so the failing program is registered again.
  test::HeadlessSuite failing;
  failing.programs.push_back({"FAILS", "test", ProgramKind::kSuite, &failsAsPlanned});
  failing.disk.failWrite(1, 57);
  auto run = failing.run("FAILS");
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.shows("KPDELOG cannot be written"));
  for (const std::string& entry : failing.disk.log())
    EXPECT_NE(entry.find("KPDELOG"), std::string::npos) << entry;
  // What the screen says is true: the error is not in the log.
  EXPECT_EQ(test::readHostFile(failing.path("KPDELOG")), "");
}

}  // namespace
}  // namespace kps

/*
 * Runs chains of programs through a headless suite and checks which were started, what context
 * they left and what the error log holds. Small test programs are added to the suite's table, and
 * outside programs are shell scripts written into its directory. A test sets the context and the
 * scripted keys first, then calls run(), whose result carries the exit status, the names started,
 * the final context and the screen. The programs report back through WorkList, since they have no
 * other way to reach the test.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "frame/runtime.h"
#include "frame/text_file.h"
#include "platform/error.h"
#include "support/headless_suite.h"

namespace kps {
namespace {

// The interpreter line and the execute permission are both needed for the host to start the file
// as a program of its own.
void writeScript(const std::string& path, const std::string& body) {
  test::writeHostFile(path, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
}

// Test programs: each records itself in WorkList(1) and hands control on as told by
// WorkList(0).
void handsOverAsTold(Runtime& runtime) {
  // handOver does not return, it leaves by a HandOverSignal, so the mark in WorkList(1) has to be
  // made before it.
  runtime.beginProgram("TESTPROG", "1.0:000");
  runtime.context().WorkList[1] += "T";
  runtime.handOver(runtime.context().WorkList[0]);
}

void startsAfresh(Runtime& runtime) {
  runtime.beginProgram("AFRESH", "1.0:000");
  runtime.startAfresh("TESTEND");
}

// Unlike the other two it does not call beginProgram, so it reaches its mark in whatever context
// it is given, an emptied one included. The mark must come before endSuite.
void endsTheSuite(Runtime& runtime) {
  runtime.context().WorkList[2] = "ended";
  runtime.endSuite(0);
}

class SuiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    suite.programs.push_back({"TESTPROG", "test", ProgramKind::kSuite, &handsOverAsTold});
    suite.programs.push_back({"AFRESH", "test", ProgramKind::kSuite, &startsAfresh});
    suite.programs.push_back({"TESTEND", "test", ProgramKind::kSuite, &endsTheSuite});
  }
  test::HeadlessSuite suite;
};

TEST_F(SuiteTest, AProgramStartedOutsideTheSuiteEndsWithAClearedScreenTouchingNoFile) {
  // The default context, with nothing of a started suite in it, is what makes this a start from
  // outside.
  suite.context = SharedContext{};
  suite.screen.print("left over");
  auto run = suite.run("KP0FIN1");
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(run.shows("left over"));
  EXPECT_TRUE(suite.disk.log().empty());
  EXPECT_EQ(run.context.Revision, "5.1:00");
}

TEST_F(SuiteTest, RedirectCodeSendsEveryProgramToTheRedirectProgramFirst) {
  suite.context = SharedContext{};
  suite.context.RedirectCode = "99";
  auto run = suite.run("KP0FIN1");
  // KP0FIN1 is listed because it was started, but KP0VP takes over before it touches a file.
  EXPECT_EQ(run.started, (std::vector<std::string>{"KP0FIN1", "KP0VP"}));
  EXPECT_TRUE(suite.disk.log().empty());
}

TEST_F(SuiteTest, HandOverMatchesNamesWithoutRegardToCaseAndKeepsTheContext) {
  suite.context.WorkList[0] = "testend";
  auto run = suite.run("tEsTpRoG");
  EXPECT_EQ(run.status, 0);
  // The list keeps each name as it was asked for, not as the table spells it.
  EXPECT_EQ(run.started, (std::vector<std::string>{"tEsTpRoG", "testend"}));
  EXPECT_EQ(run.context.WorkList[1], "T");
  EXPECT_EQ(run.context.WorkList[2], "ended");
}

TEST_F(SuiteTest, AMissingProgramIsErrorFiftyThreeInTheRunningProgram) {
  suite.context.WorkList[0] = "NOSUCH";
  // Enter leaves the error screen; without it the run would stop there and not reach KP0000.
  suite.keys("{Enter}");
  auto run = suite.run("TESTPROG");
  std::string log = test::readHostFile(suite.path("KPDELOG"));
  // The name is padded to 10 characters and the error number is right-aligned in 5, so "TESTPROG"
  // is followed by two blanks and "53" by three before it.
  EXPECT_EQ(log.substr(0, 30), "PROG TESTPROG  ERROR   53  LIN");
  EXPECT_EQ(run.started.back(), "KP0000");
}

TEST_F(SuiteTest, NamesThatAreNotPlainNeverReachTheHost) {
  test::writeHostFile(suite.path("marker"), "");
  writeScript(suite.path("x"), "touch ran\n");
  ::mkdir(suite.path("a").c_str(), 0777);
  writeScript(suite.path("a/b"), "touch ran\n");
  // The scripts are there to be hit by a careless lookup: a/b and a\b both lead to the one in the
  // subdirectory, and ..\x or C:X would reach x if the prefix were merely dropped. Scripts run in
  // the suite's directory, so a hit would leave the file "ran" there.
  for (const char* name : {"..\\x", "a/b", "a\\b", "C:X", "KP0SFC*", "has space", ""}) {
    suite.context.WorkList[0] = name;
    suite.keys("{Enter}");
    auto run = suite.run("TESTPROG");
    EXPECT_FALSE(test::hostFileExists(suite.path("ran"))) << name;
    EXPECT_NE(test::readHostFile(suite.path("KPDELOG")).find("ERROR   53"), std::string::npos);
  }
}

TEST_F(SuiteTest, StartingAfreshEmptiesTheContext) {
  auto run = suite.run("AFRESH");
  EXPECT_EQ(run.started, (std::vector<std::string>{"AFRESH", "TESTEND"}));
  EXPECT_EQ(run.context.SuiteMode, 0);
  EXPECT_EQ(run.context.WorkList[2], "ended");
}

TEST_F(SuiteTest, AnOutsideProgramGetsTheContextAndNamesTheNextProgram) {
  ::mkdir(suite.path("progs").c_str(), 0777);
  // Each check has an exit status of its own (9 unreadable, 8 wrong permissions, 7 store number
  // missing), so a failing run tells which one it was. The script then changes one value and names
  // the next program in the same file, which is the only way back into the suite.
  writeScript(suite.path("progs/Kp0Rque"),
              "test -r \"$KPS_CONTEXT\" || exit 9\n"
              "perms=$(stat -c %a \"$KPS_CONTEXT\")\n"
              "[ \"$perms\" = 600 ] || exit 8\n"
              "grep -q '^StoreNumber=001$' \"$KPS_CONTEXT\" || exit 7\n"
              "sed -i 's/^PollDate=.*/PollDate=1221/' \"$KPS_CONTEXT\"\n"
              "echo 'HandOver=TESTEND' >> \"$KPS_CONTEXT\"\n");
  // Path and name are given in upper case with a backslash, while the host has progs/Kp0Rque: the
  // lookup must bridge both differences.
  suite.context.ProgramPath = "PROGS\\";
  suite.context.WorkList[0] = "KP0RQUE";
  auto run = suite.run("TESTPROG");
  EXPECT_EQ(run.status, 0) << run.failure;
  EXPECT_EQ(run.started, (std::vector<std::string>{"TESTPROG", "KP0RQUE", "TESTEND"}));
  EXPECT_EQ(run.context.PollDate, "1221");
  EXPECT_EQ(run.context.WorkList[2], "ended");
}

TEST_F(SuiteTest, AnOutsideProgramThatFailsIsLoggedUnderItsName) {
  writeScript(suite.path("KP0PCPC"), "exit 4\n");
  suite.context.WorkList[0] = "KP0PCPC";
  suite.keys("{Enter}");
  auto run = suite.run("TESTPROG");
  std::string log = test::readHostFile(suite.path("KPDELOG"));
  // The script's exit status 4 is taken over as the error number, and the entry names the script,
  // not TESTPROG which started it.
  EXPECT_EQ(log.substr(0, 28), "PROG KP0PCPC   ERROR    4  L") << log;
  EXPECT_EQ(run.started.back(), "KP0000");
}

TEST_F(SuiteTest, AnOutsideRedirectProgramRunsOnceAndItsHandOverIsFollowed) {
  // A second run removes the script, so a suite that loops on the redirect stops.
  writeScript(suite.path("KP0VP"),
              "echo run >> vp_runs\n"
              "[ \"$(wc -l < vp_runs)\" -ge 2 ] && rm -f \"$0\"\n"
              "sed -i 's/^RedirectCode=.*/RedirectCode=/' \"$KPS_CONTEXT\"\n"
              "echo 'HandOver=TESTEND' >> \"$KPS_CONTEXT\"\n");
  suite.context.RedirectCode = "99";
  auto run = suite.run("TESTPROG");
  EXPECT_EQ(run.status, 0) << run.failure;
  // TESTPROG is not started again after the redirect: the script's own hand-over decides what
  // comes next. It also clears RedirectCode, so TESTEND is not redirected in turn.
  EXPECT_EQ(run.started, (std::vector<std::string>{"TESTPROG", "KP0VP", "TESTEND"}));
  EXPECT_EQ(test::readHostFile(suite.path("vp_runs")), "run\n");
  EXPECT_EQ(run.context.RedirectCode, "");
}

TEST_F(SuiteTest, AnOutsideProgramNamingNoProgramItCanStartIsErrorFiftyThreeOfThatProgram) {
  for (const char* name : {"NOSUCH", "..\\x", ""}) {
    // Emptied for each name, so that the start of the log is this round's entry and not the first
    // one's.
    test::writeHostFile(suite.path("KPDELOG"), "");
    // printf with %s passes the backslash of ..\x through as it is; echo may interpret it in some
    // shells.
    writeScript(suite.path("KP0RQUE"),
                std::string("printf '%s\\n' 'HandOver=") + name + "' >> \"$KPS_CONTEXT\"\n");
    suite.context = test::startedContext();
    suite.context.WorkList[0] = "KP0RQUE";
    // Enter leaves the error screen; F1 and y are left for the main menu, and the run then ends
    // with status 0.
    suite.keys("{Enter}{F1}y");
    auto run = suite.run("TESTPROG");
    EXPECT_EQ(run.status, 0) << name << ": " << run.failure;
    EXPECT_EQ(test::readHostFile(suite.path("KPDELOG")).substr(0, 29),
              "PROG KP0RQUE   ERROR   53  LI")
        << name;
    EXPECT_EQ(run.started.back(), "KP0000") << name;
  }
}

TEST_F(SuiteTest, AnOutsideProgramThatCannotBeStartedIsLoggedUnderItsName) {
  test::writeHostFile(suite.path("KP0RQUE"), "not a program\n");
  ::chmod(suite.path("KP0RQUE").c_str(), 0755);  // executable, but of no known format
  suite.context.WorkList[0] = "KP0RQUE";
  suite.keys("{Enter}");
  auto run = suite.run("TESTPROG");
  // The file is found, so this is not the 53 of a missing program; only starting it fails.
  EXPECT_EQ(test::readHostFile(suite.path("KPDELOG")).substr(0, 25), "PROG KP0RQUE   ERROR   57");
  EXPECT_EQ(run.started.back(), "KP0000");
}

TEST_F(SuiteTest, AnOutsideProgramThatLeavesNoContextFileIsAnErrorNotTheEndOfTheSuite) {
  // Ending the suite here would stop a night half-way with the status of a good end.
  writeScript(suite.path("KP0RQUE"), "rm -f \"$KPS_CONTEXT\"\n");
  suite.context.WorkList[0] = "KP0RQUE";
  suite.keys("{Enter}");
  auto run = suite.run("TESTPROG");
  // The script itself ends with status 0, so the missing file is the only sign that something went
  // wrong.
  EXPECT_EQ(test::readHostFile(suite.path("KPDELOG")).substr(0, 29),
            "PROG KP0RQUE   ERROR   53  LI");
  EXPECT_EQ(run.started.back(), "KP0000");
}

TEST_F(SuiteTest, AHeadlessRunThatNeedsAKeyStopsWithStatusThree) {
  suite.context.WorkList[0] = "NOSUCH";  // the trap waits for Enter
  // No keys are scripted, so the first wait for one ends the run, with the screen left as it
  // stood.
  auto run = suite.run("TESTPROG");
  EXPECT_EQ(run.status, 3);
  EXPECT_TRUE(run.shows("PRESS <ENTER> TO CONTINUE..."));
}

}  // namespace
}  // namespace kps

namespace kps {
namespace {

// The line editor hides the cursor or makes it a block; neither may outlast the program,
// nor the error screen of a failing one.
TEST(SuiteCursorTest, EveryProgramAndTheErrorScreenStartWithTheUsualCursor) {
  test::HeadlessSuite suite;
  // Leaves the cursor hidden and as a full block, then goes on to the program that fails or the
  // one that looks, as WorkList(1) tells.
  suite.programs.push_back({"HIDES", "test", ProgramKind::kSuite, [](Runtime& r) {
                              r.beginProgram("HIDES", "x");
                              r.screen().setCursorVisible(false);
                              r.screen().setCursorShape(0, 13);
                              r.handOver(r.context().WorkList[1] == "fail" ? "FAILS" : "LOOKS");
                            }});
  suite.programs.push_back({"FAILS", "test", ProgramKind::kSuite, [](Runtime& r) {
                              r.beginProgram("FAILS", "x");
                              r.screen().setCursorVisible(false);
                              throw Error(err::kPathNotFound, "C:\\FOO.TXT");
                            }});
  suite.programs.push_back({"LOOKS", "test", ProgramKind::kSuite, [](Runtime& r) {
                              r.beginProgram("LOOKS", "x");
                              // The cursor is judged inside the program, while it runs, and the
                              // verdict travels out in the context.
                              r.context().WorkList[2] =
                                  r.screen().cursorVisible() && r.screen().cursorStartLine() == 6
                                      ? "usual"
                                      : "left over";
                              r.endSuite(0);
                            }});
  auto run = suite.run("HIDES");
  EXPECT_EQ(run.context.WorkList[2], "usual");

  suite.context.WorkList[1] = "fail";
  auto failed = suite.run("HIDES");  // waits on the error screen
  // With no key to take, the run stops on the error screen, so the checks below see the cursor as
  // that screen has it.
  EXPECT_EQ(failed.status, 3);
  EXPECT_TRUE(failed.shows("PRESS <ENTER> TO CONTINUE..."));
  EXPECT_TRUE(suite.screen.cursorVisible());
  EXPECT_EQ(suite.screen.cursorStartLine(), 6);
}

}  // namespace
}  // namespace kps

#include "frame/run_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "frame/text_file.h"
#include "platform/host_disk.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace kps {
namespace {

class RunLogTest : public ::testing::Test {
 protected:
  // The text of each logged line (after the date, time and program).
  std::vector<std::string> loggedTexts() {
    std::vector<std::string> texts;
    // The text starts at offset 30: date 10, blank, time 8, blank, then the program name padded to
    // 10. substr throws on a shorter line, so a torn line fails the test.
    for (const std::string& line : readTextLines(disk, "KPSRUN.LOG"))
      texts.push_back(line.substr(30));
    return texts;
  }
  size_t opensOfTheLog() const {
    size_t opens = 0;
    for (const std::string& entry : logged.log())
      if (entry == "open KPSRUN.LOG" || entry == "create KPSRUN.LOG") ++opens;
    return opens;
  }
  void log(RunLog& runLog, const std::string& text, RunLogLine kind = RunLogLine::kProgress) {
    runLog.append("12-22-2026", "02:30:00", "KP0DQUE", text, kind);
  }

  test::TempDir dir;
  HostDisk disk{dir.path(), {}};
  test::FaultDisk logged{disk};
};

TEST_F(RunLogTest, ARunOpensTheLogOnceAndWritesEachLineInOneCall) {
  {
    RunLog runLog(logged);
    for (int i = 0; i < 50; ++i) log(runLog, "device " + std::to_string(i));
  }
  EXPECT_EQ(opensOfTheLog(), 1u);
  // The fifty texts all differ, so none is folded as a repeat and each append must show as one
  // write.
  EXPECT_EQ(logged.writeSizes("KPSRUN.LOG").size(), 50u);
  std::string text = test::readHostFile(dir.file("KPSRUN.LOG"));
  // The first line is 30 + 8 characters and CR LF, 40 bytes; the last 3 of the 43 show that the
  // second line follows directly.
  EXPECT_EQ(text.substr(0, 43), "12-22-2026 02:30:00 KP0DQUE   device 0\r\n12-");
  // A second run appends.
  RunLog next(logged);
  log(next, "the next night");
  next.finish();
  EXPECT_EQ(loggedTexts().back(), "the next night");
  EXPECT_EQ(loggedTexts().size(), 51u);
}

TEST_F(RunLogTest, RepeatedLinesAreCountedAndWrittenOnce) {
  RunLog runLog(disk);
  for (const char* text : {"A", "A", "A", "B", "C", "C"}) log(runLog, text);
  // The count comes out only when another text arrives: B first writes the note for the two extra
  // A's. The second C is still held back here.
  EXPECT_EQ(loggedTexts(), (std::vector<std::string>{"A", "... repeated 2 times", "B", "C"}));
  runLog.finish();  // the end of the run: a line that came once more is written again
  EXPECT_EQ(loggedTexts(), (std::vector<std::string>{"A", "... repeated 2 times", "B", "C", "C"}));
  log(runLog, "C");  // a new run: not a repeat of the last one
  EXPECT_EQ(loggedTexts().back(), "C");
}

TEST_F(RunLogTest, ARunStopsAtItsLimitWithOneNoteButKeepsTheErrorTrapsLines) {
  RunLog runLog(disk, 200);
  for (int i = 0; i < 100; ++i) log(runLog, "line " + std::to_string(i));
  log(runLog, "PROG. KP0DQUE ERROR # 61", RunLogLine::kError);
  std::vector<std::string> texts = loggedTexts();
  // Five lines make 190 bytes and a sixth would make 228. The note and the error line then go in
  // beyond the limit.
  ASSERT_EQ(texts.size(), 7u);  // five lines of 38 bytes fit in 200
  EXPECT_EQ(texts[4], "line 4");
  EXPECT_EQ(texts[5], "... run log full: the rest of this run's lines are not kept");
  EXPECT_EQ(texts[6], "PROG. KP0DQUE ERROR # 61");
  runLog.finish();
  log(runLog, "the next run");
  EXPECT_EQ(loggedTexts().back(), "the next run");
}

TEST_F(RunLogTest, ALineThatDoesNotFitOnTheDiskIsDroppedWhole) {
  RunLog runLog(logged);
  log(runLog, "first");
  logged.fillAfter("KPSRUN", 20);  // the next line breaks off after 20 bytes
  log(runLog, "second, which the disk cannot hold");
  log(runLog, "third");
  // The 20 bytes that did reach the file have to be taken back, or the next line that fits would
  // be glued to them.
  EXPECT_EQ(test::readHostFile(dir.file("KPSRUN.LOG")), "12-22-2026 02:30:00 KP0DQUE   first\r\n");
  logged.fillAfter("KPSRUN", 1000);  // room again
  log(runLog, "fourth");
  EXPECT_EQ(loggedTexts(), (std::vector<std::string>{"first", "fourth"}));
}

TEST_F(RunLogTest, TwoSuitesWritingAtOnceNeverMixWithinALine) {
  constexpr int kLines = 2000;
  std::vector<pid_t> children;
  for (const char* program : {"KP0DQUE", "KP0FIN4"}) {
    pid_t child = ::fork();
    if (child == 0) {
      RunLog runLog(disk);
      for (int i = 0; i < kLines; ++i)
        runLog.append("12-22-2026", "02:30:00", program, "line " + std::to_string(i));
      // _exit runs no destructors, which leaves the fixture's objects to the parent, so the log is
      // finished by hand.
      runLog.finish();
      ::_exit(0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) ::waitpid(child, nullptr, 0);
  std::vector<std::string> lines = readTextLines(disk, "KPSRUN.LOG");
  // Successive texts of a child differ, so no line is folded and a lost or overwritten one shows
  // in the count.
  ASSERT_EQ(lines.size(), 2u * kLines);
  for (const std::string& line : lines) {
    ASSERT_EQ(line.substr(0, 20), "12-22-2026 02:30:00 ") << line;
    ASSERT_TRUE(line.substr(20, 10) == "KP0DQUE   " || line.substr(20, 10) == "KP0FIN4   ") << line;
    ASSERT_EQ(line.substr(30, 5), "line ") << line;
  }
}

TEST_F(RunLogTest, ALogThatCannotBeOpenedStopsNothing) {
  ::mkdir(dir.file("KPSRUN.LOG").c_str(), 0777);  // a name no file can take
  RunLog runLog(logged);
  log(runLog, "A");
  log(runLog, "B");
  runLog.finish();
  EXPECT_EQ(opensOfTheLog(), 0u);
}

// The room for a job's closing line is kept from its first line on: a disk that fills up
// during the job drops progress lines, never the line that says how the job ended.
TEST_F(RunLogTest, AFullDiskNeverKeepsAJobFromSayingHowItEnded) {
  for (uint64_t room : {0u, 10u, 50u, 300u}) {
    ::unlink(dir.file("KPSRUN.LOG").c_str());
    test::FaultDisk filling{disk};
    FixedClock clock("12-22-2026", "02:30:00");
    RunLog runLog(filling);
    JobJournal journal;
    journal.noteLine(runLog, clock, "KP0DQUE");
    log(runLog, "first");
    filling.fillAfter("KPSRUN", room);
    for (int i = 0; i < 20; ++i) log(runLog, "line " + std::to_string(i));
    journal.noteError(61);
    journal.close(runLog, clock, JobEnd::kNormally);
    runLog.finish();
    std::vector<std::string> texts = loggedTexts();
    ASSERT_GE(texts.size(), 2u) << room;
    EXPECT_EQ(texts.front(), "first");
    EXPECT_EQ(texts.back(), "*** job ended with error 61") << room;
    EXPECT_TRUE(journal.anyFailed());
    const std::string text = test::readHostFile(dir.file("KPSRUN.LOG"));
    EXPECT_EQ(lastJobOutcome(text), "KP0DQUE ended with error 61 at 12-22-2026 02:30:00");
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  }
}

// A run that ends without closing its job (killed) leaves the room's line, which says so;
// one that ends in order leaves no trace of the room.
TEST_F(RunLogTest, TheRoomOfAJobSaysItWasBrokenOffUntilTheClosingLineTakesItsPlace) {
  FixedClock clock("12-22-2026", "02:30:00");
  pid_t child = ::fork();
  if (child == 0) {
    RunLog runLog(disk);
    JobJournal journal;
    journal.noteLine(runLog, clock, "KP0DQUE");
    log(runLog, "working");
    ::_exit(0);  // as a kill would: nothing after this line
  }
  ::waitpid(child, nullptr, 0);
  std::string text = test::readHostFile(dir.file("KPSRUN.LOG"));
  EXPECT_EQ(lastJobOutcome(text),
            "KP0DQUE broken off: the run ended before its closing line at 12-22-2026 02:30:00");
  ::unlink(dir.file("KPSRUN.LOG").c_str());
  {
    RunLog runLog(disk);
    JobJournal journal;
    journal.noteLine(runLog, clock, "KP0FIN4");
    log(runLog, "working");
    journal.noteKeyWait("KP0FIN4", "Posting orientation not defined");
    journal.close(runLog, clock, JobEnd::kAtKeyWait);
    log(runLog, "after the job");
  }
  EXPECT_EQ(loggedTexts(),
            (std::vector<std::string>{"working",
                                      "*** job stopped: waiting for a key; in KP0FIN4: Posting "
                                      "orientation not defined",
                                      "after the job"}));
  EXPECT_EQ(lastJobOutcome(test::readHostFile(dir.file("KPSRUN.LOG"))),
            "KP0FIN4 waiting for a key at 12-22-2026 02:30:00; in KP0FIN4: Posting orientation "
            "not defined");
}

}  // namespace
}  // namespace kps

namespace kps {
namespace {

// The lines of the last job that closed: what follows its closing line (an after-step's
// note) and what came before the job are not its own.
TEST(RunLogJobs, TheLastClosedJobsLinesAndTheReportsItFiled) {
  const std::string log =
      "01-04-2027 02:30:00 KP0DQUE   Executing P.O.S. decode QUE program... Phase is  0 \r\n"
      "01-04-2027 02:30:01 KP0RQUE   Report OLD written to DATA\\SUN\\OLD.R01\r\n"
      "01-04-2027 02:30:02 KP0DQUE   *** job ended normally\r\n"
      "01-05-2027 02:30:00 KP0DQUE   Executing P.O.S. decode QUE program... Phase is  0 \r\n"
      "01-05-2027 02:30:01 KP0RQUE   Report DAILYITM written to DATA\\MON\\DAILYITM.R01\r\n"
      "01-05-2027 02:30:01 KP0RQUE   Report DAILYITM failed: no report was written...\r\n"
      "01-05-2027 02:30:02 KP0DQUE   *** job ended with error 61\r\n"
      "01-05-2027 02:30:03 KPS       report pdf: done\r\n";
  const std::vector<RunLogEntry> lines = lastJobLines(log);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].program, "KP0DQUE");
  EXPECT_EQ(lines[1].program, "KP0RQUE");
  std::vector<std::string> filed;
  for (const RunLogEntry& line : lines)
    if (auto file = reportFiledIn(line.text)) filed.push_back(*file);
  EXPECT_EQ(filed, std::vector<std::string>{"DATA\\MON\\DAILYITM.R01"});
  EXPECT_TRUE(lastJobLines("01-05-2027 02:30:00 KP0DQUE   no closing line yet\r\n").empty());
  EXPECT_EQ(reportFiledIn(reportFiledLine("PTDFIN", "DATA\\TUE\\PTDFIN.R01")),
            "DATA\\TUE\\PTDFIN.R01");
  EXPECT_FALSE(reportFiledIn("Report A B written to X"));
}

}  // namespace
}  // namespace kps

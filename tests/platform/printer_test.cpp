/*
 * Drives two printer classes against real files, FIFOs and child processes in a temporary
 * directory, then checks the splitter for command lines. FilePrinter passes bytes on at write, so
 * its faults surface there; CommandPrinter collects them and starts its command at endJob, so its
 * faults surface at endJob. A small shell script plays the print command and records what it was
 * given, which the tests read back.
 */
#include "platform/printer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/error.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace kps {
namespace {

// Gives 0 when nothing was thrown; an exception that is not an Error passes through and fails the
// test.
int errorOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const Error& error) {
    return error.number();
  }
  return 0;
}

// A FIFO that nobody reads, and one whose reader takes nothing: neither may hold the
// suite; both are "printer not ready" (24) soon.
TEST(FilePrinterTest, AFifoThatCannotTakeTheBytesIsNotReadyInsteadOfBlocking) {
  test::TempDir dir;
  std::string fifo = dir.file("lpt1");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  FilePrinter printer(fifo, std::chrono::milliseconds(200));
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(errorOf([&] { printer.write("report\r\n"); }), err::kDeviceTimeout);

  // O_NONBLOCK lets this open succeed without a writer, and lets the drain loop below end on an
  // empty FIFO even if the printer still holds it open.
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // 1 << 20 is 1048576 bytes, more than a FIFO buffers by default, so the write may place a part
  // and then stalls until its 200 ms are over.
  EXPECT_EQ(errorOf([&] { printer.write(std::string(1 << 20, 'x')); }), err::kDeviceTimeout);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  // Once there is room the printer takes the next write.
  char drained[1 << 16];
  while (::read(reader, drained, sizeof drained) > 0) {
  }
  EXPECT_EQ(errorOf([&] { printer.write("next"); }), 0);
  // Exactly 4 bytes: the unsent rest of the failed write was dropped, not put ahead of "next".
  EXPECT_EQ(::read(reader, drained, sizeof drained), 4);
  ::close(reader);
}

TEST(FilePrinterTest, AppendsToAFileAndASinkThatCannotBeOpenedIsADeviceFault) {
  test::TempDir dir;
  FilePrinter printer(dir.file("LPT1.TXT"));
  printer.write("one ");
  printer.endJob();
  printer.write("two");
  EXPECT_EQ(test::readHostFile(dir.file("LPT1.TXT")), "one two");
  FilePrinter nowhere(dir.file("missing/LPT1.TXT"));
  EXPECT_EQ(errorOf([&] { nowhere.write("x"); }), err::kDeviceFault);
}

class CommandPrinterTest : public ::testing::Test {
 protected:
  // The recording command: appends its standard input and its arguments to files, and
  // ends with the status kept in a file (0 when there is none).
  void SetUp() override {
    recorder = dir.file("record printer");
    test::writeHostFile(recorder,
                        "#!/bin/sh\n"
                        "cat >> \"$(dirname \"$0\")/printed\"\n"
                        "echo \"$#:$*\" >> \"$(dirname \"$0\")/arguments\"\n"
                        "pwd >> \"$(dirname \"$0\")/directories\"\n"
                        "exit $(cat \"$(dirname \"$0\")/status\" 2>/dev/null || echo 0)\n");
    ::chmod(recorder.c_str(), 0755);
  }
  std::string printed() {
    // A missing file counts as empty, so a test can ask before the command has ever run.
    return test::hostFileExists(dir.file("printed")) ? test::readHostFile(dir.file("printed")) : "";
  }

  test::TempDir dir;
  std::string recorder;
  HostProcessRunner processes;
};

TEST_F(CommandPrinterTest, EachJobIsPipedWholeToTheCommandStartedWithoutAShell) {
  // Three arguments follow the program, hence the "3:" below; a shell in between would split
  // "front desk" and expand $HOME.
  CommandPrinter printer({recorder, "-d", "front desk", "$HOME;x"}, dir.path(), processes);
  printer.write("\x1b@header\r\n");
  printer.write("line\r\n\x0c");
  EXPECT_EQ(printed(), "");  // nothing until the job ends
  printer.endJob();
  EXPECT_EQ(printed(), "\x1b@header\r\nline\r\n\x0c");
  EXPECT_EQ(test::readHostFile(dir.file("arguments")), "3:-d front desk $HOME;x\n");
  EXPECT_EQ(test::readHostFile(dir.file("directories")), dir.path() + "\n");
  printer.endJob();  // no job open: the command is not started
  printer.write("second job");
  printer.endJob();
  EXPECT_EQ(printed(), "\x1b@header\r\nline\r\n\x0csecond job");
  EXPECT_EQ(test::readHostFile(dir.file("arguments")),
            "3:-d front desk $HOME;x\n3:-d front desk $HOME;x\n");
}

TEST_F(CommandPrinterTest, ACommandThatFailsOrCannotStartIsNotReadyAndTheJobIsKeptForTheRetry) {
  test::writeHostFile(dir.file("status"), "3\n");
  CommandPrinter printer({recorder}, dir.path(), processes);
  printer.write("the job");
  // The script appends the job before it exits with 3, so its output is deleted before the retry;
  // otherwise "the jobthe job" would be found.
  EXPECT_EQ(errorOf([&] { printer.endJob(); }), err::kDeviceFault);
  ::unlink(dir.file("status").c_str());
  ::unlink(dir.file("printed").c_str());
  printer.endJob();  // the retry sends the whole job once more
  EXPECT_EQ(printed(), "the job");

  CommandPrinter missing({dir.file("no such command")}, dir.path(), processes);
  missing.write("x");
  EXPECT_EQ(errorOf([&] { missing.endJob(); }), err::kDeviceFault);
  CommandPrinter readsNothing({"true"}, dir.path(), processes);
  // A small job could lie unread in the pipe and look delivered, as the command itself ends with
  // 0.
  readsNothing.write(std::string(1 << 20, 'x'));  // more than a pipe holds
  EXPECT_EQ(errorOf([&] { readsNothing.endJob(); }), err::kDeviceFault);
}

TEST(PrinterCommandWords, SplitAtBlanksWithQuotesKeepingSpaces) {
  struct Case {
    const char* text;
    std::vector<std::string> words;
  } cases[] = {
      {"lp -d NAME -o raw", {"lp", "-d", "NAME", "-o", "raw"}},
      {"  lp\t-d  'front desk' ", {"lp", "-d", "front desk"}},
      {"lp -t \"a 'b'\" x\"y z\"", {"lp", "-t", "a 'b'", "xy z"}},
      {"lp ''", {"lp", ""}},
      {"lp $(rm -rf x); echo", {"lp", "$(rm", "-rf", "x);", "echo"}},
      {"lp 'unclosed", {}},
      {"   ", {}},
  };
  // An unclosed quote gives no words at all, dropping even the finished lp, while '' gives one
  // empty word and x"y z" joins into a single word.
  for (const Case& c : cases) EXPECT_EQ(splitCommandWords(c.text), c.words) << c.text;
}

}  // namespace
}  // namespace kps

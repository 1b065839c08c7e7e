#include "platform/process.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "platform/error.h"
#include "support/temp_dir.h"

namespace kps {
namespace {

class HostProcessRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override { ::mkdir(dir.file("work").c_str(), 0777); }

  std::string script(const std::string& name, const std::string& body) {
    std::string path = dir.file(name);
    test::writeHostFile(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
    return path;
  }

  int run(const std::string& executable) {
    return runner.run(executable, dir.file("work"), {{"KPS_CONTEXT", "/tmp/ctx file"}});
  }

  test::TempDir dir;
  HostProcessRunner runner;
};

// A name a shell would split or expand is started as it stands, in the directory and with
// the environment given, and its exit status comes back.
TEST_F(HostProcessRunnerTest, StartsTheExecutableItselfWithDirectoryAndEnvironment) {
  std::string program =
      script("kp0 x;echo $(id)", "pwd > out.txt\necho \"$KPS_CONTEXT|$PATH\" >> out.txt\nexit 7\n");
  EXPECT_EQ(run(program), 7);
  std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  EXPECT_EQ(test::readHostFile(dir.file("work/out.txt")),
            dir.file("work") + "\n/tmp/ctx file|" + path + "\n");
}

TEST_F(HostProcessRunnerTest, KilledProgramReportsItsSignal) {
  EXPECT_EQ(run(script("killed", "kill -TERM $$\nsleep 5\n")), 128 + SIGTERM);
}

// Ctrl+C and Ctrl+\ at the terminal reach every process on it: they end the outside
// program, and the suite goes on to learn of it from the exit status.
TEST_F(HostProcessRunnerTest, InterruptKeysEndTheProgramButNotTheSuite) {
  std::string program =
      script("interrupted", "kill -INT $PPID\nkill -QUIT $PPID\nkill -INT $$\nsleep 5\n");
  EXPECT_EQ(run(program), 128 + SIGINT);
  // The suite's own handling of the keys is back once the program has ended.
  struct sigaction now {};
  ::sigaction(SIGINT, nullptr, &now);
  EXPECT_NE(now.sa_handler, SIG_IGN);
}

TEST_F(HostProcessRunnerTest, ProgramThatCannotStartIsAnError) {
  auto number = [&](const std::string& executable) {
    try {
      run(executable);
    } catch (const Error& error) {
      return error.number();
    }
    return 0;
  };
  EXPECT_EQ(number(dir.file("missing")), err::kFileNotFound);
  test::writeHostFile(dir.file("plain"), "not a program");
  EXPECT_EQ(number(dir.file("plain")), err::kPermissionDenied);
}

}  // namespace
}  // namespace kps

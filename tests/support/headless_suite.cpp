/*
 * Sets up a platform of test devices around a temporary directory and runs suite programs on it.
 * Each call of run builds a new Suite, but the disk, screen, keyboard and context belong to
 * HeadlessSuite, so a second run goes on from what the first one left.
 */
#include "support/headless_suite.h"

#include "platform/cp437.h"
#include "platform/keys.h"

namespace kps::test {

// Skips r - 1 line ends to reach the row; a row past the last line comes back empty, as a blank
// one does.
std::string SuiteRun::row(int r) const {
  size_t start = 0;
  for (int i = 1; i < r; ++i) {
    start = screen.find('\n', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  size_t end = screen.find('\n', start);
  std::string line =
      screen.substr(start, end == std::string::npos ? std::string::npos : end - start);
  size_t last = line.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : line.substr(0, last + 1);
}

void endsTheSuite(Runtime& runtime) {
  runtime.endSuite(0);
}

SharedContext startedContext() {
  SharedContext context;
  context.SuiteMode = 2;
  context.ExitKey = key::kF1;
  context.HelpKey = "*&|^";
  context.FunctionKey3 = key::function(3);
  context.KeyboardType = "I";
  context.NormalFg = 1;
  context.NormalBg = 7;
  context.TitleFg = 7;
  context.TitleBg = 1;
  context.WindowFg = 1;
  context.WindowBg = 7;
  context.WindowFrameFg = 1;
  context.WindowFrameBg = 7;
  context.StoreNumber = "001";
  // Filled to its length so that a test can set a single flag by index, as in ModeFlags[3].
  context.ModeFlags = std::string(29, ' ');
  context.OptionFlags = "\xff";
  return context;
}

// Members are built in the order the class declares them: dir must stay ahead of hostDisk, and
// hostDisk ahead of disk, since each is made from the one before.
HeadlessSuite::HeadlessSuite(std::map<char, std::string> drives)
    : hostDisk(dir.path(), std::move(drives)), disk(hostDisk), platform{disk,       clock,
                                                                        printer,    speaker,
                                                                        keyboard,   screen,
                                                                        display,    processes,
                                                                        dir.path(), false} {}

SuiteRun HeadlessSuite::run(const std::string& program, const std::string& commandLine) {
  Suite suite(platform, programs);
  suite.setCommandLine(commandLine);
  SuiteRun result;
  // Set before the run so that the first program is recorded too.
  suite.setTrace([&result](const std::string& name, StartedAs) { result.started.push_back(name); });
  result.status = suite.run(program, context);
  result.screen = screen.dumpUtf8();
  result.context = context;
  result.failure = suite.failure();
  result.jobFailed = suite.jobFailed();
  return result;
}

}  // namespace kps::test

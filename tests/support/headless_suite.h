#pragma once
// Runs programs of the suite headless in a fresh store directory, with a context, a key
// script and a fixed clock, and keeps what they left: exit status, screen, context,
// printer output, tones, the programs started and the disk access log.

#include <map>
#include <string>
#include <vector>

#include "frame/context.h"
#include "frame/suite.h"
#include "platform/host_disk.h"
#include "platform/platform.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace kps::test {

struct SuiteRun {
  int status = -1;
  std::string screen;  // 25 lines, UTF-8
  SharedContext context;
  std::vector<std::string> started;  // program names as handed over
  std::string failure;
  bool jobFailed = false;  // a job ended with an error or with printing kept in a file
  // Row r (1-25) of the screen as UTF-8, trailing spaces removed.
  std::string row(int r) const;
  // True when `text` stands somewhere on the screen.
  bool shows(const std::string& text) const { return screen.find(text) != std::string::npos; }
};

// A context as start-up leaves it on a colour screen: SuiteMode 2, F1 as the exit key,
// the help key that no key produces, the colour defaults, store 001.
SharedContext startedContext();

// A program that only ends the suite: stands in for the main menu or a caller a program
// hands control to, so the run stops there with the screen as it was left.
void endsTheSuite(Runtime& runtime);

class HeadlessSuite {
 public:
  explicit HeadlessSuite(std::map<char, std::string> drives = {});

  TempDir dir;
  HostDisk hostDisk;
  FaultDisk disk;
  FixedClock clock{"12-21-1988", "02:15:33"};
  FlakyPrinter printer;
  Speaker speaker;
  Keyboard keyboard;
  Screen screen;
  HeadlessDisplay display;
  HostProcessRunner processes;
  Platform platform;
  SharedContext context = startedContext();
  // The programs a run can start; a test may add programs of its own.
  ProgramTable programs = builtInPrograms();

  void keys(const std::string& script) { keyboard.addScript(script); }
  // Runs from `program` with `context`; `context` is left as the run left it.
  SuiteRun run(const std::string& program, const std::string& commandLine = {});
  std::string path(const std::string& relative) const { return dir.file(relative); }
};

}  // namespace kps::test

#pragma once
// The dispatcher: starts a program, and when it hands control on, starts the next one
// with the same context, until a program ends the suite. Built-in programs run in this
// process; an outside program is an executable in the program directory, run with the
// context in a private file named by KPS_CONTEXT.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frame/context.h"
#include "frame/program.h"
#include "frame/run_log.h"
#include "frame/runtime.h"
#include "platform/platform.h"

namespace kps {

inline constexpr int kExitEnded = 0;
inline constexpr int kExitInternal = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNeedsKey = 3;
// Another run holds the store (the store lock); nothing was done.
inline constexpr int kExitStoreBusy = 4;
// A job of a headless run ended in the error trap (logged in KPDELOG and the run log).
inline constexpr int kExitJobFailed = 5;

enum class StartedAs { kBuiltIn, kOutside, kStandIn };

// What a program waiting for a key shows: the first line of words in a framed box (an
// error box, a window), else the first line of the screen that holds a word; without
// leading and trailing blanks, frames and shades.
std::string waitingScreenLine(const Screen& screen);

// Where a headless run stopped because a program waited for a key nobody could press.
struct KeyWait {
  std::string program;
  std::string screenLine;
};

class Suite : public ProgramResolver {
 public:
  Suite(Platform& platform, const ProgramTable& programs);

  // Called once for every program started (the --trace option).
  void setTrace(std::function<void(const std::string& name, StartedAs how)> trace) {
    trace_ = std::move(trace);
  }
  void setCommandLine(std::string commandLine) { commandLine_ = std::move(commandLine); }

  // Runs from `firstProgram` until a program ends the suite; returns the exit status.
  // The context is left as the last program left it.
  int run(const std::string& firstProgram, SharedContext& context);

  bool canStart(std::string_view name, bool afresh) override;
  // The message of an internal failure (exit status 1), for standard error.
  const std::string& failure() const { return failure_; }
  // True when an unattended job of this run ended with an error or with printing kept in
  // a file (a printer that was not ready in an unattended run).
  bool jobFailed() const { return journal_.anyFailed(); }
  // The files that hold what a printer that was not ready did not print.
  const std::vector<std::string>& keptPrintFiles() const { return journal_.keptPrintFiles(); }
  // Where the run stopped at a key wait (exit status 3), when it did.
  const std::optional<KeyWait>& keyWait() const { return keyWait_; }

 private:
  struct Resolution {
    StartedAs how = StartedAs::kBuiltIn;
    const ProgramEntry* entry = nullptr;
    std::string executable;  // host path, for an outside program
  };
  bool resolve(std::string_view name, const std::string& directoryPrefix, Resolution& out);
  bool resolveNext(const std::string& name, const std::string& directoryPrefix, Resolution& out);
  std::string outsideExecutable(std::string_view name, const std::string& directoryPrefix);
  // The hand-over the program ended with (any other end is thrown).
  HandOverSignal runBuiltIn(const ProgramEntry& entry, SharedContext& context);
  // The outside program's hand-over and every other end are thrown.
  void runOutside(const std::string& name, const std::string& executable, SharedContext& context);
  // The next program to start (and the context it starts with).
  static void takeHandOver(const HandOverSignal& next, std::string& name,
                           std::optional<std::string>& afreshPrefix, SharedContext& context);
  void closePrinterOnTheWayOut(Runtime& runtime);
  void closeJob(JobEnd how) { journal_.close(runLog_, platform_.clock, how); }

  Platform& platform_;
  const ProgramTable& programs_;
  std::function<void(const std::string&, StartedAs)> trace_;
  std::string commandLine_;
  std::string failure_;
  std::optional<KeyWait> keyWait_;
  JobJournal journal_;
  const SharedContext* current_ = nullptr;
  // What the last canStart found: the hand-over that follows it starts that program
  // without looking for it on disk a second time.
  struct Checked {
    std::string name;
    std::string directoryPrefix;
    Resolution resolution;
  };
  std::optional<Checked> checked_;
  RunLog runLog_;  // one for the whole run: opened once, at its first line
};

}  // namespace kps

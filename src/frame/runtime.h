#pragma once
// What a running program has: the platform, the shared context, its own identity for the
// error log, its window stack, and the hand-over. One Runtime is made for each program
// started; nothing of it crosses a hand-over except the context.

#include <cstdint>
#include <functional>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>

#include "frame/context.h"
#include "frame/program.h"
#include "frame/window.h"
#include "platform/platform.h"

namespace kps {

// Answers whether a program name can be started (the dispatcher implements it).
class JobJournal;

class ProgramResolver {
 public:
  virtual ~ProgramResolver() = default;
  virtual bool canStart(std::string_view name, bool afresh) = 0;
};

class RunLog;

// How the installed error trap words a failure on the screen and in KPDELOG: "ERROR",
// or "ABEND" as the financial periods editor's trap has it.
enum class TrapWording { kError, kAbend };

class Runtime {
 public:
  Runtime(Platform& platform, SharedContext& context, ProgramResolver& resolver,
          std::string commandLine = {});
  ~Runtime();

  Platform& platform() { return platform_; }
  SharedContext& context() { return context_; }
  Disk& disk() { return platform_.disk; }
  Screen& screen() { return platform_.screen; }
  Keyboard& keyboard() { return platform_.keyboard; }
  Printer& printer() { return platform_.printer; }
  Speaker& speaker() { return platform_.speaker; }
  Clock& clock() { return platform_.clock; }
  WindowStack& windows() { return windows_; }
  // The run's log (frame/run_log.h): the dispatcher's for the whole run, or one of this
  // program's own when it runs alone.
  RunLog& runLog();
  void useRunLog(RunLog& log) { runLog_ = &log; }
  // The start-up program's command line (the arguments after the options).
  const std::string& commandLine() const { return commandLine_; }

  // The start-of-program protocol: record name and revision, hand control to KP0VP when
  // RedirectCode is "99", end with a cleared screen unless SuiteMode is 2 (skipped by the
  // start-up program), install the error trap with its wording (not for the start-up
  // program).
  void beginProgram(std::string recordedName, std::string revision,
                    TrapWording wording = TrapWording::kError);
  void beginStartUp(std::string recordedName, std::string revision);
  // Only the name the error log gives (for the suite acting for an outside program).
  void recordName(std::string recordedName) { programName_ = std::move(recordedName); }

  const std::string& programName() const { return programName_; }
  bool trapInstalled() const { return trapInstalled_; }
  TrapWording trapWording() const { return trapWording_; }
  // "revision-stamp,operation" shown and logged with an error (empty: none).
  void setOperationText(std::string text) { operationText_ = std::move(text); }
  const std::string& operationText() const { return operationText_; }

  // Hands control to ProgramPath + name. Throws Error 53 at the caller when there is no
  // such program; otherwise does not return.
  [[noreturn]] void handOver(std::string_view name,
                             std::source_location where = std::source_location::current());
  // Starts DataPath + name with an empty context.
  [[noreturn]] void startAfresh(std::string_view name,
                                std::source_location where = std::source_location::current());
  // Ends the suite: back to the operating system.
  [[noreturn]] void endSuite(int status = 0, std::string message = {});

  // DataPath + base, and DataPath + base + "." + StoreNumber.
  std::string dataFile(std::string_view base) const;
  std::string storeFile(std::string_view base) const;

  // During long batch work: shows the screen at most a few times a second.
  void presentIfDue();
  // Whether presentIfDue() would show the screen now.
  bool presentIsDue() const;

  // The file the print job of this program goes to since the printer was found not ready
  // in an unattended run (empty: the printer).
  const std::string& keptPrintFile() const { return keptPrintFile_; }
  void setKeptPrintFile(std::string name) { keptPrintFile_ = std::move(name); }

  // The dispatcher's record of the unattended job under way (none in some tests).
  void setJournal(JobJournal* journal) { journal_ = journal; }
  JobJournal* journal() const { return journal_; }

 private:
  Platform& platform_;
  SharedContext& context_;
  ProgramResolver& resolver_;
  std::string commandLine_;
  WindowStack windows_;
  std::string programName_;
  bool trapInstalled_ = false;
  TrapWording trapWording_ = TrapWording::kError;
  std::string operationText_;
  int64_t lastPresentMicros_ = 0;  // on the platform clock's nowMicros()
  RunLog* runLog_ = nullptr;
  std::unique_ptr<RunLog> ownRunLog_;
  JobJournal* journal_ = nullptr;
  std::string keptPrintFile_;
};

}  // namespace kps

#pragma once
// The run log: every line an unattended program prints (and the error trap's screen) is
// also appended, with the date and time, to KPSRUN.LOG in the current directory, so that
// the morning shift can read what happened at night.
//
// One RunLog serves a whole run of the suite: the file is opened once, in append mode, at
// the first line, and every line goes in with one write of the whole line, so a crash
// loses at most the line being written and lines from two suites never mix within a line.
// A line that cannot be written whole (a full disk) is dropped, never left half written.
// A run writes at most kRunLogBytesPerRun bytes (then one note says the rest is not
// kept; the error trap's lines are still written), and a line that repeats the one
// before is counted and written once more as "... repeated N times" when another line
// follows or the run ends (a line repeated once is simply written again).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/runtime.h"
#include "platform/disk.h"

namespace kps {

inline constexpr std::string_view kRunLogName = "KPSRUN.LOG";
inline constexpr uint64_t kRunLogBytesPerRun = 4 * 1024 * 1024;

enum class RunLogLine {
  kProgress,
  kError,  // the error trap's lines: kept past the limit of a run
};

class RunLog {
 public:
  explicit RunLog(Disk& disk, uint64_t bytesPerRun = kRunLogBytesPerRun);
  ~RunLog();
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  // Appends "MM-DD-YYYY HH:MM:SS PROGRAM  text" (the text starts in column 31). Never
  // throws for the disk: the night's work goes on without its log.
  void append(std::string_view date, std::string_view time, std::string_view program,
              std::string_view text, RunLogLine kind = RunLogLine::kProgress);
  // Writes the count of a repeated last line and closes the file; the next line starts a
  // new run. Called when the run ends.
  void finish();

 private:
  void writeRepeats();
  void writeEntry(std::string_view program, std::string_view text, RunLogLine kind);
  bool writeWhole(const std::string& entry);

  Disk& disk_;
  uint64_t bytesPerRun_;
  std::unique_ptr<DiskFile> file_;
  bool cannotOpen_ = false;
  uint64_t written_ = 0;
  bool full_ = false;
  std::string stamp_;  // date and time of the line being logged
  std::string entry_;  // the line being written
  bool hasLastLine_ = false;
  std::string lastProgram_;  // program and text of the last line, to see repeats
  std::string lastText_;
  uint64_t repeats_ = 0;
};

// Appends a line to the run's log (see RunLog::append).
void appendRunLog(Runtime& runtime, std::string_view line, RunLogLine kind = RunLogLine::kProgress);

// How an unattended job ended, as its closing line in the run log says.
enum class JobEnd { kNormally, kWithError, kAtKeyWait };

// The unattended job under way: from the first line a program writes to the run log
// until control is back in the main menu or the suite ends. Its closing line
// ("*** job ended normally", "*** job ended with error 61", "*** job stopped: waiting
// for a key") lets the main menu and the morning shift see how it went.
class JobJournal {
 public:
  void noteLine(std::string_view program);
  void noteError(int number);
  bool isOpen() const { return !name_.empty(); }
  // Writes the closing line of an open job (an error noted wins over `how`) into the
  // run's log; no job open: nothing.
  void close(RunLog& log, Clock& clock, JobEnd how);
  // True once a job of this run ended with an error.
  bool anyFailed() const { return anyFailed_; }

 private:
  std::string name_;
  int error_ = 0;
  bool anyFailed_ = false;
};

// The closing line of the last job in the run log's text, as the main menu shows it:
// "KP0DQUE ended normally at 12-25-2026 04:53:43". Nothing when no job has closed.
std::optional<std::string> lastJobOutcome(std::string_view runLog);

// The lines of the last job that has closed in the run log's text, its closing line left
// out: each line's program (as padded, cut at its first space) and text. Empty when no
// job has closed.
struct RunLogEntry {
  std::string program;
  std::string text;
};
std::vector<RunLogEntry> lastJobLines(std::string_view runLog);

// The report queue's line for a report it has filed ("Report DAILYITM written to
// DATA\MON\DAILYITM.R01"), and the file named by such a line.
std::string reportFiledLine(std::string_view templateName, std::string_view file);
std::optional<std::string> reportFiledIn(std::string_view line);

// Prints a progress line on the screen (then a new line) and appends it to the run log.
void printProgress(Runtime& runtime, std::string_view line);

}  // namespace kps

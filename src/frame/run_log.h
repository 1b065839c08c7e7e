#pragma once
// The run log: every line an unattended program prints (and the error trap's screen) is
// also appended, with the date and time, to KPSRUN.LOG in the current directory, so that
// the morning shift can read what happened at night.

#include <optional>
#include <string>
#include <string_view>

#include "frame/runtime.h"

namespace kps {

inline constexpr std::string_view kRunLogName = "KPSRUN.LOG";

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
  // Writes the closing line of an open job (an error noted wins over `how`); no job
  // open: nothing.
  void close(Disk& disk, Clock& clock, JobEnd how);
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

// Appends "MM-DD-YYYY HH:MM:SS PROGRAM  line" to the run log. A run log that cannot be
// written does not stop the night's work: the line still stands on the screen.
void appendRunLog(Runtime& runtime, std::string_view line);

// Prints a progress line on the screen (then a new line) and appends it to the run log.
void printProgress(Runtime& runtime, std::string_view line);

}  // namespace kps

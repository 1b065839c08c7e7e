#pragma once
// Handing a command on to a sibling executable, and running a child process with a time
// limit: both without a shell, the words passed as they are.

#include <string>
#include <vector>

namespace kps {

// (The directory of the running executable, where the siblings are: host_file.h.)

// Replaces this process with `executable`, given `args` as its arguments (its own name
// first). Returns only when it cannot be started, with the host's reason.
std::string replaceProcessWith(const std::string& executable, const std::vector<std::string>& args);

struct ChildOutcome {
  enum class End { kExited, kSignalled, kTimedOut, kNotStarted };
  End end = End::kNotStarted;
  int status = 0;      // the exit status, or the signal's number
  double seconds = 0;  // how long it ran
  // The last non-empty line it wrote on its standard error (its reason when it failed),
  // or the host's reason it could not be started.
  std::string lastErrorLine;

  bool succeeded() const { return end == End::kExited && status == 0; }
};

// Runs command[0] (a path) with the words after it in `workingDirectory`: standard input
// and output are /dev/null, standard error is read for its last line. A child still
// running after `timeLimitSeconds` is ended (its whole process group) and the outcome says
// so.
ChildOutcome runWithTimeLimit(const std::vector<std::string>& command,
                              const std::string& workingDirectory, double timeLimitSeconds);

}  // namespace kps

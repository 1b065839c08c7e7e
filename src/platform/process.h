#pragma once
// Starting an outside program: directly (never through a shell), in a given directory,
// with extra environment variables, waiting for it to end.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kps {

// This process's id (temporary names are made unique with it).
long currentProcessId();
// True while a process of that id exists.
bool processRunning(long processId);

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Exit status of the program (128 + signal when it was killed); throws Error when it
  // cannot be started.
  virtual int run(const std::string& executable, const std::string& workingDirectory,
                  const std::vector<std::pair<std::string, std::string>>& environment) = 0;
  // Runs command[0] (looked for on PATH) with the words after it as its arguments, its
  // standard input reading `input` and its output discarded; returns its exit status as
  // run() does. Throws Error when it cannot be started or takes less than all the input.
  virtual int runWithInput(const std::vector<std::string>& command,
                           const std::string& workingDirectory, std::string_view input) = 0;
};

class HostProcessRunner : public ProcessRunner {
 public:
  int run(const std::string& executable, const std::string& workingDirectory,
          const std::vector<std::pair<std::string, std::string>>& environment) override;
  int runWithInput(const std::vector<std::string>& command, const std::string& workingDirectory,
                   std::string_view input) override;
};

}  // namespace kps

#pragma once
// Starting an outside program: directly (never through a shell), in a given directory,
// with extra environment variables, waiting for it to end.

#include <chrono>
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
  // How a command fed with input ended.
  struct CommandEnd {
    int status = 0;  // as run() gives it
    // The first line of what it wrote on its standard error (at most 200 bytes of it).
    std::string firstErrorLine;
    // It made no progress (took no input, wrote no error output, did not end) for the
    // whole limit, and its process group was ended.
    bool timedOut = false;
  };
  // Runs command[0] (looked for on PATH) with the words after it as its arguments, in a
  // process group of its own, its standard input reading `input` and its standard output
  // discarded. Throws Error when it cannot be started or ends well having taken less than
  // all the input.
  virtual CommandEnd runWithInput(const std::vector<std::string>& command,
                                  const std::string& workingDirectory, std::string_view input,
                                  std::chrono::milliseconds noProgressLimit) = 0;
};

class HostProcessRunner : public ProcessRunner {
 public:
  int run(const std::string& executable, const std::string& workingDirectory,
          const std::vector<std::pair<std::string, std::string>>& environment) override;
  CommandEnd runWithInput(const std::vector<std::string>& command,
                          const std::string& workingDirectory, std::string_view input,
                          std::chrono::milliseconds noProgressLimit) override;
};

}  // namespace kps

#pragma once
// What the benches share: one line per measured run for bench/run.sh, which prints the
// table (median, min, max and the ratio to the bench's floor), and the clocks.
//
// A sample line is  "sample<TAB>bench<TAB>measure<TAB>unit<TAB>value"; the floor of a
// bench is the measure whose name starts with "floor".

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

// Runs of each measure (bench/run.sh may ask for more).
inline int runsWanted(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  return runs < 5 ? 5 : runs;
}

inline void sample(const std::string& bench, const std::string& measure, const char* unit,
                   double value) {
  std::printf("sample\t%s\t%s\t%s\t%.3f\n", bench.c_str(), measure.c_str(), unit, value);
  std::fflush(stdout);
}

template <class Body>
double millisecondsOf(Body&& body) {
  auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// One run of an outside command: its wall time and its peak memory (maximum resident set).
struct CommandRun {
  double milliseconds = 0;
  long peakKilobytes = 0;
};

// Runs `command` (looked for on PATH) in `directory` ("" the current one) with its output
// to `out`, waiting for it; exits with status 1 when it fails.
inline CommandRun runCommand(const std::vector<std::string>& command,
                             const std::string& directory = "",
                             const std::string& out = "/dev/null") {
  CommandRun run;
  rusage usage{};
  run.milliseconds = millisecondsOf([&] {
    pid_t child = ::fork();
    if (child == 0) {
      if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(126);
      const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) ::_exit(126);
      std::vector<char*> argv;
      for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
      argv.push_back(nullptr);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    int status = 0;
    ::wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "%s failed\n", command[0].c_str());
      std::exit(1);
    }
  });
  run.peakKilobytes = usage.ru_maxrss;
  return run;
}

// Wall time of an outside command with its output thrown away, in milliseconds.
inline double commandMilliseconds(const std::vector<std::string>& command) {
  return runCommand(command).milliseconds;
}

// The median of the values (of an even count, the upper of the two middle ones).
inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The read(2) floor of a scan: the file read from start to end in 256 KiB blocks into one
// reused buffer. Exits with status 2 when the file cannot be opened.
inline void readWholeFile(const std::string& path) {
  static std::vector<char> buffer(256 * 1024);
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) std::exit(2);
  while (::read(fd, buffer.data(), buffer.size()) > 0) {
  }
  ::close(fd);
}

}  // namespace bench

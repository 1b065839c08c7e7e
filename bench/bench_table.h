#pragma once
// What the benches share: one line per measured run for bench/run.sh, which prints the
// table (median, min, max and the ratio to the bench's floor), and the clocks.
//
// A sample line is  "sample<TAB>bench<TAB>measure<TAB>unit<TAB>value"; the floor of a
// bench is the measure whose name starts with "floor".

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Wall time of an outside command with its output thrown away, in milliseconds.
inline double commandMilliseconds(const std::vector<std::string>& command) {
  return millisecondsOf([&] {
    pid_t child = ::fork();
    if (child == 0) {
      std::freopen("/dev/null", "w", stdout);
      std::vector<char*> argv;
      for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
      argv.push_back(nullptr);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "%s failed\n", command[0].c_str());
      std::exit(1);
    }
  });
}

}  // namespace bench

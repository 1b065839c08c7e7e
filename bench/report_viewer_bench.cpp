// The disk report browser's viewer on files without proper line ends: a 1 GiB report with
// no line end at all and a 64 MiB report whose lines end with a carriage return alone.
// For each: the time to open the report (its first page on the screen), the time every
// key takes to answer (Down, PgDn, End, Right, Tab, Up, PgUp, Home), and the viewer's peak
// memory. The floor is a read(2) of the same file from start to end (bench_table.h):
// opening a file of one line cannot cost less, since the line's end must be found before
// anything below it is known. Each run is a process of its own (fork), so that its peak
// memory is its own; the page cache is warm (the files were just written).
//
// The files are made in a fresh directory under $TMPDIR (else /tmp) from report lines
// with real figures, and removed at the end; the bench refuses to start with less than
// 3 GiB free there.
//
//   report_viewer_bench [runs]      (default: 5)

#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench_table.h"
#include "frame/context.h"
#include "frame/program.h"
#include "frame/runtime.h"
#include "frame/suite.h"
#include "headless_platform.h"
#include "platform/keyboard.h"
#include "platform/keys.h"

namespace kps {
namespace {

constexpr uint64_t kOneLineBytes = 1024ull * 1024 * 1024;
constexpr uint64_t kCrOnlyBytes = 64ull * 1024 * 1024;
constexpr uint64_t kFreeSpaceNeeded = 3ull * 1024 * 1024 * 1024;

using Steady = std::chrono::steady_clock;

double millisecondsBetween(Steady::time_point from, Steady::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// A line of the daily item report, with its figures.
std::string reportLine(uint64_t n) {
  static const char* const kItems[] = {"BIG BURGER",       "FRIES LARGE",   "COLA MEDIUM",
                                       "CHICKEN SANDWICH", "SHAKE VANILLA", "SALAD GARDEN"};
  const double price = 1.29 + static_cast<double>(n % 7) * 0.5;
  const auto quantity = static_cast<int>(n * 7919 % 400);
  char line[128];
  std::snprintf(line, sizeof line, "  %06llu  %-18s %5d %8.2f %10.2f  %3d.%d%%",
                static_cast<unsigned long long>(n), kItems[n % 6], quantity, price,
                price * quantity, static_cast<int>(n % 40), static_cast<int>(n % 10));
  return line;
}

// `bytes` bytes of report lines, each followed by `lineEnd` (none: one line).
void writeReport(const std::string& path, uint64_t bytes, const std::string& lineEnd) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
  std::string chunk;
  uint64_t written = 0;
  for (uint64_t n = 1; written < bytes; ++n) {
    chunk += reportLine(n) + lineEnd;
    if (chunk.size() >= 1024 * 1024 || written + chunk.size() >= bytes) {
      const size_t take = static_cast<size_t>(std::min<uint64_t>(chunk.size(), bytes - written));
      if (std::fwrite(chunk.data(), 1, take, out) != take) std::exit(1);
      written += take;
      chunk.clear();
    }
  }
  if (std::fclose(out) != 0) std::exit(1);
}

// Keys from a list, each handed on only when the viewer next waits: the time between
// handing a key and the next wait is what that key took.
class TimedKeys : public KeySource {
 public:
  TimedKeys(std::vector<std::string> keys, Steady::time_point start)
      : keys_(std::move(keys)), handed_(start) {}

  std::optional<std::string> nextKey(std::optional<std::chrono::milliseconds>) override {
    const Steady::time_point now = Steady::now();
    took_.push_back(millisecondsBetween(handed_, now));
    if (next_ == keys_.size()) return std::string(key::kEsc);
    handed_ = Steady::now();
    return keys_[next_++];
  }

  // took()[0]: the opening; took()[i]: key i - 1.
  const std::vector<double>& took() const { return took_; }
  const std::vector<std::string>& keys() const { return keys_; }

 private:
  std::vector<std::string> keys_;
  size_t next_ = 0;
  Steady::time_point handed_;
  std::vector<double> took_;
};

void endTheSuite(Runtime& runtime) {
  runtime.endSuite(0);
}

// The keys of one run: down through the report a page and a line at a time, across to
// the right and back, up again.
std::vector<std::string> keyWalk() {
  std::vector<std::string> keys;
  auto add = [&keys](const std::string& key, int times) {
    for (int i = 0; i < times; ++i) keys.emplace_back(key);
  };
  add(key::kPgDn, 20);
  add(key::kDown, 20);
  add(key::kEnd, 3);
  add(key::kRight, 5);
  add(key::kTab, 5);
  add(key::kHome, 3);
  add(key::kUp, 20);
  add(key::kPgUp, 20);
  return keys;
}

const char* keyName(const std::string& key) {
  static const std::map<std::string, const char*> kNames = {
      {key::kPgDn, "PgDn"}, {key::kDown, "Down"}, {key::kEnd, "End"}, {key::kRight, "Right"},
      {key::kTab, "Tab"},   {key::kHome, "Home"}, {key::kUp, "Up"},   {key::kPgUp, "PgUp"}};
  return kNames.at(key);
}

// One viewing of the report in a process of its own; its samples go to standard output.
void viewOnce(const std::string& dir, const std::string& name, const std::string& bench) {
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child == 0) {
    BenchPlatform host(dir, "12-22-2026", "10:00:00");
    TimedKeys keys(keyWalk(), Steady::now());
    host.keyboard.setLiveSource(&keys);
    ProgramTable programs = builtInPrograms();
    for (ProgramEntry& entry : programs)
      if (sameProgramName(entry.name, "KP0000")) entry.main = &endTheSuite;
    SharedContext context;
    context.SuiteMode = 2;
    context.ExitKey = key::kF1;
    context.NormalFg = 7;
    context.NormalBg = 0;
    context.WindowFrameFg = 7;
    context.WindowFrameBg = 0;
    context.FunctionCode = 2;
    context.ReportRequest = "VIEW    " + name + "  ";
    Suite suite(host.platform, programs);
    const int status = suite.run("KP0BRRPT", context);
    if (status != 0 || keys.took().size() != keys.keys().size() + 1) {
      std::fprintf(stderr, "the viewer ended with status %d after %zu keys\n", status,
                   keys.took().size());
      std::_Exit(1);
    }
    std::map<std::string, std::vector<double>> byKey;
    for (size_t i = 0; i < keys.keys().size(); ++i)
      byKey[keyName(keys.keys()[i])].push_back(keys.took()[i + 1]);
    bench::sample(bench, "open", "ms", keys.took()[0]);
    for (const auto& [key, took] : byKey)
      bench::sample(bench, "key " + key, "ms", bench::median(took));
    bench::sample(bench, "slowest key", "ms",
                  *std::max_element(keys.took().begin() + 1, keys.took().end()));
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    bench::sample(bench, "peak memory", "MiB", static_cast<double>(usage.ru_maxrss) / 1024.0);
    std::fflush(stdout);
    std::_Exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::exit(1);
}

// The peak memory of a process that does nothing but start, for comparison.
void baselineMemory(const std::string& bench) {
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child == 0) {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    bench::sample(bench, "peak memory of the bench process itself", "MiB",
                  static_cast<double>(usage.ru_maxrss) / 1024.0);
    std::fflush(stdout);
    std::_Exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
}

}  // namespace
}  // namespace kps

int main(int argc, char** argv) {
  using namespace kps;
  const int runs = bench::runsWanted(argc, argv);
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/report_viewer_bench.XXXXXX";
  struct statvfs space {};
  if (::statvfs(pattern.substr(0, pattern.rfind('/')).c_str(), &space) != 0 ||
      static_cast<uint64_t>(space.f_bavail) * space.f_frsize < kFreeSpaceNeeded) {
    std::fprintf(stderr, "report_viewer_bench: less than 3 GiB free for its files\n");
    return 2;
  }
  if (::mkdtemp(pattern.data()) == nullptr) return 2;
  const std::string dir = pattern;
  struct Report {
    const char* bench;
    const char* name;
    uint64_t bytes;
    const char* lineEnd;
  };
  const Report reports[] = {
      {"viewer, 1 GiB without a line end", "ONELINE.R01", kOneLineBytes, ""},
      {"viewer, 64 MiB of lines ended by CR", "CRONLY.R01", kCrOnlyBytes, "\r"},
  };
  for (const Report& report : reports) {
    const std::string path = dir + "/" + report.name;
    writeReport(path, report.bytes, report.lineEnd);
    baselineMemory(report.bench);
    for (int run = 0; run < runs; ++run) {
      bench::sample(report.bench, "floor: read(2) of the file", "ms",
                    bench::millisecondsOf([&] { bench::readWholeFile(path); }));
      viewOnce(dir, report.name, report.bench);
    }
    std::filesystem::remove(path);
  }
  std::filesystem::remove(dir);
  return 0;
}

// The fault sweep: every batch program of the suite run on the demo store once for every
// write it makes failing (disk full), once for every read failing (device I/O), and once
// for the disk filling up after every byte count it reaches (sampled where a program
// reaches many: the first and last 25, every file's first write, and an even spread).
// Every run must end in the error trap's path or the program's own handling (a fault
// that only hits a log leaves the run as it would have been), never escape the suite,
// and leave every data file as it was before the run or as the run leaves it when
// nothing fails, record by record; a file replaced whole is the old one or the new.
// Each program's figures are printed as "SWEEP ..." lines.
#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "decode/decode_files.h"
#include "demo/demo_store.h"
#include "frame/context.h"
#include "frame/program.h"
#include "frame/run_log.h"
#include "platform/error.h"
#include "support/headless_suite.h"

namespace kps::test {
namespace {

// Store files by path relative to the store directory.
using Snapshot = std::map<std::string, std::string>;

void snapshotInto(const std::string& root, const std::string& relative, Snapshot& out) {
  const std::string path = relative.empty() ? root : root + "/" + relative;
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string child = relative.empty() ? name : relative + "/" + name;
    struct stat st;
    if (::lstat((root + "/" + child).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      snapshotInto(root, child, out);
    } else {
      out[child] = readHostFile(root + "/" + child);
    }
  }
  ::closedir(dir);
}

Snapshot snapshot(const std::string& root) {
  Snapshot files;
  snapshotInto(root, "", files);
  return files;
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string baseName(const std::string& path) {
  return upper(path.substr(path.rfind('/') + 1));
}

// A report file ("NAME.R" + store suffix): it is renamed into place whole, and an
// interrupted night may leave one where the report writer put it, before the queue
// moved it into its weekday folder.
bool isReportFile(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot != std::string::npos && name.size() == dot + 4 && name[dot + 1] == 'R' &&
         std::isdigit(static_cast<unsigned char>(name[dot + 2])) &&
         std::isdigit(static_cast<unsigned char>(name[dot + 3]));
}

// Logs, the printer's output and report files grow by design; they are not data files.
// Nor is the report queue's place, which an interrupted night leaves behind on purpose
// (it is replaced whole, so the next night knows where the queue stood).
bool isLogOrOutput(const std::string& path) {
  const std::string name = baseName(path);
  return name == "KPSRUN.LOG" || name == "KPDELOG" || name == "LPT1.TXT" || name == "KPDRQUE" ||
         isReportFile(name);
}

Snapshot dataFiles(Snapshot files) {
  std::erase_if(files, [](const auto& file) { return isLogOrOutput(file.first); });
  return files;
}

bool isTemporary(const std::string& path) {
  return path.size() > 4 && path.substr(path.size() - 4) == ".$$$";
}

// One batch program as the sweep runs it.
struct Scenario {
  std::string name;
  std::string program;  // started by name with `commandLine`
  std::string commandLine;
  std::string keys;
  bool coldStart = true;  // an empty context, as the kps command starts with
  std::function<void(HeadlessSuite&)> prepare;
  // Files that hold one whole (a calendar): the old file or the new one, never a mix.
  std::set<std::string> wholeFiles = {};
};

// The byte ranges a run wrote, by path relative to the store directory.
using Regions = std::map<std::string, std::vector<std::pair<uint64_t, uint64_t>>>;

struct Outcome {
  Regions written;
  int status = -1;
  bool trapped = false;  // KPDELOG got a line, or the trap could not log it
  bool crashed = false;
  bool jobFailed = false;
  std::string failure;
  Snapshot files;
};

Regions writtenRegions(HeadlessSuite& suite) {
  Regions regions;
  const std::string root = suite.dir.path() + "/";
  for (const std::string& entry : suite.disk.log()) {
    if (entry.rfind("write ", 0) != 0) continue;
    const size_t countAt = entry.rfind(' ');
    const size_t offsetAt = entry.rfind(' ', countAt - 1);
    const std::string name = entry.substr(6, offsetAt - 6);
    std::string path = suite.hostDisk.hostPath(name);
    if (path.rfind(root, 0) != 0) continue;  // on a diskette drive
    const uint64_t offset = std::stoull(entry.substr(offsetAt + 1, countAt - offsetAt - 1));
    const uint64_t count = std::stoull(entry.substr(countAt + 1));
    regions[path.substr(root.size())].emplace_back(offset, offset + count);
  }
  return regions;
}

class Sweep {
 public:
  explicit Sweep(const Scenario& scenario) : scenario_(scenario) {}

  // A run on a fresh demo store with `fault` set on the disk.
  Outcome run(const std::function<void(FaultDisk&)>& fault, Snapshot* before = nullptr,
              FaultDisk::Stats* stats = nullptr) {
    TempDir driveA;
    HeadlessSuite suite({{'A', driveA.path()}});
    DemoStoreSettings settings;
    settings.today = "12-22-2026";
    writeDemoStore(suite.hostDisk, settings);
    suite.clock.set("12-22-2026", "02:30:00");
    for (ProgramEntry& entry : suite.programs)
      if (sameProgramName(entry.name, "KP0000")) entry.main = &endsTheSuite;
    if (scenario_.coldStart) suite.context = SharedContext{};
    if (scenario_.prepare) scenario_.prepare(suite);
    suite.keys(scenario_.keys + "{Enter}{Enter}{Enter}");
    if (before) *before = snapshot(suite.dir.path());
    suite.disk.clearLog();
    if (fault) fault(suite.disk);
    Outcome outcome;
    try {
      SuiteRun run = suite.run(scenario_.program, scenario_.commandLine);
      outcome.status = run.status;
      outcome.failure = run.failure;
      outcome.jobFailed = run.jobFailed;
    } catch (const std::exception& escaped) {
      outcome.crashed = true;
      outcome.failure = escaped.what();
    }
    outcome.files = snapshot(suite.dir.path());
    outcome.written = writtenRegions(suite);
    auto log = outcome.files.find("KPDELOG");
    outcome.trapped = (log != outcome.files.end() && !log->second.empty()) ||
                      outcome.failure.find("error log cannot be written") != std::string::npos;
    if (stats) *stats = suite.disk.stats();
    return outcome;
  }

 private:
  const Scenario& scenario_;
};

// Every data file as before or as after, unit by unit: each range the run without a
// fault wrote (a record, or the part of one a program writes) is all as before or all as
// after, the bytes no write touched are as before, and the file ends at its old end, its
// new end or the end of one of those ranges; a file of `whole` is all as before or all as
// after. "" when so, else what is not.
std::string checkFiles(const Snapshot& before, const Outcome& clean, const Snapshot& now,
                       const std::set<std::string>& whole) {
  const Snapshot& after = clean.files;
  std::set<std::string> paths;
  for (const Snapshot* s : {&before, &after, &now})
    for (const auto& [path, bytes] : *s) paths.insert(path);
  auto get = [](const Snapshot& s, const std::string& path) -> const std::string* {
    auto found = s.find(path);
    return found == s.end() ? nullptr : &found->second;
  };
  for (const std::string& path : paths) {
    if (isLogOrOutput(path)) continue;
    if (isTemporary(path)) {
      if (get(now, path)) return path + ": a temporary file was left behind";
      continue;
    }
    const std::string* b = get(before, path);
    const std::string* a = get(after, path);
    const std::string* n = get(now, path);
    auto same = [](const std::string* x, const std::string* y) {
      return (x == nullptr && y == nullptr) || (x && y && *x == *y);
    };
    if (same(n, b) || same(n, a)) continue;
    auto regions = clean.written.find(path);
    if (n == nullptr || a == nullptr || regions == clean.written.end() || whole.count(path))
      return path + ": neither as before nor as after";
    const std::string old = b ? *b : std::string();
    std::set<uint64_t> ends = {old.size(), a->size()};
    std::vector<bool> covered(n->size(), false);
    for (const auto& [from, to] : regions->second) {
      ends.insert(to);
      if (from >= n->size()) continue;
      const uint64_t end = std::min<uint64_t>(to, n->size());
      const std::string part = n->substr(from, end - from);
      const bool asBefore = end <= old.size() && old.substr(from, end - from) == part;
      const bool asAfter = end <= a->size() && a->substr(from, end - from) == part;
      if (!asBefore && !asAfter)
        return path + ": bytes " + std::to_string(from) + "-" + std::to_string(end) +
               " neither as before nor as after (torn)";
      for (uint64_t i = from; i < end; ++i) covered[i] = true;
    }
    if (!ends.count(n->size()))
      return path + ": ends at " + std::to_string(n->size()) + ", inside a write (torn)";
    for (size_t i = 0; i < n->size(); ++i)
      if (!covered[i] && (i >= old.size() || old[i] != (*n)[i]))
        return path + ": byte " + std::to_string(i) + " changed by no write";
  }
  return "";
}

// Fault points 1..count, all of them when few, else the first and last 25, the points
// given (file boundaries) and an even spread, about `budget` in all.
std::vector<uint64_t> faultPoints(uint64_t count, const std::set<uint64_t>& boundaries,
                                  uint64_t budget = 120) {
  std::set<uint64_t> points;
  if (count <= budget) {
    for (uint64_t n = 1; n <= count; ++n) points.insert(n);
  } else {
    for (uint64_t n = 1; n <= 25; ++n) {
      points.insert(n);
      points.insert(count + 1 - n);
    }
    for (uint64_t b : boundaries)
      if (b >= 1 && b <= count) points.insert(b);
    for (uint64_t k = 1; k < budget / 2; ++k) points.insert(k * count / (budget / 2));
  }
  return {points.begin(), points.end()};
}

struct Tally {
  int runs = 0, completed = 0, trapped = 0, own = 0, crashed = 0, damaged = 0;
};

const std::vector<Scenario>& scenarios() {
  static const std::vector<Scenario> all = {
      {"night (KP0AUTO /DECODE)", "KP0AUTO", "/DECODE", "", true, {}},
      {"transfer job KP0FIN4", "KP0AUTO", "/P1,,,,KP0FIN4", "", true,
       [](HeadlessSuite& suite) { suite.context.ReturnProgram = "KP0000"; }},
      {"manual hourly decode KP0DMAN1", "KP0DMAN1", "", "", false,
       [](HeadlessSuite& suite) {
         // As the decode queue hands over for the demo's register.
         suite.context.DataPath = "DATA\\";
         suite.context.PollDate = "1221";
         suite.context.PollYear = "26";
         suite.context.DeviceIndex = 1;
         suite.context.DeviceTable[1][decode::kStoreField] = "001";
         suite.context.ReturnProgram = "KP0000";
       }},
      {"recipe costs KP0COST", "KP0AUTO", "/P,,,,KP0COST", "", true, {}},
      {"store copy KP0COPY",
       "KP0AUTO",
       "/P,,,,KP0COPY",
       "1{Enter}2{Enter}cccccccccccc{Down}{Enter}",
       true,
       {}},
      {"backup KP0BACK", "KP0AUTO", "/P,,,,KP0BACK", "{Enter}xxxxxxxx", true, {}},
      // The current date moved five weeks back (menu item 5), then "Save and exit".
      {"periods editor save KP0FIN1",
       "KP0AUTO",
       "/P,,,,KP0FIN1",
       "{Down}{Down}{Down}{Down}{Enter}11152026{F1}{Enter}",
       true,
       {},
       {"DATA/KPDFIN.001"}},
  };
  return all;
}

class FaultSweep : public ::testing::TestWithParam<size_t> {};

TEST_P(FaultSweep, EveryFaultEndsInTheTrapOrTheProgramsOwnHandlingAndLeavesFilesWhole) {
  const Scenario& scenario = scenarios()[GetParam()];
  Sweep sweep(scenario);
  Snapshot before;
  FaultDisk::Stats stats;
  const Outcome clean = sweep.run({}, &before, &stats);
  ASSERT_FALSE(clean.crashed) << clean.failure;
  ASSERT_FALSE(clean.trapped) << scenario.name << ": " << clean.failure << "\n"
                              << clean.files.at("KPDELOG") << "\n"
                              << clean.files.at("KPSRUN.LOG");
  ASSERT_GT(stats.writes, 0u) << scenario.name << " wrote nothing";

  struct Kind {
    const char* name;
    uint64_t count;
    std::set<uint64_t> boundaries;
    std::function<void(FaultDisk&, uint64_t)> set;
  };
  const Kind kinds[] = {
      {"write", stats.writes, stats.firstWrites,
       [](FaultDisk& d, uint64_t n) { d.failWrite(static_cast<int>(n), err::kDiskFull); }},
      {"read",
       stats.reads,
       {},
       [](FaultDisk& d, uint64_t n) { d.failRead(static_cast<int>(n), err::kDeviceIo); }},
      {"full", stats.bytesWritten, stats.firstBytes,
       [](FaultDisk& d, uint64_t n) { d.fillAfter("", n - 1); }},
  };
  for (const Kind& kind : kinds) {
    Tally tally;
    const std::vector<uint64_t> points = faultPoints(kind.count, kind.boundaries);
    for (uint64_t n : points) {
      const Outcome outcome = sweep.run([&](FaultDisk& d) { kind.set(d, n); });
      ++tally.runs;
      if (outcome.crashed) {
        ++tally.crashed;
        ADD_FAILURE() << scenario.name << ", " << kind.name << " fault " << n
                      << ": escaped the suite: " << outcome.failure;
        continue;
      }
      if (outcome.trapped) {
        ++tally.trapped;
      } else if (outcome.status == 0 && dataFiles(outcome.files) == dataFiles(clean.files)) {
        ++tally.completed;
      } else {
        ++tally.own;
      }
      const std::string damage = checkFiles(before, clean, outcome.files, scenario.wholeFiles);
      if (!damage.empty()) {
        ++tally.damaged;
        ADD_FAILURE() << scenario.name << ", " << kind.name << " fault " << n << ": " << damage;
      }
    }
    std::printf(
        "SWEEP %-32s %-5s %6llu points reached, %4d runs: %4d trap, %4d own handling, "
        "%4d finished as without the fault, %d crashes, %d damaged\n",
        scenario.name.c_str(), kind.name, static_cast<unsigned long long>(kind.count), tally.runs,
        tally.trapped, tally.own, tally.completed, tally.crashed, tally.damaged);
  }
}

// The error number of the last line of an error log ("PROG KP0DQUE  ERROR   61 ..."), 0
// for none.
int lastLoggedError(const std::string& errorLog) {
  const size_t at = errorLog.rfind("ERROR");
  return at == std::string::npos ? 0 : std::atoi(errorLog.c_str() + at + 5);
}

// A full disk at each of the night's last writes, its closing lines included, and at a
// spread before them: the run log's last job line (what the main menu shows), the run's
// outcome and the error log always agree; the line is never "ended normally" for a night
// that failed.
TEST(FaultSweepClosingLine, TheRunLogTheOutcomeAndTheErrorLogAgreeWhereverTheDiskFills) {
  const Scenario& night = scenarios()[0];
  Sweep sweep(night);
  FaultDisk::Stats stats;
  const Outcome clean = sweep.run({}, nullptr, &stats);
  ASSERT_EQ(clean.status, 0);
  std::set<uint64_t> points;
  const uint64_t bytes = stats.bytesWritten;
  for (uint64_t n = bytes > 600 ? bytes - 600 : 1; n <= bytes; n += 4) points.insert(n);
  for (uint64_t k = 1; k < 40; ++k) points.insert(k * bytes / 40);
  int agreeing = 0, failedRuns = 0;
  for (uint64_t n : points) {
    const Outcome outcome = sweep.run([&](FaultDisk& d) { d.fillAfter("", n - 1); });
    ASSERT_FALSE(outcome.crashed) << n << ": " << outcome.failure;
    const auto log = outcome.files.find("KPSRUN.LOG");
    ASSERT_NE(log, outcome.files.end()) << n;
    const std::optional<std::string> told = lastJobOutcome(log->second);
    ASSERT_TRUE(told) << n << "\n" << log->second;
    const bool failed = outcome.status != 0 || outcome.jobFailed;
    failedRuns += failed ? 1 : 0;
    EXPECT_EQ(told->find(" ended normally at ") != std::string::npos, !failed)
        << "full after " << n - 1 << " bytes: status " << outcome.status << ", " << *told;
    const auto errors = outcome.files.find("KPDELOG");
    const int logged = errors == outcome.files.end() ? 0 : lastLoggedError(errors->second);
    if (logged != 0) {
      EXPECT_NE(told->find("ended with error " + std::to_string(logged)), std::string::npos)
          << n << ": " << *told;
    }
    if (outcome.failure.find("error log cannot be written") != std::string::npos) {
      EXPECT_NE(told->find("ended with error "), std::string::npos) << n << ": " << *told;
    }
    ++agreeing;
  }
  std::printf("SWEEP night closing line: %zu points, %d failed nights, %d checked\n", points.size(),
              failedRuns, agreeing);
}

INSTANTIATE_TEST_SUITE_P(BatchPrograms, FaultSweep,
                         ::testing::Range<size_t>(0, scenarios().size()));

}  // namespace
}  // namespace kps::test

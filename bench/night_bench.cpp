// The night of a store with 32 P.O.S. devices, headless, from the decode queue to the
// print queue: for every device the close-of-day stand-in, the manual hourly decode, a
// special function and, once, the store's reports, then the message report and the end
// of the night. The outside programs are the built-in stand-ins; the special function is
// one that only hands back (the posting of the day belongs to the transfer job and is
// measured with it in BM_NightWithPosting, for information).
//
//   build/default/bench/night_bench
//
// Figures: "cpu_ms" (process CPU time of one night; target: under 50 ms),
// "handovers" (programs started in the night), "us_per_handover", and "ratio_to_floor":
// the night's CPU time divided by that of the least file work a hand-over can cost,
// measured in the same run (per hand-over, the device file opened, read and closed and
// one line appended to a log).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "decode/decode_files.h"
#include "demo/demo_store.h"
#include "frame/record.h"
#include "frame/record_file.h"
#include "frame/runtime.h"
#include "frame/suite.h"
#include "frame/text_file.h"
#include "platform/keys.h"
#include "platform/platform.h"

namespace {

using namespace kps;

constexpr size_t kDevices = 32;

double cpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// An outside special function that has nothing to do.
void handsBack(Runtime& runtime) {
  runtime.beginProgram("KP0SFC9", runtime.context().Revision);
  runtime.handOver(runtime.context().ReturnProgram);
}

struct Store {
  explicit Store(const std::string& codes) {
    dir = (std::filesystem::temp_directory_path() /
           ("kps-night-bench-" + std::to_string(::getpid()) + codes))
              .string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    HostDisk disk(dir, {});
    writeDemoStore(disk, DemoStoreSettings{});
    RecordFile devices(disk, "DATA\\KPDPCT", decode::kCommRecordLength);
    devices.truncate(0);
    for (size_t i = 1; i <= kDevices; ++i) {
      Record record(std::string(decode::kCommRecordLength, ' '));
      auto set = [&record](size_t j, const std::string& value) {
        record.setText(decode::kCommFields[j].offset, decode::kCommFields[j].width, value);
      };
      set(3, codes);
      set(5, "Y");
      set(7, "001");
      set(9, "KP0DMAN1");
      set(11, "4");
      devices.write(i, record);
    }
  }
  ~Store() { std::filesystem::remove_all(dir); }

  // Marks every device for decoding and gives headquarters a message, as every night.
  void prepareNight() {
    HostDisk disk(dir, {});
    RecordFile devices(disk, "DATA\\KPDPCT", decode::kCommRecordLength);
    for (uint64_t n = 1; n <= devices.recordCount(); ++n) devices.writePart(n, 14, "Y");
    replaceTextFile(disk, "msg.txt", {"STORE 001: cooler serviced, invoice to follow."});
    std::filesystem::remove(dir + "/KPSRUN.LOG");
  }

  std::string dir;
};

SharedContext startedForTheNight() {
  SharedContext c;
  c.SuiteMode = 2;
  c.ExitKey = key::kF1;
  c.HelpKey = "*&|^";
  c.KeyboardType = "I";
  c.DataPath = "DATA\\";
  c.StoreNumber = "001";
  c.PrinterCodes = "\x1b\x0f \x12  ";
  c.ModeFlags = std::string(29, ' ');
  c.ModeFlags[3] = 'A';
  return c;
}

struct NightResult {
  double cpu = 0;
  size_t handovers = 0;
  int status = -1;
};

NightResult runNight(Store& store) {
  store.prepareNight();
  HostDisk disk(store.dir, {});
  FixedClock clock("12-22-2026", "02:30:00");
  MemoryPrinter printer;
  Speaker speaker;
  Keyboard keyboard;
  Screen screen;
  HeadlessDisplay display;
  HostProcessRunner processes;
  Platform platform{disk,   clock,   printer,   speaker,   keyboard,
                    screen, display, processes, store.dir, false};
  ProgramTable programs = builtInPrograms();
  programs.push_back({"KP0SFC9", "bench", ProgramKind::kStandIn, &handsBack});
  Suite suite(platform, programs);
  NightResult result;
  suite.setTrace([&result](const std::string&, StartedAs) { ++result.handovers; });
  SharedContext context = startedForTheNight();
  double start = cpuSeconds();
  result.status = suite.run("KP0dQUE", context);
  result.cpu = cpuSeconds() - start;
  return result;
}

// Per hand-over: the device file opened, read whole and closed, and one log line appended.
double floorSeconds(Store& store, size_t handovers) {
  std::string devices = store.dir + "/DATA/KPDPCT";
  std::string log = store.dir + "/FLOOR.LOG";
  std::string line = "12-22-2026 02:30:00 KP0DQUE   Checking for special function codes...\r\n";
  char buffer[decode::kCommRecordLength * kDevices];
  double start = cpuSeconds();
  for (size_t i = 0; i < handovers; ++i) {
    int fd = ::open(devices.c_str(), O_RDONLY);
    benchmark::DoNotOptimize(::read(fd, buffer, sizeof buffer));
    ::close(fd);
    int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    benchmark::DoNotOptimize(::write(out, line.data(), line.size()));
    ::close(out);
  }
  double seconds = cpuSeconds() - start;
  std::filesystem::remove(log);
  return seconds;
}

void reportNight(benchmark::State& state, const std::string& codes) {
  Store store(codes);
  double night = 0;
  double floor = 0;
  size_t handovers = 0;
  for (auto _ : state) {
    NightResult result = runNight(store);
    if (result.status != 0) {
      state.SkipWithError("the night did not end by itself");
      return;
    }
    night += result.cpu;
    handovers = result.handovers;
    floor += floorSeconds(store, result.handovers);
    state.SetIterationTime(result.cpu);
  }
  auto nights = static_cast<double>(state.iterations());
  state.counters["cpu_ms"] = night / nights * 1e3;
  state.counters["handovers"] = static_cast<double>(handovers);
  state.counters["us_per_handover"] = night / nights / static_cast<double>(handovers) * 1e6;
  state.counters["ratio_to_floor"] = night / floor;
}

void BM_Night(benchmark::State& state) {
  reportNight(state, "9");
}

void BM_NightWithPosting(benchmark::State& state) {
  reportNight(state, "1");
}

}  // namespace

BENCHMARK(BM_Night)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_NightWithPosting)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();

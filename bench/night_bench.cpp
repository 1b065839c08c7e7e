// The night of a store with 32 P.O.S. devices as the store runs it: the whole
// `kps --headless /DECODE` process, from the decode queue to the print queue, with the
// real transfer job posting each device's totals (special function code 1), the manual
// hourly decode, the close-of-day stand-in, the store's daily reports and its system summary
// report (KPDSYSRP as the demo writes it), the message report and the end of the night. Measured:
// the process's CPU time (user + system, from wait4), against the floor of a process that does
// nothing (/bin/true) started the same way in the same run; and, as a detail, the same night run
// inside this process.
//
//   night_bench KPS_EXE [RUNS]        the samples (bench/run.sh prints the table)
//   night_bench --prepare DIR         writes the store in DIR and readies its night
//
// The night's clock is fixed (--now), so every run does the same work. Each measured night
// has a store of its own, written and put on the disk before the first run, as a store's
// files are when its night comes: a file system may spend time on a new file for each file
// removed in the seconds before (ext4 looks past the inodes freed in the last half
// minute), so nights run back to back in one store would each pay for the ones before.
// That case is kept as a detail.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_table.h"
#include "decode/decode_files.h"
#include "demo/demo_store.h"
#include "frame/record.h"
#include "frame/record_file.h"
#include "frame/suite.h"
#include "frame/text_file.h"
#include "headless_platform.h"
#include "platform/host_disk.h"
#include "platform/keys.h"
#include "platform/platform.h"

namespace {

using namespace kps;

constexpr size_t kDevices = 32;
constexpr const char* kNightDate = "12-22-2026";
constexpr const char* kNightTime = "02:30:00";

void writeStore(const std::string& dir) {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  HostDisk disk(dir, {});
  writeDemoStore(disk, DemoStoreSettings{});
  // 32 devices like the demo's first register, each with the transfer job.
  RecordFile devices(disk, "DATA\\KPDPCT", decode::kCommRecordLength);
  Record device = devices.read(1);
  device.setText(decode::kCommFields[3].offset, decode::kCommFields[3].width, "1");
  devices.truncate(0);
  for (size_t i = 1; i <= kDevices; ++i) devices.write(i, device);
  devices.flush();
}

// Marks every device for decoding and gives headquarters a message, as every night.
void prepareNight(const std::string& dir) {
  HostDisk disk(dir, {});
  RecordFile devices(disk, "DATA\\KPDPCT", decode::kCommRecordLength);
  for (uint64_t n = 1; n <= devices.recordCount(); ++n) devices.writePart(n, 14, "Y");
  devices.flush();
  replaceTextFile(disk, "msg.txt", {"STORE 001: cooler serviced, invoice to follow."});
  std::filesystem::remove(dir + "/KPSRUN.LOG");
}

// CPU time (user + system) of a child process running `argv` in `dir`, in milliseconds.
double childCpuMilliseconds(const std::string& dir, const std::vector<std::string>& argv) {
  pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    std::freopen("/dev/null", "w", stdout);
    std::vector<char*> args;
    for (const std::string& word : argv) args.push_back(const_cast<char*>(word.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s ended with status %d\n", argv[0].c_str(), WEXITSTATUS(status));
    std::exit(1);
  }
  auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) * 1e-3;
  };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double cpuMilliseconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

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

// The same night inside this process, from the decode queue on (no start-up).
double inProcessNightMilliseconds(const std::string& dir) {
  BenchPlatform host(dir, kNightDate, kNightTime);
  Platform& platform = host.platform;
  ProgramTable programs = builtInPrograms();
  Suite suite(platform, programs);
  SharedContext context = startedForTheNight();
  double start = cpuMilliseconds();
  int status = suite.run("KP0DQUE", context);
  double used = cpuMilliseconds() - start;
  if (status != 0) {
    std::fprintf(stderr, "the in-process night ended with status %d: %s\n", status,
                 suite.failure().c_str());
    std::exit(1);
  }
  return used;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--prepare") == 0) {
    writeStore(argv[2]);
    prepareNight(argv[2]);
    return 0;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: night_bench KPS_EXE [RUNS] | night_bench --prepare DIR\n");
    return 2;
  }
  std::string kps = std::filesystem::absolute(argv[1]).string();
  int runs = bench::runsWanted(argc - 1, argv + 1);
  std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("kps-night-bench-" + std::to_string(::getpid()));
  // A store for each night: the first warms the page cache, then two for each run.
  std::vector<std::string> stores;
  for (int n = 0; n < 1 + 2 * runs; ++n) {
    stores.push_back((root / ("store" + std::to_string(n))).string());
    writeStore(stores.back());
    prepareNight(stores.back());
  }
  const std::string repeated = (root / "repeated").string();
  writeStore(repeated);
  ::sync();
  const std::string bench = "night, 32 devices, real transfer job (CPU user+sys)";
  const std::vector<std::string> night = {kps, "--headless", "--now",
                                          std::string(kNightDate) + " " + kNightTime, "/DECODE"};
  childCpuMilliseconds(stores[0], night);
  for (int run = 0; run < runs; ++run) {
    const std::string& forProcess = stores[static_cast<size_t>(1 + 2 * run)];
    const std::string& inProcess = stores[static_cast<size_t>(2 + 2 * run)];
    bench::sample(bench, "floor: a process doing nothing (/bin/true)", "ms",
                  childCpuMilliseconds(forProcess, {"/bin/true"}));
    bench::sample(bench, "kps --headless /DECODE, whole process", "ms",
                  childCpuMilliseconds(forProcess, night));
    bench::sample(bench, "detail: the same night in this process", "ms",
                  inProcessNightMilliseconds(inProcess));
    prepareNight(repeated);
    bench::sample(bench, "detail: whole process, night after night in one store", "ms",
                  childCpuMilliseconds(repeated, night));
  }
  std::filesystem::remove_all(root);
  return 0;
}

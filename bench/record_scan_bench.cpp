// Scans a file of 1,000,000 records of 200 bytes through the record-file API and compares
// it with reading the same file in one large read, in the same run.
//
//   build/default/record_scan_bench
//
// The figure to look at is the "ratio_to_raw" counter of BM_RecordFileScan: the record
// scan's time divided by the raw read's time (target: at most 1.5); "ratio_to_streamed"
// compares it with reading the file in 256 KiB blocks, which costs no page faults.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "frame/record_file.h"
#include "platform/disk.h"

namespace {

constexpr size_t kRecords = 1'000'000;
constexpr size_t kLength = 200;

struct Fixture {
  std::string dir;
  Fixture() {
    dir = (std::filesystem::temp_directory_path() / "kps-record-scan-bench").string();
    std::filesystem::create_directories(dir);
    std::ofstream out(dir + "/SCAN.DAT", std::ios::binary | std::ios::trunc);
    std::string record(kLength, ' ');
    for (size_t n = 0; n < kRecords; ++n) {
      record[0] = static_cast<char>('A' + n % 26);
      out.write(record.data(), static_cast<std::streamsize>(record.size()));
    }
  }
  ~Fixture() { std::filesystem::remove_all(dir); }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

double rawReadSeconds() {
  std::string path = fixture().dir + "/SCAN.DAT";
  auto start = std::chrono::steady_clock::now();
  int fd = ::open(path.c_str(), O_RDONLY);
  std::string buffer(kRecords * kLength, '\0');
  size_t done = 0;
  while (done < buffer.size()) {
    ssize_t n = ::read(fd, buffer.data() + done, buffer.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  long sum = 0;
  for (size_t n = 0; n < kRecords; ++n) sum += buffer[n * kLength];
  benchmark::DoNotOptimize(sum);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A stricter baseline: the same bytes read in 256 KiB blocks into one reused buffer.
double rawStreamedSeconds() {
  std::string path = fixture().dir + "/SCAN.DAT";
  auto start = std::chrono::steady_clock::now();
  int fd = ::open(path.c_str(), O_RDONLY);
  std::string buffer(256 * 1024, '\0');
  long sum = 0;
  for (;;) {
    ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; i += static_cast<ssize_t>(kLength))
      sum += buffer[static_cast<size_t>(i)];
  }
  ::close(fd);
  benchmark::DoNotOptimize(sum);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double recordScanSeconds() {
  kps::HostDisk disk(fixture().dir, {});
  auto start = std::chrono::steady_clock::now();
  kps::RecordFile file(disk, "SCAN.DAT", kLength);
  kps::Record record(kLength);
  long sum = 0;
  uint64_t count = file.recordCount();
  for (uint64_t n = 1; n <= count; ++n) {
    file.read(n, record);
    sum += record.bytes()[0];
  }
  benchmark::DoNotOptimize(sum);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RawRead(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(rawReadSeconds());
}

void BM_RecordFileScan(benchmark::State& state) {
  double raw = 0;
  double streamed = 0;
  double scan = 0;
  for (auto _ : state) {
    raw += rawReadSeconds();
    streamed += rawStreamedSeconds();
    double s = recordScanSeconds();
    scan += s;
    state.SetIterationTime(s);
  }
  state.counters["ratio_to_raw"] = scan / raw;
  state.counters["ratio_to_streamed"] = scan / streamed;
}

}  // namespace

BENCHMARK(BM_RawRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RecordFileScan)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();

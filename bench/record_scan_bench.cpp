// A scan of 1,000,000 records of 200 bytes through the record-file API, decoding four
// fields of every record (a 20-byte name, two MBF singles and a 16-bit integer), against
// floors outside the suite's code in the same run: a read(2) loop of 256 KiB blocks into
// one reused buffer, and `cat` of the file to /dev/null. The records hold real values
// (names, prices and quantities that differ from record to record).
//
//   record_scan_bench [RUNS]      (bench/run.sh prints the table)

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "bench_table.h"
#include "frame/record_file.h"
#include "platform/disk.h"
#include "platform/host_disk.h"

namespace {

constexpr uint64_t kRecords = 1'000'000;
constexpr size_t kLength = 200;
constexpr size_t kNameOffset = 0;
constexpr size_t kNameWidth = 20;
constexpr size_t kPriceOffset = 20;
constexpr size_t kCostOffset = 24;
constexpr size_t kQuantityOffset = 28;

// Writes the file through the suite's own record code, so its values are what the
// programs store.
void writeScanFile(const std::string& dir) {
  kps::HostDisk disk(dir, {});
  kps::RecordFile file(disk, "SCAN.DAT", kLength);
  file.deferWrites();
  kps::Record record(std::string(kLength, ' '));
  uint64_t state = 12345;
  for (uint64_t n = 1; n <= kRecords; ++n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    auto r = static_cast<uint32_t>(state >> 33);
    record.setText(kNameOffset, kNameWidth, "ITEM " + std::to_string(r % 100000));
    record.setSingle(kPriceOffset, (r % 10000) / 100.0);
    record.setSingle(kCostOffset, (r % 7919) / 1000.0);
    record.setInteger(kQuantityOffset, static_cast<int16_t>(r % 30000));
    file.write(n, record);
  }
  file.flush();
}

// The floor: the same bytes in 256 KiB blocks into one reused buffer, one byte looked
// at per record.
double readLoop(const std::string& path) {
  static char buffer[256 * 1024];
  long sum = 0;
  int fd = ::open(path.c_str(), O_RDONLY);
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; i += static_cast<ssize_t>(kLength))
      sum += buffer[static_cast<size_t>(i)];
  }
  ::close(fd);
  return static_cast<double>(sum);
}

struct Totals {
  double price = 0;
  double cost = 0;
  long quantity = 0;
  size_t nameBytes = 0;
};

Totals recordScan(const std::string& dir) {
  kps::HostDisk disk(dir, {});
  kps::RecordFile file(disk, "SCAN.DAT", kLength);
  Totals totals;
  for (uint64_t n = 1, count = file.recordCount(); n <= count; ++n) {
    kps::RecordView record = file.view(n);
    std::string_view name = record.text(kNameOffset, kNameWidth);
    totals.nameBytes += static_cast<unsigned char>(name.back());
    totals.price += record.single(kPriceOffset);
    totals.cost += record.single(kCostOffset);
    totals.quantity += record.integer(kQuantityOffset);
  }
  return totals;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = bench::runsWanted(argc, argv);
  std::string dir =
      (std::filesystem::temp_directory_path() / ("kps-scan-bench-" + std::to_string(::getpid())))
          .string();
  std::filesystem::create_directories(dir);
  writeScanFile(dir);
  std::string path = dir + "/SCAN.DAT";
  const std::string bench = "scan 1,000,000 x 200 B";
  volatile double keep = 0;
  readLoop(path);  // the file in the page cache for every contender
  for (int run = 0; run < runs; ++run) {
    bench::sample(bench, "floor: read(2) 256 KiB blocks", "ms",
                  bench::millisecondsOf([&] { keep = keep + readLoop(path); }));
    bench::sample(bench, "cat > /dev/null", "ms", bench::commandMilliseconds({"cat", path}));
    bench::sample(bench, "record scan, 4 fields decoded", "ms", bench::millisecondsOf([&] {
                    Totals totals = recordScan(dir);
                    keep = keep + totals.price + totals.cost +
                           static_cast<double>(totals.quantity + totals.nameBytes);
                  }));
  }
  std::filesystem::remove_all(dir);
  return 0;
}

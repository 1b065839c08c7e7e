// The hand-over to an outside program after a sorted report of 1,000,000 records: the
// context written in its text form to a file and read back from it (what the suite does
// around an outside program, the program's own work aside), against the same bytes
// written with write(2) and read back with read(2) in the same run. The record order is
// that of a report sorted by a shuffled key (record numbers in no order), with the slots
// a report request sets and a device table as the decode queue leaves it.
//
//   context_text_bench [RUNS]      (target: at most 3x the floor; bench/run.sh prints
//                                   the table)

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench_table.h"
#include "frame/context.h"
#include "platform/host_file.h"
#include "platform/keys.h"

namespace {

using namespace kps;

constexpr int32_t kRecords = 1'000'000;

SharedContext sortedReportContext() {
  SharedContext c;
  c.SuiteMode = 2;
  c.ExitKey = key::kF1;
  c.HelpKey = "*&|^";
  c.DataPath = "DATA\\";
  c.ProgramPath = "PROGRAMS\\";
  c.NormalFg = 7;
  c.NormalBg = 1;
  c.StoreNumber = "001";
  c.StoreTitle = "  001-MAIN STREET                   ";
  c.ReportRequest = "RUNDISK FULL";
  c.ReportRecordCount = " " + std::to_string(kRecords);
  c.ReturnProgram = "kp0rque";
  c.Phase = 2;
  for (size_t device = 1; device <= 4; ++device)
    for (size_t field = 1; field < SharedContext::kDeviceColumns; ++field)
      c.DeviceTable[device][field] = "F" + std::to_string(field) + "%" + std::to_string(device);
  c.DeviceCount = 4;
  c.WorkList[1] = "SUMMARY DONE";
  c.SortCount = kRecords;
  c.RecordOrder.resize(static_cast<size_t>(kRecords) + 1);
  std::iota(c.RecordOrder.begin() + 1, c.RecordOrder.end(), 1);
  std::shuffle(c.RecordOrder.begin() + 1, c.RecordOrder.end(), std::mt19937(24));
  return c;
}

void writeWithWrite(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) std::exit(2);
  for (size_t at = 0; at < bytes.size();) {
    const ssize_t written = ::write(fd, bytes.data() + at, bytes.size() - at);
    if (written <= 0) std::exit(2);
    at += static_cast<size_t>(written);
  }
  ::close(fd);
}

std::string readWithRead(const std::string& path, size_t size) {
  std::string bytes(size, '\0');
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) std::exit(2);
  for (size_t at = 0; at < size;) {
    const ssize_t got = ::read(fd, bytes.data() + at, size - at);
    if (got <= 0) std::exit(2);
    at += static_cast<size_t>(got);
  }
  ::close(fd);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = bench::runsWanted(argc, argv);
  const std::string bench = "context_text_bench";
  const std::string dir = std::filesystem::temp_directory_path() / "kps-context-bench";
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/context.txt";
  const SharedContext context = sortedReportContext();
  const std::string text = writeContextText(context);

  // The form itself: what is read back writes the same bytes, the record order whole.
  writeWholeHostFile(path, text);
  const SharedContext back = parseContextText(*readWholeHostFile(path, kMaxContextTextBytes));
  if (back.RecordOrder != context.RecordOrder || writeContextText(back) != text) {
    std::fprintf(stderr, "the context did not survive its round trip\n");
    return 1;
  }
  std::printf("note\tcontext of a sorted report of %d records: %zu bytes of text\n", kRecords,
              text.size());

  // Each round's ratio to the floor of that round too: on a shared host the speed drifts.
  std::vector<double> ratios;
  for (int i = 0; i < runs; ++i) {
    const double floor = bench::millisecondsOf([&] {
      writeWithWrite(path, text);
      if (readWithRead(path, text.size()).size() != text.size()) std::exit(2);
    });
    bench::sample(bench, "floor: the bytes by write(2), then read(2)", "ms", floor);
    SharedContext received;
    const double roundTrip = bench::millisecondsOf([&] {
      writeWholeHostFile(path, writeContextText(context));
      received = parseContextText(*readWholeHostFile(path, kMaxContextTextBytes));
    });
    bench::sample(bench, "context written as text, then read back (<= 3x)", "ms", roundTrip);
    ratios.push_back(roundTrip / floor);
    if (received.RecordOrder.size() != context.RecordOrder.size()) return 1;
    bench::sample(bench, "  of which writeContextText", "ms", bench::millisecondsOf([&] {
                    if (writeContextText(context).size() != text.size()) std::exit(1);
                  }));
    bench::sample(bench, "  of which parseContextText", "ms", bench::millisecondsOf([&] {
                    if (parseContextText(text).SortCount != kRecords) std::exit(1);
                  }));
  }
  std::printf("note\tcontext round trip to its floor within each round, median: %.2fx\n",
              bench::median(ratios));
  std::filesystem::remove_all(dir);
  return 0;
}

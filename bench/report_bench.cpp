// The report writer over a sales item file of 1,000,000 records of 200 bytes (fields 1 name,
// 2 price, 3 category, 4 quantity as the layout places them; categories in runs, names and
// figures varied), each report run as a whole `kps` process, against a read(2) loop over
// the same file in the same run:
//
//   (a) summary    KP0870 alone, unsorted: the records with a quantity above 0, a group per
//                  category with quantity and amount subtotals, no detail lines
//                  (target: at most 2x the floor)
//   (b) full       KP0850 -> KP0860 -> KP0870: sorted by category and name, grouped by
//                  category, a detail line per record with the amount (price x quantity)
//                  and its totals, written to the report file (target: at most 7x)
//
//   build/default/bench/report_bench [runs] [other-kps]
//
// Default 5 runs; medians reported. With another kps executable (an older build), each
// round runs its (a) and (b) too, right after this build's, so the two compare in one run.
//
// Prints one line per measurement: median, min and max in ms and the median's ratio to
// the floor's median; then the median of each round's ratio to that round's floor, and the
// size of each report file.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_table.h"
#include "demo/demo_store.h"
#include "frame/context.h"
#include "frame/text_file.h"
#include "platform/disk.h"
#include "platform/host_disk.h"
#include "platform/keys.h"
#include "reports/data_sources.h"

namespace {

using namespace kps;

constexpr uint64_t kRecords = 1'000'000;
constexpr int kCategories = 20;

// The sales item file: categories in runs of varied length, a name, a price and a
// quantity per record (about one in eight sold nothing).
void writeSalesItems(Disk& disk) {
  std::mt19937 random(14);
  DataFile items(disk, "DATA\\KPDITEM.001", dataLayout(kSalesItemLayoutNumber),
                 RecordCounting::kWholeRecords);
  items.blank();
  const uint64_t perCategory = kRecords / kCategories;
  for (uint64_t r = 1; r <= kRecords; ++r) {
    const int category =
        static_cast<int>(std::min<uint64_t>((r - 1) / perCategory, kCategories - 1)) + 1;
    items.setText(1, "ITEM " + std::to_string(random() % 900000 + 100000));
    items.setNumber(2, static_cast<double>(random() % 2000 + 49) / 100);
    items.setNumber(3, category);
    items.setNumber(4, random() % 8 == 0 ? 0 : static_cast<double>(random() % 300));
    items.write(r);
  }
}

std::vector<std::string> salesTemplate(bool summary) {
  return {
      templateLine('A', {{2, "3"}, {4, "DATA\\"}, {26, "N"}, {27, summary ? "S" : " "}}),
      templateLine('B', {{2, "ITEM SALES"}, {32, "CATEGORY"}, {52, "Y"}, {69, "S"}}),
      templateLine('C', {{2, "F4 > 0"}}),
      templateLine('D', {{2, "       ITEM NAME            PRICE    QTY      AMOUNT"}}),
      templateLine('E', {{2, "       ------------------  ------  -----  ----------"}}),
      templateLine('H', {{2, "A"}, {5, " 01"}, {50, "A"}}),
      templateLine('H', {{2, "N"}, {5, " 02"}, {10, "F2"}, {50, "B"}}),
      templateLine('H', {{2, "N"}, {5, " 04"}, {9, "Y"}, {10, "F4"}, {50, "C"}}),
      templateLine('H', {{2, "N"}, {9, "Y"}, {10, "F2 * F4"}, {50, "D"}}),
  };
}

std::vector<std::string> salesPreprocessed(const std::string& secondSort) {
  std::vector<std::string> pre = {"0111", "00", " abc", "3", "ASIS", "3", secondSort, "0", "S80",
                                  "", "abcd", "4", "  ab", "2", "aAbBcCdDe",
                                  // formats, literals, line width
                                  "\\                \\", "###.##", "#########", "############.##",
                                  "", "  ", "  ", "  ", "", "61",
                                  // columns A-D
                                  "", "+0100100000", "+0100300000", "*0100101003"};
  pre.resize(pre.size() + 22 + 26);
  pre.insert(pre.end(), {">0100301601", "0", "end", "end"});
  return pre;
}

struct Store {
  Store() {
    dir = (std::filesystem::temp_directory_path() /
           ("kps-report-bench-" + std::to_string(::getpid())))
              .string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    HostDisk disk(dir, {});
    writeDemoStore(disk, DemoStoreSettings{});
    writeSalesItems(disk);
    replaceTextFile(disk, "DATA\\SUMMARY.RPT", salesTemplate(true));
    replaceTextFile(disk, "DATA\\SUMMARY.PRE", salesPreprocessed("0"));
    replaceTextFile(disk, "DATA\\FULL.RPT", salesTemplate(false));
    replaceTextFile(disk, "DATA\\FULL.PRE", salesPreprocessed("1"));
    writeContext("summary.ctx", "KP0870", "MENDISK SUMMARY");
    writeContext("full.ctx", "KP0850", "MENDISK FULL");
  }
  // KPS_BENCH_KEEP=1 leaves the store for a closer look.
  ~Store() {
    if (std::getenv("KPS_BENCH_KEEP") == nullptr) std::filesystem::remove_all(dir);
  }

  void writeContext(const std::string& name, const std::string& program,
                    const std::string& request) {
    SharedContext c;
    c.SuiteMode = 2;
    c.ExitKey = key::kF1;
    c.DataPath = "DATA\\";
    c.StoreNumber = "001";
    c.NormalFg = 7;
    c.NormalBg = 1;
    c.ReportRequest = request;
    c.ReportRecordCount = " " + std::to_string(kRecords);
    c.WorkList[1] = program == "KP0850" ? "SUMMARY DONE" : "";
    HostDisk disk(dir, {});
    TextFileWriter out(disk, name, TextMode::kOutput);
    out.write(writeContextText(c));
    out.close();
  }

  std::string dir;
};

// One whole `kps` process in the store directory; it must end the suite with status 0 (or
// 3, waiting in the main menu after the report). False when kps has no such program.
bool runKps(const std::string& dir, const std::string& context, const std::string& program,
            const char* executable = KPS_EXECUTABLE) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(2);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::execl(executable, "kps", "--headless", "--context", context.c_str(), "--run", program.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 2) return false;
  if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 3)) {
    std::fprintf(stderr, "kps %s failed: status %d\n", program.c_str(), status);
    std::exit(1);
  }
  return true;
}

struct Figures {
  std::vector<double> runs;
  double median() {
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
  }
};

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const char* other = argc > 2 ? argv[2] : nullptr;
  Store store;
  const std::string data = store.dir + "/DATA/KPDITEM.001";
  Figures floor, summary, full, otherSummary, otherFull;
  // Each round's ratio to the floor read in that round: on a machine whose speed drifts
  // from minute to minute (a shared host), the ratio of two medians mixes moments.
  std::vector<double> summaryToFloor, fullToFloor;
  // Each measure starts with the disk written back: the 71 MB a full report leaves to the
  // kernel's writeback would otherwise be written during the next measure.
  for (int i = 0; i < runs; ++i) {
    ::sync();
    floor.runs.push_back(bench::millisecondsOf([&] { bench::readWholeFile(data); }));
    ::sync();
    summary.runs.push_back(
        bench::millisecondsOf([&] { runKps(store.dir, "summary.ctx", "KP0870"); }));
    bool ran = true;
    ::sync();
    const double ms = bench::millisecondsOf([&] { ran = runKps(store.dir, "full.ctx", "KP0850"); });
    if (ran) full.runs.push_back(ms);
    summaryToFloor.push_back(summary.runs.back() / floor.runs.back());
    if (ran) fullToFloor.push_back(ms / floor.runs.back());
    if (other == nullptr) continue;
    ::sync();
    otherSummary.runs.push_back(
        bench::millisecondsOf([&] { runKps(store.dir, "summary.ctx", "KP0870", other); }));
    ::sync();
    const double otherMs =
        bench::millisecondsOf([&] { ran = runKps(store.dir, "full.ctx", "KP0850", other); });
    if (ran) otherFull.runs.push_back(otherMs);
  }
  const double base = floor.median();
  std::printf("%-34s %9s %9s %9s %7s\n", "1,000,000 x 200 B sales items", "median", "min", "max",
              "ratio");
  auto row = [&](const char* name, Figures& f, double target) {
    if (f.runs.empty()) {
      std::printf("%-34s (not run: this kps has no front end or sort step)\n", name);
      return;
    }
    const double median = f.median();
    std::printf(
        "%-34s %9.1f %9.1f %9.1f %6.2fx%s\n", name, median, f.runs.front(), f.runs.back(),
        median / base,
        target > 0 ? (median / base <= target ? "  (target met)" : "  (target missed)") : "");
  };
  row("floor: read(2), 256 KiB blocks", floor, 0);
  row("(a) summary, unsorted (<= 2x)", summary, 2);
  row("(b) sorted full report (<= 7x)", full, 7);
  if (other != nullptr) {
    row("(a) summary, the other kps", otherSummary, 2);
    row("(b) sorted full, the other kps", otherFull, 7);
  }
  std::printf("ratio within each round, median: (a) %.2fx", bench::median(summaryToFloor));
  if (!fullToFloor.empty()) std::printf("  (b) %.2fx", bench::median(fullToFloor));
  std::printf("\n");
  for (const char* name : {"/DATA/SUMMARY.R01", "/DATA/FULL.R01"}) {
    std::error_code error;
    const auto size = std::filesystem::file_size(store.dir + name, error);
    std::printf("report file %-22s %12ju bytes\n", name + 6,
                static_cast<uintmax_t>(error ? 0 : size));
  }
  return 0;
}

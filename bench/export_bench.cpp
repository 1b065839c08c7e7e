// kps-data export over a sales item file of 1,000,000 records of 200 bytes, every one of
// its 55 fields holding a value (names, prices and amounts in cents, counts, flags), each
// export a whole process, side by side in the same rounds with what it is held against:
//
//   CSV   kps-data export KPDITEM.001 --out items.csv
//         against sqlite3 -csv DB 'select * from items' > sqlite.csv, the same rows from
//         its own database (imported beforehand)             target: at most 0.5x sqlite3
//         and the floor: cat of the input, then a write of as many bytes as the CSV
//         (head -c N /dev/zero > floor.out)                   target: at most 4x the floor
//   XLSX  kps-data export KPDITEM.001 --format xlsx --out items.xlsx
//         against xlsx_minimal items.csv minimal.xlsx: libxlsxwriter alone writing the same
//         cells (constant-memory mode, as the export)        target: at most 1.3x
//
//   build/default/bench/export_bench [csv-rounds] [xlsx-rounds]   (default 5 and 3)
//   build/default/bench/export_bench --prepare DIR                 (the file alone)
//
// Medians of the rounds, min and max; peak memory (maximum resident set) of each process.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_table.h"
#include "platform/host_disk.h"
#include "reports/data_sources.h"

namespace {

using namespace kps;

constexpr uint64_t kRecords = 1'000'000;

const char* const kNames[] = {"CHEESEBURGER",     "HAMBURGER",   "FRIES LARGE",   "FRIES SMALL",
                              "CHICKEN SANDWICH", "COLA MEDIUM", "SHAKE VANILLA", "APPLE PIE",
                              "SALAD GARDEN",     "COFFEE"};

// Every field of the sales item layout holds a value of its kind.
void writeSalesItems(const std::string& dir) {
  HostDisk disk(dir, {});
  std::mt19937 random(26);
  DataFile items(disk, "KPDITEM.001", dataLayout(kSalesItemLayoutNumber),
                 RecordCounting::kWholeRecords);
  items.deferWrites();
  items.blank();
  const std::vector<FieldView> views = items.fields().views();
  for (uint64_t r = 1; r <= kRecords; ++r) {
    for (const FieldView& view : views) {
      switch (view.kind) {
        case 'A':
          if (view.number == 1)
            items.setText(1, std::string(kNames[random() % 10]).substr(0, 11) + " " +
                                 std::to_string(random() % 900000 + 100000));
          else if (view.number == 46)
            items.setText(46, random() % 3 == 0 ? "N" : "Y");
          else
            items.setText(view.number, "CATEGORY " + std::to_string(random() % 40 + 1));
          break;
        case 'S':
          items.setNumber(view.number, static_cast<double>(random() % 500000) / 100);
          break;
        default:
          items.setNumber(view.number, static_cast<double>(random() % 1000));
      }
    }
    items.write(r);
  }
  items.flush();
}

using Ran = bench::CommandRun;

Ran runProcess(const std::vector<std::string>& command, const std::string& dir,
               const std::string& out = "/dev/null") {
  return bench::runCommand(command, dir, out);
}

struct Measure {
  std::string name;
  double target = 0;  // ratio to `against`, 0: none
  Measure* against = nullptr;
  std::vector<double> runs{};
  long peakKilobytes = 0;

  void add(const Ran& ran) {
    runs.push_back(ran.milliseconds);
    peakKilobytes = std::max(peakKilobytes, ran.peakKilobytes);
  }
  double median() const { return bench::median(runs); }
};

void printRow(const Measure& m) {
  std::vector<double> sorted = m.runs;
  std::sort(sorted.begin(), sorted.end());
  std::printf("%-44s %9.1f %9.1f %9.1f %9.1f MB", m.name.c_str(), m.median(), sorted.front(),
              sorted.back(), static_cast<double>(m.peakKilobytes) / 1024);
  if (m.against != nullptr) {
    const double ratio = m.median() / m.against->median();
    std::printf("  %5.2fx %s", ratio, m.against->name.c_str());
    if (m.target > 0) std::printf(ratio <= m.target ? " (target met)" : " (target missed)");
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--prepare") {  // the file alone, for a profile
    writeSalesItems(argv[2]);
    return 0;
  }
  const int csvRounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const int xlsxRounds = argc > 2 ? std::max(0, std::atoi(argv[2])) : 3;
  const std::string dir =
      std::filesystem::temp_directory_path() / ("kps-export-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::fprintf(stderr, "writing %llu sales items...\n", static_cast<unsigned long long>(kRecords));
  writeSalesItems(dir);
  const std::string data = KPS_DATA_EXECUTABLE;
  // sqlite3's own database of the same rows: the export's CSV imported.
  runProcess({data, "export", "KPDITEM.001", "--out", "items.csv"}, dir);
  runProcess({"sqlite3", "items.db", ".import --csv items.csv items"}, dir);
  const auto csvBytes = std::filesystem::file_size(dir + "/items.csv");
  const std::string head = "head -c " + std::to_string(csvBytes) + " /dev/zero";

  Measure floor{"floor: cat input, write as many bytes"};
  Measure sqlite{"sqlite3 -csv DB 'select * from items'"};
  Measure csv{"kps-data export (CSV)", 0.5, &sqlite};
  Measure csvFloor{"  the same against the floor", 4, &floor};
  Measure minimal{"xlsx_minimal: libxlsxwriter, same cells"};
  Measure xlsx{"kps-data export --format xlsx", 1.3, &minimal};
  for (int i = 0; i < csvRounds; ++i) {
    ::sync();
    const Ran cat = runProcess({"cat", "KPDITEM.001"}, dir);
    const Ran write = runProcess({"sh", "-c", head}, dir, dir + "/floor.out");
    floor.add(
        {cat.milliseconds + write.milliseconds, std::max(cat.peakKilobytes, write.peakKilobytes)});
    ::sync();
    sqlite.add(runProcess({"sqlite3", "-csv", "items.db", "select * from items"}, dir,
                          dir + "/sqlite.csv"));
    ::sync();
    csv.add(runProcess({data, "export", "KPDITEM.001", "--out", "items.csv"}, dir));
  }
  csvFloor.runs = csv.runs;
  csvFloor.peakKilobytes = csv.peakKilobytes;
  for (int i = 0; i < xlsxRounds; ++i) {
    ::sync();
    minimal.add(runProcess({XLSX_MINIMAL_EXECUTABLE, "items.csv", "minimal.xlsx"}, dir));
    ::sync();
    xlsx.add(runProcess({data, "export", "KPDITEM.001", "--format", "xlsx", "--out", "items.xlsx"},
                        dir));
  }
  std::printf("%-44s %9s %9s %9s %12s\n", "1,000,000 sales items x 55 fields (ms)", "median", "min",
              "max", "peak memory");
  for (const Measure* m : {&floor, &sqlite, &csv, &csvFloor}) printRow(*m);
  if (xlsxRounds > 0)
    for (const Measure* m : {&minimal, &xlsx}) printRow(*m);
  std::printf("CSV %ju bytes (sqlite3's %ju)\n", static_cast<uintmax_t>(csvBytes),
              static_cast<uintmax_t>(std::filesystem::file_size(dir + "/sqlite.csv")));
  std::filesystem::remove_all(dir);
  return 0;
}

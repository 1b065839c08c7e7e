// The report writer's sort on 1,000,000 sales items: building the sort keys from the data
// file (fields 3, the category, then 1, the name) and ordering the records, against
// `sort --parallel=1` of the same keys written one per line, in the same run. The keys
// sort writes are checked against the order found here. Two files: named items (names of
// words, categories at random: keys that vary in more than 64 bits) and numbered items
// ("ITEM" and six digits, categories in runs, as the report bench has them). The keys
// are given up to the sort, as the sort step gives them. The key building is also set
// beside a read(2) loop over the file in 256 KiB blocks, and the sorting beside
// std::sort of as many 64-bit words (one a key, its bytes folded).
//
//   report_sort_bench [records]      (default: 1000000)
//
// Prints the median of seven runs of each (wall clock, and CPU time beside it) and their
// ratio (target: sort at least 3x the key building and sorting).

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "bench_table.h"
#include "platform/disk.h"
#include "platform/host_disk.h"
#include "reports/data_sources.h"
#include "reports/preprocessed_template.h"
#include "reports/sort_keys.h"

namespace kps {
namespace {

constexpr int kRuns = 7;
constexpr int kSalesItemSource = 3;

class Random {
 public:
  uint64_t next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return state_ >> 33;
  }
  size_t below(size_t n) { return static_cast<size_t>(next() % n); }

 private:
  uint64_t state_ = 13;
};

const char* const kWords[] = {"BURGER", "CHEESE", "FRIES",  "SHAKE", "CHICKEN", "SALAD",
                              "COLA",   "COFFEE", "APPLE",  "PIE",   "WRAP",    "TACO",
                              "SUNDAE", "NUGGET", "FISH",   "BACON", "DOUBLE",  "DELUXE",
                              "ONION",  "RINGS",  "MUFFIN", "TEA",   "COOKIE",  "BISCUIT"};
const char* const kSizes[] = {" SM", " MD", " LG", " KIDS", ""};

// One record's name and category; `r` counts from 0 to count - 1.
struct Item {
  std::string name;
  double category;
};
using ItemMaker = Item (*)(Random&, size_t r, size_t count);

// Names of two words and a size, categories at random.
Item namedItem(Random& random, size_t, size_t) {
  std::string name = std::string(kWords[random.below(std::size(kWords))]) + " " +
                     kWords[random.below(std::size(kWords))] + kSizes[random.below(5)];
  return {name, static_cast<double>(1 + random.below(30))};
}

// "ITEM" and six digits, 20 categories in runs.
Item numberedItem(Random& random, size_t r, size_t count) {
  constexpr size_t kCategories = 20;
  const size_t perCategory = std::max<size_t>(count / kCategories, 1);
  return {"ITEM " + std::to_string(random.below(900000) + 100000),
          static_cast<double>(std::min(r / perCategory, kCategories - 1) + 1)};
}

// A sales item file of `count` records with real-looking names, prices, categories and
// quantities, written in one piece.
void writeSalesItems(const std::string& hostPath, size_t count, ItemMaker makeItem) {
  std::filesystem::path dir = std::filesystem::path(hostPath).parent_path();
  HostDisk disk(dir.string(), {});
  std::string bytes;
  {
    DataFile file(disk, "SCRATCH.DAT", dataLayout(kSalesItemLayoutNumber),
                  RecordCounting::kWholeRecords);
    Random random;
    bytes.reserve(count * file.recordLength());
    for (size_t r = 0; r < count; ++r) {
      file.blank();
      const Item item = makeItem(random, r, count);
      file.setText(1, item.name);
      file.setNumber(2, static_cast<double>(99 + random.below(900)) / 100);
      file.setNumber(3, item.category);
      file.setNumber(4, static_cast<double>(random.below(500)));
      bytes += file.record().bytes();
    }
  }
  std::filesystem::remove(dir / "SCRATCH.DAT");
  std::ofstream(hostPath, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// CPU seconds (user + system) of this process, and of the children waited for.
double cpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double childCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

SortKeyTable buildKeys(Disk& disk) {
  DataFile file = openDataSource(disk, kSalesItemSource, "", "001", RecordCounting::kNearestRecord);
  PreprocessedTemplate pre;
  pre.fieldKinds = "ASISIIII";
  pre.sortFields = {3, 1, 0};
  return buildSortKeys(file, SortKeyBuilder(pre, file), [] {});
}

struct Sorted {
  std::vector<int32_t> order;
  double buildSeconds = 0;
  double sortSeconds = 0;
};

// What the front end and the sort step do: one key per record, then the order, the keys
// given up to the sort as the sort step gives them.
Sorted buildAndSort(Disk& disk) {
  auto start = std::chrono::steady_clock::now();
  SortKeyTable keys = buildKeys(disk);
  const size_t count = keys.size() - 1;
  Sorted result;
  result.order.resize(count + 1);
  std::iota(result.order.begin(), result.order.end(), 0);
  result.buildSeconds = seconds(start);
  start = std::chrono::steady_clock::now();
  sortRecordOrder(std::move(keys), result.order, count);
  result.sortSeconds = seconds(start);
  return result;
}

// One 64-bit word a key (its bytes folded), for std::sort as the floor of a sort of words.
std::vector<uint64_t> wordsOfKeys(const SortKeyTable& keys) {
  std::vector<uint64_t> words(keys.size() - 1);
  for (size_t r = 1; r < keys.size(); ++r) {
    const std::string_view key = keys[r];
    uint64_t word = 0;
    for (size_t at = 0; at + 8 <= key.size(); at += 8) {
      uint64_t part;
      std::memcpy(&part, key.data() + at, sizeof part);
      word = std::rotl(word, 13) ^ part;
    }
    words[r - 1] = word;
  }
  return words;
}

// Both sides run on one CPU (sort inherits the affinity), so that they meet the same
// core, caches and memory.
void stayOnThisCpu() {
  const int cpu = sched_getcpu();
  if (cpu < 0) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  sched_setaffinity(0, sizeof set, &set);
}

bool runFile(const char* title, size_t records, ItemMaker makeItem) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / "kps-report-sort-bench";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string dataPath = (dir / "KPDITEM.001").string();
  writeSalesItems(dataPath, records, makeItem);
  HostDisk disk(dir.string(), {});

  std::vector<double> ours;
  std::vector<double> oursCpu;
  std::vector<double> building;
  std::vector<double> sorting;
  std::vector<double> reading;
  std::vector<double> wordSorting;
  const SortKeyTable keys = buildKeys(disk);
  const std::vector<uint64_t> words = wordsOfKeys(keys);
  Sorted sorted;
  for (int i = 0; i < kRuns; ++i) {
    auto start = std::chrono::steady_clock::now();
    bench::readWholeFile(dataPath);  // the floor of the key building
    reading.push_back(seconds(start));
    sorted = Sorted{};
    const double cpu = cpuSeconds();
    start = std::chrono::steady_clock::now();
    sorted = buildAndSort(disk);
    ours.push_back(seconds(start));
    oursCpu.push_back(cpuSeconds() - cpu);
    building.push_back(sorted.buildSeconds);
    sorting.push_back(sorted.sortSeconds);
    std::vector<uint64_t> unsorted = words;
    start = std::chrono::steady_clock::now();
    std::sort(unsorted.begin(), unsorted.end());  // the floor of the sort
    wordSorting.push_back(seconds(start));
  }

  const std::string keysPath = (dir / "keys.txt").string();
  const std::string outPath = (dir / "sorted.txt").string();
  {
    std::ofstream out(keysPath, std::ios::binary);
    for (size_t r = 1; r <= records; ++r) out << keys[r] << '\n';
  }
  const std::string command = "LC_ALL=C sort --parallel=1 " + keysPath + " -o " + outPath;
  std::vector<double> floor;
  std::vector<double> floorCpu;
  for (int i = 0; i < kRuns; ++i) {
    const double cpu = childCpuSeconds();
    auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "sort failed\n");
      return false;
    }
    floor.push_back(seconds(start));
    floorCpu.push_back(childCpuSeconds() - cpu);
  }

  std::ifstream check(outPath, std::ios::binary);
  std::string line;
  for (size_t i = 1; i <= records; ++i) {
    std::getline(check, line);
    if (line != keys[static_cast<size_t>(sorted.order[i])]) {
      std::fprintf(stderr, "%s: order differs from sort's at line %zu\n", title, i);
      return false;
    }
  }
  std::filesystem::remove_all(dir);

  const double a = bench::median(ours);
  const double b = bench::median(floor);
  const double read = bench::median(reading);
  const double build = bench::median(building);
  std::printf("%s: %zu records, keys of %zu bytes\n", title, records, keys.width());
  std::printf("  keys + sort (median of %d)     %7.1f ms\n", kRuns, 1000 * a);
  std::printf("    building the keys            %7.1f ms  (%.2fx the read(2) floor)\n",
              1000 * build, build / read);
  const double sort = bench::median(sorting);
  const double wordSort = bench::median(wordSorting);
  std::printf("    sorting them                 %7.1f ms  (%.2fx std::sort of a word a key)\n",
              1000 * sort, sort / wordSort);
  std::printf("  read(2) floor, 256 KiB blocks  %7.1f ms\n", 1000 * read);
  std::printf("  std::sort of a 64-bit word a key %5.1f ms\n", 1000 * wordSort);
  std::printf("  LC_ALL=C sort --parallel=1     %7.1f ms\n", 1000 * b);
  std::printf("  ratio sort / ours              %7.2f (target >= 3)\n", b / a);
  std::printf("  CPU seconds: ours %.3f, sort %.3f, ratio %.2f\n", bench::median(oursCpu),
              bench::median(floorCpu), bench::median(floorCpu) / bench::median(oursCpu));
  return true;
}

int run(size_t records) {
  stayOnThisCpu();
  const bool ok = runFile("named items", records, namedItem) &&
                  runFile("numbered items", records, numberedItem);
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace kps

int main(int argc, char** argv) {
  const size_t records = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
  return kps::run(records);
}

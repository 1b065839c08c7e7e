// KP0COST on generated stores: 10,000 inventory items, 2,000 batch recipes, 3,000 recipes,
// 300 sub-recipes and 50,000 sales items, and the same at ten times the size. Each store
// is timed against its I/O floor measured beside it, outside the suite's code: every
// byte of the five files read once with read(2) in 256 KiB blocks, and the records the
// job changes (every sales item, the batch products in the inventory) written back in
// 256 KiB blocks with pwrite(2). The job's cost should stay a fixed multiple of that
// floor as the store grows.
//
//   kp0cost_bench [RUNS]              (bench/run.sh prints the table)
//   kp0cost_bench --prepare DIR SCALE  writes the store of that size in DIR and runs the
//                                      job once on it (it settles the batch costs)
//   kp0cost_bench --run DIR [TIMES]    runs the job on the store in DIR (for strace or
//                                      a profiler) and prints each run's time

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_table.h"
#include "costing/recipe_files.h"
#include "frame/context.h"
#include "frame/record_file.h"
#include "frame/suite.h"
#include "headless_platform.h"
#include "platform/platform.h"
#include "reports/data_sources.h"

namespace kps {
namespace {

constexpr int kLargestCode = 32767;  // codes and record numbers are 16-bit integers

struct StoreSize {
  uint64_t inventory;
  uint64_t batches;
  uint64_t recipes;
  uint64_t subRecipes;
  uint64_t items;
};

StoreSize sizeAt(uint64_t scale) {
  return {10000 * scale, 2000 * scale, 3000 * scale, 300 * scale, 50000 * scale};
}

// A small deterministic generator, so every run costs the same store.
class Random {
 public:
  uint64_t next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return state_ >> 33;
  }
  int between(int low, int high) {
    return low + static_cast<int>(next() % static_cast<uint64_t>(high - low + 1));
  }

 private:
  uint64_t state_ = 88;
};

std::string storeFile(std::string_view stem) {
  return "DATA\\" + std::string(stem) + ".001";
}

void generateStore(Disk& disk, const StoreSize& size) {
  Random random;
  disk.makeDirectory("DATA");
  int nameable = static_cast<int>(std::min<uint64_t>(size.inventory, kLargestCode));

  DataFile inventory(disk, storeFile("KPDINVT"), dataLayout(kInventoryLayoutNumber),
                     RecordCounting::kWholeRecords);
  const double factors[] = {1, 16, 32, 96, 128, 160, 640};
  for (uint64_t i = 1; i <= size.inventory; ++i) {
    inventory.blank();
    inventory.setText(inventory_field::kName, "ITEM " + std::to_string(i));
    inventory.setNumber(inventory_field::kRecipeUnitFactor, factors[random.next() % 7]);
    if (i % 3 == 0) {
      for (int p = 0; p < 3; ++p) {
        inventory.setNumber(inventory_field::kPurchaseAmount1 + p,
                            random.between(500, 6000) / 100.0);
        inventory.setNumber(inventory_field::kPurchaseQuantity1 + p, random.between(1, 4));
      }
    } else {
      inventory.setNumber(inventory_field::kAverageCost, random.between(100, 6000) / 100.0);
    }
    if (i % 20 == 0)
      inventory.setNumber(inventory_field::kAlternateCost, random.between(100, 900) / 100.0);
    inventory.write(i);
  }

  auto lines = [&](DataFile& file, int count, int firstCode) {
    for (int k = 1; k <= count; ++k) {
      file.setNumber(ingredientCodeField(k),
                     k == firstCode ? -random.between(1, static_cast<int>(size.subRecipes))
                                    : random.between(1, nameable));
      file.setNumber(ingredientQuantityField(k), random.between(100, 3000));
    }
  };

  // Batch b makes inventory item b, from ingredients that may be other batch products.
  DataFile batches(disk, storeFile(kBatchRecipeLayout.stem), kBatchRecipeLayout,
                   RecordCounting::kWholeRecords);
  for (uint64_t b = 1; b <= size.batches; ++b) {
    batches.blank();
    lines(batches, 6, 0);
    batches.setNumber(kBatchProductField, static_cast<double>(b));
    batches.setNumber(kBatchYieldField, random.between(1, 20));
    batches.write(b);
  }
  DataFile subRecipes(disk, storeFile(kSubRecipeLayout.stem), kSubRecipeLayout,
                      RecordCounting::kWholeRecords);
  for (uint64_t s = 1; s <= size.subRecipes; ++s) {
    subRecipes.blank();
    lines(subRecipes, 4, 0);
    subRecipes.write(s);
  }
  DataFile recipes(disk, storeFile(kRecipeLayout.stem), kRecipeLayout,
                   RecordCounting::kWholeRecords);
  for (uint64_t r = 1; r <= size.recipes; ++r) {
    recipes.blank();
    lines(recipes, 6, 6);  // the last line is a sub-recipe
    recipes.write(r);
  }
  DataFile items(disk, storeFile("KPDITEM"), dataLayout(kSalesItemLayoutNumber),
                 RecordCounting::kWholeRecords);
  int recipeCount = static_cast<int>(std::min<uint64_t>(size.recipes, kLargestCode));
  for (uint64_t i = 1; i <= size.items; ++i) {
    items.blank();
    items.setText(sales_item_field::kName, "MENU ITEM " + std::to_string(i));
    items.setNumber(sales_item_field::kRecipeNumber, random.between(0, recipeCount));
    items.write(i);
  }
}

// Reads the whole file in 256 KiB blocks; when `rewriteBytes` > 0, writes that many bytes
// from its start back in blocks of the same size (the bytes it read).
uint64_t readAndRewrite(const std::string& path, uint64_t rewriteBytes) {
  static char buffer[256 * 1024];
  uint64_t checksum = 0;
  int fd = ::open(path.c_str(), O_RDWR);
  for (uint64_t at = 0;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    checksum += static_cast<unsigned char>(buffer[n / 2]);
    uint64_t back =
        std::min<uint64_t>(static_cast<uint64_t>(n), rewriteBytes - std::min(rewriteBytes, at));
    if (back > 0 &&
        ::pwrite(fd, buffer, back, static_cast<off_t>(at)) != static_cast<ssize_t>(back))
      std::exit(1);
    at += static_cast<uint64_t>(n);
  }
  ::close(fd);
  return checksum;
}

// The job's I/O floor: every file read once, the changed records written back.
double ioFloorMilliseconds(const std::string& dir, const StoreSize& size) {
  return bench::millisecondsOf([&] {
    uint64_t checksum = 0;
    checksum += readAndRewrite(dir + "/DATA/KPDINVT.001", size.batches * 380);
    checksum += readAndRewrite(dir + "/DATA/KPDBRECP.001", 0);
    checksum += readAndRewrite(dir + "/DATA/KPDRECP.001", 0);
    checksum += readAndRewrite(dir + "/DATA/KPDSRECP.001", 0);
    checksum += readAndRewrite(dir + "/DATA/KPDITEM.001", size.items * 200);
    if (checksum == 1) std::puts("");  // keeps the work from being optimised away
  });
}

void endSuite(Runtime& runtime) {
  runtime.endSuite(0);
}

double runJob(Platform& platform) {
  ProgramTable programs = builtInPrograms();
  programs.push_back({"KP0000", "main menu", ProgramKind::kSuite, &endSuite});
  SharedContext context;
  context.SuiteMode = 2;
  context.DataPath = "DATA\\";
  context.StoreNumber = "001";
  context.NormalFg = 7;
  Suite suite(platform, programs);
  int status = 0;
  double milliseconds = bench::millisecondsOf([&] { status = suite.run("KP0COST", context); });
  if (status != 0) {
    std::fprintf(stderr, "KP0COST ended with status %d: %s\n", status, suite.failure().c_str());
    std::exit(1);
  }
  return milliseconds;
}

struct Figures {
  double floor;
  double job;
};

Figures measure(uint64_t scale, int runs) {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("kp0cost_bench_" + std::to_string(::getpid()) + "_" + std::to_string(scale));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  BenchPlatform host(dir.string(), "12-21-1988", "02:15:33");
  Platform& platform = host.platform;

  StoreSize size = sizeAt(scale);
  generateStore(host.disk, size);
  runJob(platform);  // settles the batch costs and warms the page cache
  std::string bench = "KP0COST " + std::to_string(scale) + "x store (" +
                      std::to_string(size.items) + " sales items)";
  std::vector<double> floors;
  std::vector<double> jobs;
  for (int run = 0; run < runs; ++run) {
    floors.push_back(ioFloorMilliseconds(dir.string(), size));
    bench::sample(bench, "floor: read every file once + rewrite changed records", "ms",
                  floors.back());
    jobs.push_back(runJob(platform));
    bench::sample(bench, "KP0COST", "ms", jobs.back());
  }
  std::filesystem::remove_all(dir);
  return {bench::median(floors), bench::median(jobs)};
}

void prepareStore(const std::string& dir, uint64_t scale) {
  std::filesystem::create_directories(dir);
  BenchPlatform host(dir, "12-21-1988", "02:15:33");
  generateStore(host.disk, sizeAt(scale));
  runJob(host.platform);
}

// One run of the job on the store in `dir`: its wall time, and the processor time in
// the program and in the system.
void runJobIn(const std::string& dir) {
  BenchPlatform host(dir, "12-21-1988", "02:15:33");
  auto cpu = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0;
  };
  rusage before{};
  ::getrusage(RUSAGE_SELF, &before);
  double wall = runJob(host.platform);
  rusage after{};
  ::getrusage(RUSAGE_SELF, &after);
  std::printf("KP0COST %.3f ms (user %.1f ms, system %.1f ms)\n", wall,
              cpu(after.ru_utime) - cpu(before.ru_utime),
              cpu(after.ru_stime) - cpu(before.ru_stime));
}

}  // namespace
}  // namespace kps

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--prepare") == 0) {
    kps::prepareStore(argv[2], std::strtoull(argv[3], nullptr, 10));
    return 0;
  }
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--run") == 0) {
    int times = argc == 4 ? std::atoi(argv[3]) : 1;
    for (int i = 0; i < times; ++i) kps::runJobIn(argv[2]);
    return 0;
  }
  int runs = bench::runsWanted(argc, argv);
  kps::Figures small = kps::measure(1, runs);
  kps::Figures large = kps::measure(10, runs);
  std::printf("note\tKP0COST growth 1x -> 10x (size x10, medians): floor x%.2f, KP0COST x%.2f\n",
              large.floor / small.floor, large.job / small.job);
  return 0;
}

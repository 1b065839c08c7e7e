// KP0COST on generated stores: 10,000 inventory items, 2,000 batch recipes, 3,000 recipes,
// 300 sub-recipes and 50,000 sales items, and the same at ten times the size. Each store
// is timed against a baseline measured beside it: reading every record of the same five
// files once. The job's cost should stay a fixed multiple of that read as the store grows.
//
//   kp0cost_bench [scale ...]      (default: 1 10)

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "costing/recipe_files.h"
#include "frame/context.h"
#include "frame/record_file.h"
#include "frame/suite.h"
#include "platform/platform.h"
#include "reports/data_sources.h"

namespace kps {
namespace {

constexpr int kRuns = 3;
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

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Every record of the job's five files, read once from start to end.
double readFilesOnce(Disk& disk) {
  auto start = std::chrono::steady_clock::now();
  uint64_t checksum = 0;
  const std::pair<std::string_view, size_t> files[] = {
      {"KPDINVT", 380}, {"KPDBRECP", 120}, {"KPDRECP", 100}, {"KPDSRECP", 128}, {"KPDITEM", 200}};
  for (const auto& [stem, length] : files) {
    RecordFile file(disk, storeFile(stem), length);
    Record record(length);
    for (uint64_t n = 1, count = file.recordCount(); n <= count; ++n) {
      file.read(n, record);
      checksum += static_cast<unsigned char>(record.bytes()[n % length]);
    }
  }
  double seconds = secondsSince(start);
  if (checksum == 1) std::puts("");  // keeps the reads from being optimised away
  return seconds;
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
  auto start = std::chrono::steady_clock::now();
  int status = suite.run("KP0COST", context);
  double seconds = secondsSince(start);
  if (status != 0) {
    std::fprintf(stderr, "KP0COST ended with status %d: %s\n", status, suite.failure().c_str());
    std::exit(1);
  }
  return seconds;
}

struct Figures {
  double readOnce;
  double job;
};

Figures measure(uint64_t scale) {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kp0cost_bench_" + std::to_string(scale));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  HostDisk disk(dir.string(), {});
  FixedClock clock("12-21-1988", "02:15:33");
  MemoryPrinter printer;
  Speaker speaker;
  Keyboard keyboard;
  Screen screen;
  HeadlessDisplay display;
  HostProcessRunner processes;
  Platform platform{disk,   clock,   printer,   speaker,      keyboard,
                    screen, display, processes, dir.string(), false};

  StoreSize size = sizeAt(scale);
  generateStore(disk, size);
  Figures best{1e9, 1e9};
  runJob(platform);  // settles the batch costs and warms the page cache
  for (int run = 0; run < kRuns; ++run) {
    best.readOnce = std::min(best.readOnce, readFilesOnce(disk));
    best.job = std::min(best.job, runJob(platform));
  }
  std::printf(
      "%4llux %10llu %8llu %8llu %12llu %11.1f ms %10.1f ms %8.1f\n",
      static_cast<unsigned long long>(scale), static_cast<unsigned long long>(size.inventory),
      static_cast<unsigned long long>(size.batches), static_cast<unsigned long long>(size.recipes),
      static_cast<unsigned long long>(size.items), best.readOnce * 1e3, best.job * 1e3,
      best.job / best.readOnce);
  std::fflush(stdout);
  std::filesystem::remove_all(dir);
  return best;
}

}  // namespace
}  // namespace kps

int main(int argc, char** argv) {
  std::vector<uint64_t> scales;
  for (int i = 1; i < argc; ++i) scales.push_back(std::strtoull(argv[i], nullptr, 10));
  if (scales.empty()) scales = {1, 10};
  std::printf(
      "store  inventory  batches  recipes  sales items    read once      KP0COST    ratio\n");
  std::vector<kps::Figures> figures;
  for (uint64_t scale : scales) figures.push_back(kps::measure(scale));
  for (size_t i = 1; i < figures.size(); ++i) {
    double factor = static_cast<double>(scales[i]) / static_cast<double>(scales[0]);
    std::printf("growth %llux -> %llux (size x%.0f): read once x%.2f, KP0COST x%.2f\n",
                static_cast<unsigned long long>(scales[0]),
                static_cast<unsigned long long>(scales[i]), factor,
                figures[i].readOnce / figures[0].readOnce, figures[i].job / figures[0].job);
  }
  return 0;
}

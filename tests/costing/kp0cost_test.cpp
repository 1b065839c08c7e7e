#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "costing/costing_fixture.h"
#include "demo/demo_store.h"
#include "frame/runtime.h"

namespace kps::test {
namespace {

// Inventory record numbers of the shared fixture.
enum : int {
  kBun = 1,      // no average cost; purchases 10.00 for 4 and 12.00 for 4; factor 5
  kSalt,         // average 3.00 but no recipe unit factor
  kRawA,         // 2.00
  kChainX,       // batch 3: 1 x RAW A
  kChainY,       // batch 2: 2 x CHAIN X
  kChainZ,       // batch 1: 3 x CHAIN Y (and lines that must not count), yield 2
  kNoYield,      // batch 4: yield 0
  kAltItem,      // average 1.00, alternate 5.00
  kNegPurchase,  // purchases 6.00 for 2 and -2.00 for 1
  kBunBatch,     // batch 7: 1 BUN + 1 ALT ITEM, yield 2
};

class CostRecalculationTest : public ::testing::Test {
 protected:
  CostRecalculationTest() : store(suite) {
    suite.programs.push_back({"KP0TEST", "caller", ProgramKind::kSuite, &test::endsTheSuite});
    suite.programs.push_back({"KP0000", "main menu", ProgramKind::kSuite, &test::endsTheSuite});
  }

  HeadlessSuite suite;
  CostingStore store;
};

// The batches of the chain are listed against the order they build on each other, so
// each pass carries the costs one level further.
void writeSharedFixture(CostingStore& store) {
  store.stock({
      {"BUN", 5, 0, 0, {{{10.00, 4}, {12.00, 4}, {0, 0}}}},
      {"SALT", 0, 3.00},
      {"RAW A", 1, 2.00},
      {"CHAIN X", 1, 0},
      {"CHAIN Y", 1, 0},
      {"CHAIN Z", 2, 0},
      {"NO YIELD", 1, 9.99},
      {"ALT ITEM", 1, 1.00, 5.00},
      {"NEG PURCHASE", 1, 0, 0, {{{6.00, 2}, {-2.00, 1}, {0, 0}}}},
      {"BUN BATCH", 1, 0},
  });
  store.batches({
      {kChainZ, 2, {{kChainY, 3000}, {kRawA, 0}, {kRawA, -500}, {kSalt, 1000}, {99, 1000}}},
      {kChainY, 1, {{kChainX, 2000}}},
      {kChainX, 1, {{kRawA, 1000}}},
      {kNoYield, 0, {{kRawA, 1500}, {kAltItem, 1000}}},
      {0, 1, {{kRawA, 1000}}},
      {99, 1, {{kRawA, 1000}}},
      {kBunBatch, 2, {{kBun, 1000}, {kAltItem, 1000}}},
  });
  store.subRecipes({
      {{kRawA, 1000}},
      {{kBun, 1000}},
      {{kRawA, 500}, {kBun, 1000}, {-1, 1000}, {0, 1000}, {99, 1000}},
  });
  store.recipes({
      {{kBun, 1000}},
      {{kRawA, 2000}, {kRawA, -500}},
      {{-3, 2000}},
      {{kChainZ, 1000}},
      {{kSalt, 1000}, {kAltItem, 1000}},
      {{-9, 1000}, {kBun, 1000}},
      {{kNegPurchase, 1000}},
      {{kNoYield, 1000}, {kBunBatch, 2000}},
  });
  store.items({
      {"BUN ONLY", 1, 9.00},
      {"NEGATIVE LINE", 2, 9.00},
      {"SUB RECIPE X2", 3, 9.00},
      {"CHAIN Z", 4, 9.00},
      {"UNIT FACTOR 0", 5, 9.00},
      {"NO SUB RECIPE 9", 6, 9.00},
      {"NEG PURCHASE", 7, 9.00},
      {"BATCHED", 8, 9.00},
      {"NO RECIPE", 0, 7.77},
      {"BAD RECIPE", 99, 7.77},
  });
}

TEST_F(CostRecalculationTest, CostsBatchesAndMenuItemsFromTheirIngredients) {
  writeSharedFixture(store);
  const std::string inventoryBefore = readHostFile(store.hostFile("KPDINVT"));
  const std::string itemsBefore = readHostFile(store.hostFile("KPDITEM"));

  auto run = suite.run("KP0COST");
  ASSERT_EQ(run.status, 0) << run.failure;
  EXPECT_EQ(run.started, (std::vector<std::string>{"KP0COST", "KP0000"}));

  struct Case {
    const char* what;
    bool menuItem;  // false: the AverageCost of an inventory item
    uint64_t record;
    double expected;
  };
  const Case cases[] = {
      {"a batch with yield 0 gives its product cost 0", false, kNoYield, 0},
      {"three-level chain, first level", false, kChainX, 2.00},
      {"three-level chain, second level", false, kChainY, 4.00},
      {"three-level chain settles; zero, negative, factor-0 and unknown lines add nothing", false,
       kChainZ, 6.00},
      {"batch cost per purchase unit: the 2.75 average and the alternate cost", false, kBunBatch,
       (2.75 + 5.00) / 2},
      {"an average worked out from purchases is never stored", false, kBun, 0},
      {"2.75 per purchase unit with factor 5 is 0.55 per recipe unit", true, 1, 0.55},
      {"a negative quantity in a menu recipe subtracts", true, 2, 4.00 - 1.00},
      {"code -3 with quantity 2000 is twice sub-recipe 3", true, 3, 2 * (1.00 + 0.55)},
      {"a batch product's new cost per recipe unit", true, 4, 6.00 / 2},
      {"factor 0 costs nothing in the table, alternate cost is for batches only", true, 5, 1.00},
      {"a sub-recipe beyond the file is skipped", true, 6, 0.55},
      {"a negative purchase is summed but not counted", true, 7, (3.00 - 2.00) / 1},
      {"batch products through the table", true, 8, 0 + 2 * 3.875},
      {"recipe number 0 costs 0", true, 9, 0},
      {"a recipe number beyond the file costs 0", true, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    double stored = c.menuItem ? store.itemCost(c.record) : store.averageCost(c.record);
    EXPECT_NEAR(stored, c.expected, 1e-5);
  }

  // Nothing but the average costs of batch products and the item costs changed.
  const std::string inventoryAfter = readHostFile(store.hostFile("KPDINVT"));
  const std::string itemsAfter = readHostFile(store.hostFile("KPDITEM"));
  ASSERT_EQ(inventoryAfter.size(), inventoryBefore.size());
  ASSERT_EQ(itemsAfter.size(), itemsBefore.size());
  for (size_t i = 0; i < inventoryAfter.size(); ++i) {
    size_t record = i / 380 + 1;
    size_t at = i % 380;
    bool product = record == kChainX || record == kChainY || record == kChainZ ||
                   record == kNoYield || record == kBunBatch;
    if (product && at >= 172 && at < 176) continue;
    ASSERT_EQ(inventoryAfter[i], inventoryBefore[i]) << "inventory " << record << " byte " << at;
  }
  for (size_t i = 0; i < itemsAfter.size(); ++i) {
    size_t at = i % 200;
    if (at >= 100 && at < 104) continue;
    ASSERT_EQ(itemsAfter[i], itemsBefore[i]) << "item " << i / 200 + 1 << " byte " << at;
  }
}

// A store small enough for the whole listing to stay on the screen.
void writeSmallStore(CostingStore& store) {
  store.stock({
      {"MAYONNAISE", 128, 9.60},
      {"HOUSE SAUCE BATCH", 32, 0},
      {"NO YIELD SAUCE", 1, 0},
  });
  store.batches({
      {2, 2, {{1, 500}}},
      {0, 2, {{1, 500}}},
      {3, 0, {{1, 1000}}},
  });
  store.recipes({{{2, 2000}}});
  store.items({{"SAUCE CUP", 1, 0}, {"WATER CUP", 0, 0.25}});
}

TEST_F(CostRecalculationTest, ListsEveryBatchOncePerPassAndEveryItemOnce) {
  writeSmallStore(store);
  auto run = suite.run("KP0COST");
  ASSERT_EQ(run.status, 0) << run.failure;

  std::vector<std::string> expected = {"***Begin job KP0COST v1.1***",
                                       "Re-calculating batch recipe costs..."};
  for (int pass = 0; pass < 5; ++pass) {
    expected.push_back("  1  HOUSE SAUCE BA      4.80");
    expected.push_back("  3  NO YIELD SAUCE      9.60");
  }
  for (const char* line : {"Loading Ingredient cost table...", "Recalculating menu item costs....",
                           "   1 SAUCE CUP             0.150", "   2 WATER CUP             0.000",
                           "***END OF JOB KP0COST***", ""})
    expected.push_back(line);
  for (size_t r = 0; r < expected.size(); ++r)
    EXPECT_EQ(run.row(static_cast<int>(r + 1)), expected[r]) << "row " << r + 1;

  EXPECT_NEAR(store.averageCost(2), 2.40, 1e-6);
  EXPECT_EQ(store.averageCost(3), 0);
  EXPECT_TRUE(suite.printer.printed().empty());
  EXPECT_FALSE(hostFileExists(suite.path("KPDELOG")));
}

// A listing longer than the screen: the rows left at the end are those the job listed
// last, each with its text, whether or not the screen was shown while it scrolled.
TEST_F(CostRecalculationTest, ALongListingLeavesItsLastLinesOnTheScreen) {
  writeSmallStore(store);
  std::vector<SalesItemEntry> items;
  for (int i = 1; i <= 60; ++i) items.push_back({"ITEM " + std::to_string(i), i % 2, 0});
  store.items(items);
  auto run = suite.run("KP0COST");
  ASSERT_EQ(run.status, 0) << run.failure;

  std::vector<std::string> expected;
  for (int i = 38; i <= 60; ++i) {
    char line[40];
    std::snprintf(line, sizeof line, "%4d %-18s  %7.3f", i, ("ITEM " + std::to_string(i)).c_str(),
                  i % 2 == 1 ? 0.150 : 0.0);
    expected.push_back(line);
  }
  expected.push_back("***END OF JOB KP0COST***");
  expected.push_back("");
  for (size_t r = 0; r < expected.size(); ++r)
    EXPECT_EQ(run.row(static_cast<int>(r + 1)), expected[r]) << "row " << r + 1;
}

TEST_F(CostRecalculationTest, ACallerAskingForAverageCostsGetsControlBack) {
  writeSmallStore(store);
  suite.context.WorkList[0] = "AVG COST";
  suite.context.ReturnProgram = "KP0TEST";
  auto run = suite.run("KP0COST");
  ASSERT_EQ(run.status, 0) << run.failure;
  EXPECT_EQ(run.started, (std::vector<std::string>{"KP0COST", "KP0TEST"}));
  EXPECT_EQ(run.context.WorkList[0], "");
  EXPECT_EQ(run.context.StoreNumber, "");
  EXPECT_TRUE(run.shows("***END OF JOB KP0COST***"));
}

TEST_F(CostRecalculationTest, AnyOtherRequestEndsInTheMainMenuWithTheContextKept) {
  writeSmallStore(store);
  suite.context.WorkList[0] = "AVG COSTS";
  suite.context.ReturnProgram = "KP0TEST";
  auto run = suite.run("KP0COST");
  ASSERT_EQ(run.status, 0) << run.failure;
  EXPECT_EQ(run.started, (std::vector<std::string>{"KP0COST", "KP0000"}));
  EXPECT_EQ(run.context.WorkList[0], "AVG COSTS");
  EXPECT_EQ(run.context.StoreNumber, "001");
}

TEST_F(CostRecalculationTest, AnOverflowKeepsTheOldValueAndTheJobGoesOn) {
  store.stock({
      {"HUGE", 1, 1e37},
      {"PLAIN", 1, 1.00},
      {"BIG BATCH", 1, 4.25},
      {"ODD PURCHASE", 1, 0, 0, {{{1e37, 0.01}, {0, 0}, {0, 0}}}},
      {"SMALL BATCH", 1, 0},
  });
  store.batches({
      {3, 0.05, {{1, 1000}}},  // 1E+37 / 0.05 is too large for a single
      {5, 1, {{2, 1000}, {4, 1000}}},
  });
  store.recipes({{{1, 30000}}, {{2, 2000}}, {{4, 1000}, {2, 1000}}});
  store.items({{"HUGE ITEM", 1, 1.25}, {"PLAIN ITEM", 2, 0}, {"ODD ITEM", 3, 0}});

  auto run = suite.run("KP0COST");
  ASSERT_EQ(run.status, 0) << run.failure;
  EXPECT_EQ(run.started, (std::vector<std::string>{"KP0COST", "KP0000"}));
  EXPECT_TRUE(run.shows("***END OF JOB KP0COST***"));
  EXPECT_FLOAT_EQ(static_cast<float>(store.averageCost(3)), 4.25f);
  EXPECT_FLOAT_EQ(static_cast<float>(store.itemCost(1)), 1.25f);
  // The purchase average that overflows leaves the item without a cost this run.
  EXPECT_FLOAT_EQ(static_cast<float>(store.averageCost(5)), 1.00f);
  EXPECT_FLOAT_EQ(static_cast<float>(store.itemCost(2)), 2.00f);
  EXPECT_FLOAT_EQ(static_cast<float>(store.itemCost(3)), 1.00f);
  EXPECT_TRUE(run.shows("   1 HUGE ITEM             1.250"));
  EXPECT_FALSE(hostFileExists(suite.path("KPDELOG")));
}

// A write of `stem` that fails: the job's error, and the job never reports itself done.
void expectAFailedWriteTakesTheErrorTrap(HeadlessSuite& suite, CostingStore& store,
                                         std::string stem) {
  writeSmallStore(store);
  suite.disk.beforeWrite = [stem](const std::string& name, uint64_t, size_t) {
    if (name.find(stem) != std::string::npos) throw Error(err::kDiskFull, "disk full");
  };
  suite.keys("{Enter}");
  auto run = suite.run("KP0COST");
  ASSERT_EQ(run.status, 0) << run.failure;
  EXPECT_EQ(run.started, (std::vector<std::string>{"KP0COST", "KP0000"}));
  EXPECT_NE(readHostFile(suite.path("KPDELOG")).find("PROG KP0COST   ERROR   61"),
            std::string::npos);
  // The costs are written together at the end: the job never reported itself done.
  EXPECT_EQ(readHostFile(suite.path("KPSRUN.LOG")).find("END OF JOB"), std::string::npos);
}

TEST_F(CostRecalculationTest, OtherErrorsTakeTheErrorTrap) {
  expectAFailedWriteTakesTheErrorTrap(suite, store, "KPDITEM");
}

// The batch products' new average costs are written once the passes are done.
TEST_F(CostRecalculationTest, AFailedWriteOfTheNewAverageCostsTakesTheErrorTrap) {
  expectAFailedWriteTakesTheErrorTrap(suite, store, "KPDINVT");
}

TEST_F(CostRecalculationTest, RewritesEachFileInBlocksNotRecordByRecord) {
  std::vector<SalesItemEntry> items(3000, SalesItemEntry{"ITEM", 0, 1.00});
  writeSmallStore(store);
  store.items(items);
  suite.disk.clearLog();
  auto run = suite.run("KP0COST");
  ASSERT_EQ(run.status, 0) << run.failure;
  EXPECT_EQ(store.itemCost(3000), 0);
  EXPECT_LE(suite.disk.writeSizes(CostingStore::fileName("KPDITEM")).size(), 3u);  // 600 KB
  EXPECT_EQ(suite.disk.writeSizes(CostingStore::fileName("KPDINVT")).size(), 1u);
}

// A fragment of more than half a record after the last whole item is counted as one
// more item: it is costed and written as a whole record, its missing bytes as zeros.
TEST_F(CostRecalculationTest, ATrailingFragmentOfTheItemFileIsCostedAsAWholeRecord) {
  for (size_t fragment : {size_t{150}, size_t{101}}) {  // after / within the item cost
    SCOPED_TRACE(fragment);
    writeSmallStore(store);
    std::string items = readHostFile(store.hostFile("KPDITEM"));  // "SAUCE CUP", recipe 1
    writeHostFile(store.hostFile("KPDITEM"), items + items.substr(0, fragment));
    auto run = suite.run("KP0COST");
    ASSERT_EQ(run.status, 0) << run.failure;
    EXPECT_TRUE(run.shows("   3 SAUCE CUP             0.150"));
    std::string after = readHostFile(store.hostFile("KPDITEM"));
    ASSERT_EQ(after.size(), 600u);
    EXPECT_NEAR(store.itemCost(3), 0.15, 1e-6);
    EXPECT_EQ(after.substr(400, 100), items.substr(0, 100));
    EXPECT_EQ(after.substr(504), items.substr(104, fragment - std::min<size_t>(fragment, 104)) +
                                     std::string(200 - std::max<size_t>(fragment, 104), '\0'));
  }
}

TEST_F(CostRecalculationTest, TheIngredientCostTableHoldsEveryInventoryItem) {
  std::vector<StockEntry> stock(1200, StockEntry{"FILLER", 1, 1.00});
  stock[1099] = {"ITEM 1100", 4, 10.00};
  stock[1199] = {"ITEM 1200", 1, 0.50};
  store.stock(stock);
  store.recipes({{{1100, 1000}, {1200, 2000}}});
  store.items({{"FAR ITEMS", 1, 0}});
  auto run = suite.run("KP0COST");
  ASSERT_EQ(run.status, 0) << run.failure;
  EXPECT_NEAR(store.itemCost(1), 2.50 + 1.00, 1e-6);
}

TEST_F(CostRecalculationTest, TheDemoStoreGetsBelievableCosts) {
  writeDemoCostingFiles(suite.hostDisk, DemoStoreSettings{});
  auto run = suite.run("KP0COST");
  ASSERT_EQ(run.status, 0) << run.failure;
  // Sauce: half a gallon of mayonnaise at 9.70, a quart of ketchup, a pint of relish and
  // a cup of mustard make 3.75 quarts.
  EXPECT_NEAR(store.averageCost(11), (4.85 + 1.92 + 1.28 + 0.063 * 6.40) / 3.75, 1e-4);
  EXPECT_TRUE(run.shows("   6 CHOCOLATE SHAKE       0.853"));
  for (uint64_t item = 1; item <= 7; ++item) {
    SCOPED_TRACE(item);
    EXPECT_GT(store.itemCost(item), 0.05);
    EXPECT_LT(store.itemCost(item), 1.50);
  }
}

TEST_F(CostRecalculationTest, AStoreWithoutRecipesStillRunsToTheEnd) {
  auto run = suite.run("KP0COST");
  ASSERT_EQ(run.status, 0) << run.failure;
  EXPECT_EQ(run.row(2), "Re-calculating batch recipe costs...");
  EXPECT_EQ(run.row(3), "Loading Ingredient cost table...");
  EXPECT_EQ(run.row(4), "Recalculating menu item costs....");
  EXPECT_EQ(run.row(5), "***END OF JOB KP0COST***");
}

}  // namespace
}  // namespace kps::test

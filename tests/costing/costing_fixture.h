/*
 * Lays down the input of a costing run and reads back what the run stored. Creating the store
 * points the suite's context at the data folder, then each writer turns a list into records
 * numbered from 1 in list order. Those numbers are the links: a line's code names an inventory
 * record, an item's recipe names a recipe record. The writers therefore run before the job, and
 * the two cost getters open the file again afterwards.
 */
#pragma once
// A store's recipe costing files for the tests, written with the suite's own record-file
// code under DATA\ for store 001. Inventory and sales item records start as marker bytes
// (0xAB), so a test can see that the job changes nothing but the fields it owns.

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "costing/recipe_files.h"
#include "reports/data_sources.h"
#include "support/headless_suite.h"

namespace kps::test {

inline constexpr char kMarker = '\xAB';

// In a recipe a negative code names a sub-recipe: code -3 with quantity 2000 is twice sub-recipe
// 3.
struct LineEntry {
  int code = 0;
  int quantity = 0;  // thousandths
};
using Lines = std::vector<LineEntry>;

struct StockEntry {
  std::string name;
  // Recipe units in one purchase unit: an average of 2.75 with factor 5 costs 0.55 per recipe
  // unit. With 0 the item adds nothing.
  double recipeUnitFactor = 0;
  // Left at 0, the job works the cost out from the purchases.
  double averageCost = 0;
  double alternateCost = 0;
  // The unit prices are averaged: 10.00 for 4 and 12.00 for 4 give (2.50 + 3.00) / 2 = 2.75.
  // Unused slots stay 0, 0.
  std::array<std::pair<double, double>, 3> purchases{};  // amount, quantity
};

struct BatchEntry {
  int product = 0;
  // Divides the cost of the lines: 7.75 with yield 2 stores 3.875. A yield of 0 stores 0.
  double yield = 0;
  Lines lines;
};

struct SalesItemEntry {
  std::string name;
  int recipe = 0;
  double itemCost = 0;
};

class CostingStore {
 public:
  // Keeps a reference, so the suite must outlive the store.
  explicit CostingStore(HeadlessSuite& suite) : suite_(suite) {
    suite.context.DataPath = "DATA\\";
    suite.context.StoreNumber = "001";
    if (!suite.hostDisk.isDirectory("DATA")) suite.hostDisk.makeDirectory("DATA");
  }

  static std::string fileName(std::string_view stem) {
    return "DATA\\" + std::string(stem) + ".001";
  }
  // The same file as fileName() gives, but as a host path for raw byte access.
  std::string hostFile(std::string_view stem) const {
    return suite_.path("DATA/" + std::string(stem) + ".001");
  }

  void stock(const std::vector<StockEntry>& items) {
    const Layout& layout = dataLayout(kInventoryLayoutNumber);
    writeHostFile(hostFile(layout.stem), std::string(items.size() * layout.recordLength, kMarker));
    DataFile file(suite_.hostDisk, fileName(layout.stem), layout, RecordCounting::kWholeRecords);
    uint64_t n = 0;
    for (const StockEntry& item : items) {
      // Loads the marker bytes first, so write() puts them back in every field not set here.
      file.read(++n);
      file.setText(inventory_field::kName, item.name);
      for (int i = 0; i < 3; ++i) {
        file.setNumber(inventory_field::kPurchaseAmount1 + i, item.purchases[i].first);
        file.setNumber(inventory_field::kPurchaseQuantity1 + i, item.purchases[i].second);
      }
      file.setNumber(inventory_field::kRecipeUnitFactor, item.recipeUnitFactor);
      file.setNumber(inventory_field::kAverageCost, item.averageCost);
      file.setNumber(inventory_field::kAlternateCost, item.alternateCost);
      file.write(n);
    }
  }

  void batches(const std::vector<BatchEntry>& batches) {
    DataFile file(suite_.hostDisk, fileName(kBatchRecipeLayout.stem), kBatchRecipeLayout,
                  RecordCounting::kWholeRecords);
    uint64_t b = 0;
    for (const BatchEntry& batch : batches) {
      // Clears what the previous batch left in the record, since setLines() touches only the lines
      // it is given.
      file.blank();
      setLines(file, batch.lines);
      file.setNumber(kBatchProductField, batch.product);
      file.setNumber(kBatchYieldField, batch.yield);
      file.write(++b);
    }
  }

  void recipes(const std::vector<Lines>& recipes) { writeRecipes(kRecipeLayout, recipes); }
  void subRecipes(const std::vector<Lines>& recipes) { writeRecipes(kSubRecipeLayout, recipes); }

  void items(const std::vector<SalesItemEntry>& items) {
    const Layout& layout = dataLayout(kSalesItemLayoutNumber);
    writeHostFile(hostFile(layout.stem), std::string(items.size() * layout.recordLength, kMarker));
    DataFile file(suite_.hostDisk, fileName(layout.stem), layout, RecordCounting::kWholeRecords);
    uint64_t i = 0;
    for (const SalesItemEntry& item : items) {
      file.read(++i);
      file.setText(sales_item_field::kName, item.name);
      file.setNumber(sales_item_field::kRecipeNumber, item.recipe);
      file.setNumber(sales_item_field::kItemCost, item.itemCost);
      file.write(i);
    }
  }

  double averageCost(uint64_t item) {
    return field(kInventoryLayoutNumber, item, inventory_field::kAverageCost);
  }
  double itemCost(uint64_t item) {
    return field(kSalesItemLayoutNumber, item, sales_item_field::kItemCost);
  }

 private:
  static void setLines(DataFile& file, const Lines& lines) {
    int k = 1;
    for (const LineEntry& line : lines) {
      file.setNumber(ingredientCodeField(k), line.code);
      file.setNumber(ingredientQuantityField(k), line.quantity);
      ++k;
    }
  }

  void writeRecipes(const Layout& layout, const std::vector<Lines>& recipes) {
    DataFile file(suite_.hostDisk, fileName(layout.stem), layout, RecordCounting::kWholeRecords);
    uint64_t r = 0;
    for (const Lines& lines : recipes) {
      file.blank();
      setLines(file, lines);
      file.write(++r);
    }
  }

  double field(int layout, uint64_t record, int k) {
    // Opened anew on each call, so the value comes from the file as the job left it.
    DataFile file(suite_.hostDisk, fileName(dataLayout(layout).stem), dataLayout(layout),
                  RecordCounting::kWholeRecords);
    file.read(record);
    return file.number(k);
  }

  HeadlessSuite& suite_;
};

}  // namespace kps::test

// The demo store's recipe costing files: the inventory of a burger restaurant, the
// special sauce and the chocolate shake base it makes in batches, two sub-recipes (the
// burger dressing and the shake's cup, lid and straw), the menu recipes and the sales
// items that use them. Running the cost recalculation on them gives costs of a few cents
// to a dollar or so per item.

#include <array>
#include <utility>
#include <vector>

#include "costing/recipe_files.h"
#include "demo/demo_store.h"
#include "reports/data_sources.h"

namespace kps {
namespace {

constexpr std::string_view kDataPath = "DATA\\";

struct Purchase {
  double amount = 0;
  double quantity = 0;
};

struct StockEntry {
  std::string_view name;
  double recipeUnitFactor;  // recipe units per purchase unit
  double averageCost;       // 0: worked out from the purchases
  std::array<Purchase, 3> purchases;
};

// Record numbers of the inventory items, as the recipes name them.
enum Stock : int {
  kPatty = 1,
  kBun,
  kCheese,
  kLettuce,
  kTomato,
  kPickles,
  kMayonnaise,
  kKetchup,
  kRelish,
  kMustard,
  kSpecialSauce,
  kFries,
  kSalt,
  kFryBag,
  kFryCarton,
  kBurgerWrap,
  kSoftServeMix,
  kChocolateSyrup,
  kWhippedTopping,
  kCup,
  kLid,
  kStraw,
  kShakeBase,
};

// Purchase units: cases, gallons, cans; recipe units: patties, slices, ounces, pieces.
const StockEntry kStockEntries[] = {
    {"BEEF PATTY 4 OZ", 160, 0, {{{52.00, 1}, {54.40, 1}, {53.60, 1}}}},  // case of 160
    {"SESAME BUN", 96, 14.40, {}},                                        // case of 96
    {"AMERICAN CHEESE", 640, 38.40, {}},                                  // case of 640 slices
    {"SHREDDED LETTUCE", 320, 24.00, {}},                                 // case of 20 lb, oz
    {"TOMATOES 5X6", 300, 22.50, {}},                                     // case, slices
    {"PICKLE CHIPS", 2000, 30.00, {}},                                    // pail, chips
    {"MAYONNAISE", 128, 0, {{{38.40, 4}, {39.20, 4}, {}}}},               // gallon, oz
    {"KETCHUP", 128, 7.68, {}},                                           // gallon, oz
    {"SWEET RELISH", 128, 10.24, {}},                                     // gallon, oz
    {"YELLOW MUSTARD", 128, 6.40, {}},                                    // gallon, oz
    {"SPECIAL SAUCE", 32, 0, {}},                                         // quart, oz (batch)
    {"FRENCH FRIES 3/8", 480, 0, {{{27.00, 1}, {28.50, 1}, {}}}},         // case of 30 lb, oz
    {"SALT", 400, 4.00, {}},                                              // 25-lb bag, oz
    {"FRY BAG MEDIUM", 2000, 36.00, {}},                                  // case of 2000
    {"FRY CARTON LARGE", 1000, 42.00, {}},                                // case of 1000
    {"BURGER WRAP", 3000, 30.00, {}},                                     // case of 3000
    {"SOFT SERVE MIX", 640, 28.80, {}},                                   // case of 5 gal, oz
    {"CHOCOLATE SYRUP", 110, 8.80, {}},                                   // can of 110 oz
    {"WHIPPED TOPPING", 15, 3.00, {}},                                    // can of 15 oz
    {"CUP 16 OZ", 1000, 45.00, {}},                                       // case of 1000
    {"LID DOME 16 OZ", 1000, 24.00, {}},                                  // case of 1000
    {"STRAW WRAPPED", 5000, 25.00, {}},                                   // case of 5000
    {"CHOC SHAKE BASE", 128, 0, {}},                                      // gallon, oz (batch)
};

using Lines = std::vector<std::pair<int, int>>;  // code, thousandths

struct BatchEntry {
  int product;
  double yield;
  Lines lines;  // in purchase units of the ingredients
};

const BatchEntry kBatchEntries[] = {
    // 120 oz of sauce: half a gallon of mayonnaise, a quart of ketchup, a pint of relish,
    // a cup of mustard.
    {kSpecialSauce, 3.75, {{kMayonnaise, 500}, {kKetchup, 250}, {kRelish, 125}, {kMustard, 63}}},
    // A gallon of shake base: 0.9 gal of mix and 12.8 oz of syrup.
    {kShakeBase, 1, {{kSoftServeMix, 180}, {kChocolateSyrup, 116}}},
};

struct SubRecipeEntry {
  std::string_view name;
  Lines lines;  // in recipe units
};

enum SubRecipe : int { kBurgerDressing = 1, kShakeCupSet };

const SubRecipeEntry kSubRecipeEntries[] = {
    {"DRESSING", {{kLettuce, 250}, {kTomato, 1000}, {kPickles, 3000}, {kSpecialSauce, 500}}},
    {"SHAKE CUP", {{kCup, 1000}, {kLid, 1000}, {kStraw, 1000}}},
};

// Recipe r of the menu: its lines (a negative code is a sub-recipe).
const Lines kRecipeEntries[] = {
    {{kPatty, 1000}, {kBun, 1000}, {kCheese, 1000}, {-kBurgerDressing, 1000}, {kBurgerWrap, 1000}},
    {{kPatty, 1000}, {kBun, 1000}, {-kBurgerDressing, 1000}, {kBurgerWrap, 1000}},
    {{kPatty, 2000}, {kBun, 1000}, {kCheese, 2000}, {-kBurgerDressing, 1000}, {kBurgerWrap, 1000}},
    {{kFries, 4000}, {kSalt, 100}, {kFryBag, 1000}},
    {{kFries, 6000}, {kSalt, 150}, {kFryCarton, 1000}},
    {{kShakeBase, 14000}, {kWhippedTopping, 500}, {-kShakeCupSet, 1000}},
    {{kSpecialSauce, 1500}},
};

struct SalesItemEntry {
  std::string_view name;
  int recipe;
};

const SalesItemEntry kSalesItemEntries[] = {
    {"CHEESEBURGER", 1}, {"HAMBURGER", 2},       {"DBL CHEESEBURGER", 3},   {"FRIES REGULAR", 4},
    {"FRIES LARGE", 5},  {"CHOCOLATE SHAKE", 6}, {"SIDE SPECIAL SAUCE", 7},
};

void setLines(DataFile& file, const Lines& lines) {
  int k = 1;
  for (const auto& [code, quantity] : lines) {
    file.setNumber(ingredientCodeField(k), code);
    file.setNumber(ingredientQuantityField(k), quantity);
    ++k;
  }
}

DataFile openDemoFile(Disk& disk, const Layout& layout, std::string_view store) {
  return DataFile(disk,
                  std::string(kDataPath) + std::string(layout.stem) + "." + std::string(store),
                  layout, RecordCounting::kWholeRecords);
}

void writeInventory(Disk& disk, std::string_view store) {
  DataFile inventory =
      openDataSource(disk, kInventoryLayoutNumber, kDataPath, store, RecordCounting::kWholeRecords);
  uint64_t n = 0;
  for (const StockEntry& entry : kStockEntries) {
    inventory.blank();
    inventory.setText(inventory_field::kName, entry.name);
    for (int i = 0; i < 3; ++i) {
      inventory.setNumber(inventory_field::kPurchaseAmount1 + i, entry.purchases[i].amount);
      inventory.setNumber(inventory_field::kPurchaseQuantity1 + i, entry.purchases[i].quantity);
    }
    inventory.setNumber(inventory_field::kRecipeUnitFactor, entry.recipeUnitFactor);
    inventory.setNumber(inventory_field::kAverageCost, entry.averageCost);
    inventory.write(++n);
  }
}

void writeBatchRecipes(Disk& disk, std::string_view store) {
  DataFile batches = openDemoFile(disk, kBatchRecipeLayout, store);
  uint64_t b = 0;
  for (const BatchEntry& entry : kBatchEntries) {
    batches.blank();
    setLines(batches, entry.lines);
    batches.setNumber(kBatchProductField, entry.product);
    batches.setNumber(kBatchYieldField, entry.yield);
    batches.write(++b);
  }
}

void writeSubRecipes(Disk& disk, std::string_view store) {
  DataFile subRecipes = openDemoFile(disk, kSubRecipeLayout, store);
  uint64_t s = 0;
  for (const SubRecipeEntry& entry : kSubRecipeEntries) {
    subRecipes.blank();
    setLines(subRecipes, entry.lines);
    subRecipes.setText(kSubRecipeNameField, entry.name);
    subRecipes.write(++s);
  }
}

void writeRecipes(Disk& disk, std::string_view store) {
  DataFile recipes = openDemoFile(disk, kRecipeLayout, store);
  uint64_t r = 0;
  for (const Lines& lines : kRecipeEntries) {
    recipes.blank();
    setLines(recipes, lines);
    recipes.write(++r);
  }
}

void writeSalesItems(Disk& disk, std::string_view store) {
  DataFile items =
      openDataSource(disk, kSalesItemLayoutNumber, kDataPath, store, RecordCounting::kWholeRecords);
  uint64_t i = 0;
  for (const SalesItemEntry& entry : kSalesItemEntries) {
    items.blank();
    items.setText(sales_item_field::kName, entry.name);
    items.setNumber(sales_item_field::kRecipeNumber, entry.recipe);
    items.write(++i);
  }
}

}  // namespace

void writeDemoCostingFiles(Disk& disk, const DemoStoreSettings& settings) {
  if (!disk.isDirectory("DATA")) disk.makeDirectory("DATA");
  writeInventory(disk, settings.storeNumber);
  writeBatchRecipes(disk, settings.storeNumber);
  writeSubRecipes(disk, settings.storeNumber);
  writeRecipes(disk, settings.storeNumber);
  writeSalesItems(disk, settings.storeNumber);
}

}  // namespace kps

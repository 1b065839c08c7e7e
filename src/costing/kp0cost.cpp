// KP0COST: recalculates the store's recipe costs. Batch recipes are costed first, in
// five passes so that batches made from other batch products settle; then every
// inventory item's cost per recipe unit goes into the ingredient cost table; then every
// menu item is costed through its recipe, whose lines name inventory items or whole
// sub-recipes. Batch products get a new average cost and menu items a new item cost;
// each step is listed on the screen. Unattended: it never waits for a key.
//
// The job's numbers are singles. An overflow (a cost too large for a single) skips the
// step it happened in: the value that step would have set keeps its old content, and the
// job goes on. Any other error goes to the error trap.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "costing/costing_programs.h"
#include "costing/recipe_files.h"
#include "frame/mbf.h"
#include "frame/output_format.h"
#include "frame/run_log.h"
#include "frame/runtime.h"
#include "frame/screen_services.h"
#include "platform/error.h"
#include "reports/data_sources.h"

namespace kps {
namespace {

constexpr std::string_view kBeginLine = "***Begin job KP0COST v1.1***";
constexpr std::string_view kBatchHeading = "Re-calculating batch recipe costs...";
constexpr std::string_view kTableHeading = "Loading Ingredient cost table...";
constexpr std::string_view kMenuHeading = "Recalculating menu item costs....";
constexpr std::string_view kEndLine = "***END OF JOB KP0COST***";
constexpr std::string_view kBatchLine = "###  \\            \\   ####.##";
constexpr std::string_view kMenuItemLine = "#### \\                \\  ###.###";

// The widest name field of the listed lines' templates (\ to \): no more of a name shows.
constexpr size_t nameFieldWidth(std::string_view templ) {
  size_t first = templ.find('\\');
  return templ.find('\\', first + 1) - first + 1;
}
constexpr size_t kListedNameWidth =
    std::max(nameFieldWidth(kBatchLine), nameFieldWidth(kMenuItemLine));

// WorkList(0) of a caller that asked for this job and wants control back.
constexpr std::string_view kReturnRequest = "AVG COST";

constexpr int kBatchPasses = 5;
constexpr double kSmallestYield = 0.01;
constexpr double kThousandths = 1000;
constexpr int kPurchases = 3;
constexpr int kLinesPerClockLook = 64;

// Recipe codes and record numbers are 16-bit integers: an ingredient or batch product
// beyond record 32767, a recipe beyond 32767 and a sub-recipe beyond 32768 (minus the
// most negative code) can never be named.
constexpr uint64_t kLastNamedItem = 32767;
constexpr uint64_t kLastNamedRecipe = 32767;
constexpr uint64_t kLastNamedSubRecipe = 32768;

// Runs one step of the job; an overflow in it skips the rest of that step.
template <class Step>
void skippingOverflow(Step&& step) {
  try {
    step();
  } catch (const Error& error) {
    if (error.number() != err::kOverflow) throw;
  }
}

// A working number of the job: a single, so anything beyond a single's range overflows.
float single(double value) {
  if (!mbf::fitsSingle(value)) throw Error(err::kOverflow, "cost too large for a single");
  return static_cast<float>(value);
}

// What the job needs of an inventory item.
struct StockItem {
  std::string name;
  std::array<double, kPurchases> purchaseAmount{};
  std::array<double, kPurchases> purchaseQuantity{};
  double recipeUnitFactor = 0;
  double averageCost = 0;
  double alternateCost = 0;
};

// A number field of the files the job reads record after record (an integer or a
// single), decoded straight from the record's bytes: its kind is looked up once.
class NumberField {
 public:
  NumberField(const DataFile& file, int k) : view_(file.mapped(k)) {
    if (view_.kind != 'I' && view_.kind != 'S')
      throw std::logic_error("field " + std::to_string(k) + " of " + file.name() +
                             " is no integer or single");
  }
  const FieldView& view() const { return view_; }
  double of(RecordView record) const {
    return view_.kind == 'I' ? record.integer(view_.offset) : record.single(view_.offset);
  }

 private:
  FieldView view_;
};

std::string_view textOf(RecordView record, const FieldView& view) {
  return record.text(view.offset, view.size);
}

// The inventory fields the job reads, found once.
struct StockFields {
  explicit StockFields(const DataFile& inventory)
      : name(inventory.mapped(inventory_field::kName)),
        purchaseAmount{NumberField(inventory, inventory_field::kPurchaseAmount1),
                       NumberField(inventory, inventory_field::kPurchaseAmount1 + 1),
                       NumberField(inventory, inventory_field::kPurchaseAmount1 + 2)},
        purchaseQuantity{NumberField(inventory, inventory_field::kPurchaseQuantity1),
                         NumberField(inventory, inventory_field::kPurchaseQuantity1 + 1),
                         NumberField(inventory, inventory_field::kPurchaseQuantity1 + 2)},
        recipeUnitFactor(inventory, inventory_field::kRecipeUnitFactor),
        averageCost(inventory, inventory_field::kAverageCost),
        alternateCost(inventory, inventory_field::kAlternateCost) {}
  const FieldView& name;
  std::array<NumberField, kPurchases> purchaseAmount;
  std::array<NumberField, kPurchases> purchaseQuantity;
  NumberField recipeUnitFactor;
  NumberField averageCost;
  NumberField alternateCost;
};

// The costs of an inventory record; its name only where it is listed.
StockItem stockItemOf(RecordView record, const StockFields& fields, bool withName) {
  StockItem item;
  if (withName) item.name = textOf(record, fields.name);
  for (size_t i = 0; i < kPurchases; ++i) {
    item.purchaseAmount[i] = fields.purchaseAmount[i].of(record);
    item.purchaseQuantity[i] = fields.purchaseQuantity[i].of(record);
  }
  item.recipeUnitFactor = fields.recipeUnitFactor.of(record);
  item.averageCost = fields.averageCost.of(record);
  item.alternateCost = fields.alternateCost.of(record);
  return item;
}

// The cost per purchase unit: the stored average cost, or when that is 0 or less the
// mean of the purchases' unit costs (only positive ones are counted, but a negative one
// still goes into the sum). It is used for this run only, never stored.
double averageCostOf(const StockItem& item) {
  double average = item.averageCost;
  if (average > 0) return average;
  skippingOverflow([&] {
    double sum = 0;
    int counted = 0;
    for (int i = 0; i < kPurchases; ++i) {
      double unitCost = 0;
      if (item.purchaseQuantity[i] > 0)
        unitCost = single(item.purchaseAmount[i] / item.purchaseQuantity[i]);
      sum = single(sum + unitCost);
      if (unitCost > 0) ++counted;
    }
    if (counted > 0) average = single(sum / counted);
  });
  return average;
}

// Cost of one unit as a batch ingredient: the average cost, or the alternate cost when
// the item has one; nothing for an item without a recipe unit factor.
double batchUnitCost(const StockItem& item) {
  double average = averageCostOf(item);
  if (item.recipeUnitFactor <= 0) return 0;
  return item.alternateCost > 0 ? item.alternateCost : average;
}

// Cost of one recipe unit, for the ingredient cost table.
double recipeUnitCost(const StockItem& item) {
  double average = averageCostOf(item);
  if (item.recipeUnitFactor <= 0) return 0;
  return average / item.recipeUnitFactor;
}

struct RecipeLine {
  int code = 0;
  int quantity = 0;  // thousandths
};
using RecipeLines = std::array<RecipeLine, kRecipeLines>;

// The code and quantity fields of each recipe line, found once for a file.
class RecipeLineFields {
 public:
  explicit RecipeLineFields(const DataFile& file) {
    for (int k = 1; k <= kRecipeLines; ++k) {
      code_.emplace_back(file, ingredientCodeField(k));
      quantity_.emplace_back(file, ingredientQuantityField(k));
    }
  }

  RecipeLines of(RecordView record) const {
    RecipeLines lines;
    for (size_t line = 0; line < lines.size(); ++line)
      lines[line] = {static_cast<int>(code_[line].of(record)),
                     static_cast<int>(quantity_[line].of(record))};
    return lines;
  }

 private:
  std::vector<NumberField> code_;
  std::vector<NumberField> quantity_;
};

std::vector<RecipeLines> loadRecipes(DataFile& file, uint64_t lastNamed) {
  RecipeLineFields fields(file);
  std::vector<RecipeLines> recipes;
  uint64_t count = std::min(file.recordCount(), lastNamed);
  recipes.reserve(count);
  for (uint64_t r = 1; r <= count; ++r) recipes.push_back(fields.of(file.view(r)));
  return recipes;
}

// A recipe's cost as the item cost field holds it, kept in the field's own four bytes so
// that the costs of every recipe stay in the processor's cache however the menu items
// name them. A cost too large for the field is kept as a form no value is ever stored
// in (exponent 0 with mantissa bits); it leaves the item's cost as it was.
class MenuItemCost {
 public:
  MenuItemCost() = default;  // 0
  explicit MenuItemCost(double cost) {
    if (!mbf::fitsSingle(cost)) {
      bytes_ = kTooLarge;
      return;
    }
    mbf::encodeSingle(cost, bytes_.data());
  }
  // Compared as one word: a byte-wise compare here would cost a library call per item.
  bool fits() const {
    return std::bit_cast<uint32_t>(bytes_) != std::bit_cast<uint32_t>(kTooLarge);
  }
  double value() const { return mbf::decodeSingle(bytes_.data()); }
  std::string_view stored() const {
    return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()};
  }

 private:
  static constexpr std::array<unsigned char, mbf::kSingleSize> kTooLarge = {1, 0, 0, 0};
  std::array<unsigned char, mbf::kSingleSize> bytes_{};
};

struct MenuItemFields {
  const FieldView& name;
  NumberField recipe;
  NumberField cost;
};

// A line of a batch recipe that counts: an inventory item and the units of it.
struct BatchLine {
  size_t item = 0;
  double units = 0;
};

struct Batch {
  int64_t product = 0;  // inventory record number of the product
  double yield = 0;
  size_t firstLine = 0;  // its lines in batchLines
  size_t lineCount = 0;
};

class RecipeCostRecalculation {
 public:
  explicit RecipeCostRecalculation(Runtime& r) : runtime(r) {}

  // The store files are counted as the report writer counts them, so that both see the
  // same items (a trailing fragment of half a record or more is one more record).
  static constexpr RecordCounting kCounting = RecordCounting::kNearestRecord;

  Runtime& runtime;
  std::optional<DataFile> items;
  std::optional<DataFile> recipes;
  std::optional<DataFile> subRecipes;
  std::optional<DataFile> batchRecipes;
  std::optional<DataFile> inventory;

  uint64_t inventoryCount = 0;              // records in the inventory file
  std::vector<StockItem> stock;             // inventory items 1.. as batches can name them
  std::vector<double> batchIngredientCost;  // batchUnitCost() of each, kept as costs change
  std::vector<bool> newAverageCost;         // by record number: a batch gave it a new cost
  std::vector<Batch> batches;               // batch recipe b at b - 1
  std::vector<BatchLine> batchLines;        // the batches' lines, one after the other
  std::vector<float> ingredientCost;        // per recipe unit, by inventory record number
  std::vector<RecipeLines> subRecipeLines;
  std::vector<MenuItemCost> menuRecipeCost;  // recipe r at r - 1: many menu items share one
  std::string listedLine;                    // the line being listed
  struct PendingLine {
    std::string_view templ;
    double number = 0;
    std::array<char, kListedNameWidth> name{};
    size_t nameLength = 0;
    double value = 0;
  };
  std::array<PendingLine, Screen::kRows - 1> pending;  // rows above the cursor's, oldest first
  size_t pendingFirst = 0;
  size_t pendingCount = 0;
  uint64_t pendingScrolls = 0;  // the pending lines' newLine()s, made together
  int linesSinceClock = 0;
  uint64_t subRecipeCount = 0;

  void run() {
    start();
    openFiles();
    costBatchRecipes();
    loadIngredientCostTable();
    costMenuItems();
    end();
  }

  void start() {
    setColours(runtime, ColourPair::kNormal);
    runtime.screen().clear();
    printProgress(runtime, kBeginLine);
  }

  DataFile openStoreFile(const Layout& layout) {
    return DataFile(runtime.disk(), runtime.storeFile(layout.stem), layout, kCounting);
  }

  void openFiles() {
    SharedContext& context = runtime.context();
    items.emplace(openDataSource(runtime.disk(), context, kSalesItemLayoutNumber, kCounting));
    recipes.emplace(openStoreFile(kRecipeLayout));
    subRecipes.emplace(openStoreFile(kSubRecipeLayout));
    batchRecipes.emplace(openStoreFile(kBatchRecipeLayout));
    inventory.emplace(openDataSource(runtime.disk(), context, kInventoryLayoutNumber, kCounting));
    inventoryCount = inventory->recordCount();
    // The job rewrites every menu item and batch product: block by block, not record by
    // record.
    items->deferWrites();
    inventory->deferWrites();
  }

  // One listed line through its template. Once the list scrolls, a line's text is
  // formatted only if it is still on the screen when the screen is next shown: the line
  // waits among the last rows' pending lines, and their scrolling is done together. Both listed
  // templates are far narrower than a row, so a line always takes exactly one row. The
  // job lists a line for every record it costs: keeping one pending is the inline part.
  void printLine(std::string_view templ, double number, std::string_view name, double value) {
    Screen& screen = runtime.screen();
    if (screen.cursorRow() == Screen::kRows && screen.cursorColumn() == 1) {
      keepPending(templ, number, name, value);
      ++pendingScrolls;
    } else {
      printNow(templ, number, name, value);
    }
    // The clock is looked at every few lines only: a line costs far less than reading it.
    if (++linesSinceClock == kLinesPerClockLook) lookAtClock();
  }

  [[gnu::noinline]] void printNow(std::string_view templ, double number, std::string_view name,
                                  double value) {
    showPending();
    listedLine.clear();
    appendUsing(listedLine, templ, {number, std::string(name), value});
    runtime.screen().printLine(listedLine);
  }

  [[gnu::noinline]] void lookAtClock() {
    linesSinceClock = 0;
    if (runtime.presentIsDue()) showPending();
    runtime.presentIfDue();
  }

  // The newest pending line sits on the row above the cursor's; the oldest scrolls away.
  void keepPending(std::string_view templ, double number, std::string_view name, double value) {
    size_t at = pendingFirst + pendingCount;
    PendingLine& line = pending[at < pending.size() ? at : at - pending.size()];
    if (pendingCount < pending.size())
      ++pendingCount;
    else if (++pendingFirst == pending.size())
      pendingFirst = 0;
    line.templ = templ;
    line.number = number;
    // The names listed are fields of this width: copied whole, in a few moves.
    if (name.size() >= kListedNameWidth) {
      std::copy_n(name.data(), kListedNameWidth, line.name.data());
      line.nameLength = kListedNameWidth;
    } else {
      std::copy_n(name.data(), name.size(), line.name.data());
      line.nameLength = name.size();
    }
    line.value = value;
  }

  // Writes the pending lines' text into the rows they scrolled to.
  void showPending() {
    if (pendingCount == 0) return;
    Screen& screen = runtime.screen();
    screen.newLines(pendingScrolls);
    pendingScrolls = 0;
    int row = screen.cursorRow();
    int column = screen.cursorColumn();
    for (size_t k = 0; k < pendingCount; ++k) {
      const PendingLine& line = pending[(pendingFirst + k) % pending.size()];
      listedLine.clear();
      appendUsing(listedLine, line.templ,
                  {line.number, std::string(line.name.data(), line.nameLength), line.value});
      screen.locate(row - static_cast<int>(pendingCount - k), 1);
      screen.print(listedLine);
    }
    screen.locate(row, column);
    pendingCount = 0;
  }

  // Runs one listing; whatever ends it (an error too) finds its lines on the screen.
  template <class List>
  void listing(List&& list) {
    try {
      list();
    } catch (...) {
      showPending();
      throw;
    }
    showPending();
  }

  bool isInventoryItem(int64_t number) const {
    return number >= 1 && static_cast<uint64_t>(number) <= inventoryCount;
  }

  // --- Batch recipes ---------------------------------------------------------------

  void loadStock() {
    StockFields fields(*inventory);
    uint64_t count = std::min(inventoryCount, kLastNamedItem);
    stock.assign(count + 1, StockItem{});
    batchIngredientCost.assign(count + 1, 0.0);
    newAverageCost.assign(count + 1, false);
    for (uint64_t i = 1; i <= count; ++i) {
      stock[i] = stockItemOf(inventory->view(i), fields, true);
      batchIngredientCost[i] = batchUnitCost(stock[i]);
    }
  }

  // The batch recipes do not change while the passes run: read them once, keeping the
  // lines that count (an inventory item, a quantity of at least one thousandth).
  void loadBatches() {
    NumberField product(*batchRecipes, kBatchProductField);
    NumberField yield(*batchRecipes, kBatchYieldField);
    RecipeLineFields lines(*batchRecipes);
    uint64_t count = batchRecipes->recordCount();
    batches.reserve(count);
    for (uint64_t b = 1; b <= count; ++b) {
      RecordView record = batchRecipes->view(b);
      Batch batch{static_cast<int64_t>(product.of(record)), yield.of(record), batchLines.size()};
      for (const RecipeLine& line : lines.of(record)) {
        if (!isInventoryItem(line.code) || line.quantity < 1) continue;
        batchLines.push_back({static_cast<size_t>(line.code), line.quantity / kThousandths});
      }
      batch.lineCount = batchLines.size() - batch.firstLine;
      batches.push_back(batch);
    }
  }

  void costBatchRecipes() {
    printProgress(runtime, kBatchHeading);
    loadStock();
    loadBatches();
    listing([&] {
      for (int pass = 1; pass <= kBatchPasses; ++pass)
        for (uint64_t b = 1; b <= batches.size(); ++b) costBatch(b);
    });
    writeNewAverageCosts();
  }

  // Each pass takes the average costs set before it, so a batch made from another batch
  // product takes that product's new cost. The costs are set in memory as the field
  // holds them; the file gets each product's last one once the passes are done.
  void costBatch(uint64_t b) {
    const Batch& batch = batches[b - 1];
    if (!isInventoryItem(batch.product)) return;
    double total = 0;
    for (size_t k = batch.firstLine; k < batch.firstLine + batch.lineCount; ++k)
      total += batchLines[k].units * batchIngredientCost[batchLines[k].item];
    double cost = batch.yield < kSmallestYield ? 0 : total / batch.yield;
    auto product = static_cast<size_t>(batch.product);
    StockItem& item = stock[product];
    printLine(kBatchLine, static_cast<double>(b), item.name, total);
    skippingOverflow([&] {
      item.averageCost = mbf::asSingle(cost);
      batchIngredientCost[product] = batchUnitCost(item);
      newAverageCost[product] = true;
    });
  }

  void writeNewAverageCosts() {
    for (size_t product = 1; product < newAverageCost.size(); ++product) {
      if (newAverageCost[product])
        inventory->writeNumber(product, inventory_field::kAverageCost, stock[product].averageCost);
    }
  }

  // --- Ingredient cost table ---------------------------------------------------------

  // One entry per inventory record, however many the file holds.
  void loadIngredientCostTable() {
    printProgress(runtime, kTableHeading);
    ingredientCost.assign(inventoryCount + 1, 0.0f);
    StockFields fields(*inventory);
    // The items the batches can name are in memory as the file now holds them (the
    // batches' new costs included); only those beyond are read.
    for (uint64_t i = 1; i <= inventoryCount; ++i) {
      StockItem read;
      if (i >= stock.size()) read = stockItemOf(inventory->view(i), fields, false);
      const StockItem& item = i < stock.size() ? stock[i] : read;
      skippingOverflow([&] { ingredientCost[i] = single(recipeUnitCost(item)); });
    }
  }

  // --- Menu items --------------------------------------------------------------------

  void costMenuItems() {
    printProgress(runtime, kMenuHeading);
    subRecipeCount = subRecipes->recordCount();
    subRecipeLines = loadRecipes(*subRecipes, kLastNamedSubRecipe);
    // Each menu recipe is costed as it is read.
    RecipeLineFields lines(*recipes);
    uint64_t count = std::min(recipes->recordCount(), kLastNamedRecipe);
    menuRecipeCost.reserve(count);
    for (uint64_t r = 1; r <= count; ++r)
      menuRecipeCost.emplace_back(recipeCost(lines.of(recipes->view(r))));
    MenuItemFields fields{items->mapped(sales_item_field::kName),
                          NumberField(*items, sales_item_field::kRecipeNumber),
                          NumberField(*items, sales_item_field::kItemCost)};
    listing([&] {
      for (uint64_t i = 1; i <= items->recordCount(); ++i) {
        fetchRecipeCost(i + kRecipeCostLookAhead, fields);
        costMenuItem(i, fields);
      }
    });
  }

  // The menu items name recipes in no order, and the files streaming through the
  // processor's cache push the table of recipe costs out of it: the cost of an item a
  // few records on is fetched ahead, from the block buffer when it holds that item.
  static constexpr uint64_t kRecipeCostLookAhead = 16;
  void fetchRecipeCost(uint64_t i, const MenuItemFields& fields) const {
    if (std::optional<RecordView> ahead = items->viewIfHeld(i))
      __builtin_prefetch(&costOfRecipe(static_cast<int64_t>(fields.recipe.of(*ahead))));
  }

  // A recipe that does not exist costs nothing.
  const MenuItemCost& costOfRecipe(int64_t recipe) const {
    static const MenuItemCost kNothing;
    if (recipe >= 1 && static_cast<uint64_t>(recipe) <= menuRecipeCost.size())
      return menuRecipeCost[static_cast<size_t>(recipe - 1)];
    return kNothing;
  }

  // The item is listed from the block buffer, then only its cost is written. The last
  // record, which may be a fragment of one that the count takes as a record, is written
  // whole, so that the file ends where it did.
  void costMenuItem(uint64_t i, const MenuItemFields& fields) {
    RecordView record = items->view(i);
    const MenuItemCost& cost = costOfRecipe(static_cast<int64_t>(fields.recipe.of(record)));
    double shown = cost.fits() ? cost.value() : fields.cost.of(record);
    printLine(kMenuItemLine, static_cast<double>(i), textOf(record, fields.name), shown);
    if (i < items->recordCount()) {
      if (cost.fits()) items->writeStored(i, fields.cost.view(), cost.stored());
      return;
    }
    items->setRecord(record.bytes());
    if (cost.fits()) items->setNumber(sales_item_field::kItemCost, cost.value());
    items->write(i);
  }

  double recipeCost(const RecipeLines& recipe) const {
    double cost = 0;
    for (const RecipeLine& line : recipe) {
      double quantity = line.quantity / kThousandths;
      if (line.code < 0)
        cost += subRecipeCost(-static_cast<int64_t>(line.code), quantity);
      else if (isInventoryItem(line.code))
        cost += ingredientCost[static_cast<size_t>(line.code)] * quantity;
    }
    return cost;
  }

  // `units` of sub-recipe s. Its lines name inventory items only: sub-recipes do not nest.
  double subRecipeCost(int64_t s, double units) const {
    if (static_cast<uint64_t>(s) > subRecipeCount) return 0;
    double cost = 0;
    for (const RecipeLine& line : subRecipeLines[static_cast<size_t>(s - 1)]) {
      if (!isInventoryItem(line.code)) continue;
      cost += line.quantity * units / kThousandths * ingredientCost[static_cast<size_t>(line.code)];
    }
    return cost;
  }

  // --- End ---------------------------------------------------------------------------

  // The end line stands only once every cost is on the disk: a failure to write them is
  // this job's error.
  [[noreturn]] void end() {
    items->flush();
    inventory->flush();
    printProgress(runtime, kEndLine);
    items.reset();
    recipes.reset();
    subRecipes.reset();
    batchRecipes.reset();
    inventory.reset();
    SharedContext& context = runtime.context();
    if (context.WorkList[0] == kReturnRequest) {
      context.WorkList[0].clear();
      context.StoreNumber.clear();
      runtime.handOver(context.ReturnProgram);
    }
    runtime.handOver("KP0000");
  }
};

}  // namespace

void runKp0cost(Runtime& runtime) {
  runtime.beginProgram("KP0COST", "6.0:001");
  RecipeCostRecalculation job(runtime);
  job.run();
}

}  // namespace kps

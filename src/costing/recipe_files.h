#pragma once
// The store files of recipe costing, by field number: the three recipe files (laid out
// here as far as this system uses them) and the inventory and sales item fields that the
// cost recalculation reads and writes (the report writer's layouts of those files).
//
// A recipe line k (1-20) is field k, its ingredient code (an inventory record number;
// in a menu recipe a negative code is minus a sub-recipe number), and field 20 + k, its
// quantity in thousandths. A batch recipe also names the inventory item it produces and
// how many units of it one batch yields.

#include "frame/record_layout.h"

namespace kps {

inline constexpr int kRecipeLines = 20;

inline constexpr int ingredientCodeField(int line) {
  return line;
}
inline constexpr int ingredientQuantityField(int line) {
  return kRecipeLines + line;
}

// A sub-recipe's short name, after its lines (not used in costing).
inline constexpr int kSubRecipeNameField = 41;

// Batch recipe fields after the lines.
inline constexpr int kBatchProductField = 41;  // inventory record number of the product
inline constexpr int kBatchYieldField = 42;    // units of the product one batch yields

// KPDRECP (100 bytes), KPDSRECP (128 bytes), KPDBRECP (120 bytes).
extern const Layout kRecipeLayout;
extern const Layout kSubRecipeLayout;
extern const Layout kBatchRecipeLayout;

// Inventory fields (KPDINVT).
namespace inventory_field {
inline constexpr int kName = 1;
inline constexpr int kPurchaseAmount1 = 8;     // 8-10: amount paid in each of three purchases
inline constexpr int kPurchaseQuantity1 = 14;  // 14-16: quantity bought in each
inline constexpr int kRecipeUnitFactor = 19;   // recipe units per unit of the average cost
inline constexpr int kAverageCost = 43;        // cost per purchase unit
inline constexpr int kAlternateCost = 85;      // when positive: the cost as a batch ingredient
}  // namespace inventory_field

// Sales item fields (KPDITEM).
namespace sales_item_field {
inline constexpr int kName = 1;
inline constexpr int kRecipeNumber = 5;  // record number in KPDRECP
inline constexpr int kItemCost = 31;
}  // namespace sales_item_field

}  // namespace kps

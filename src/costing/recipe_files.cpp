#include "costing/recipe_files.h"

namespace kps {
namespace {

// The rest of each record is kept by the recipe maintenance programs outside this
// system and is never read or written here.

constexpr FieldRun kRecipeRuns[] = {
    {1, 20, 'I', 2, "INGREDIENT"},
    {21, 40, 'I', 2, "QUANTITY"},
};

constexpr FieldRun kSubRecipeRuns[] = {
    {1, 20, 'I', 2, "INGREDIENT"},
    {21, 40, 'I', 2, "QUANTITY"},
    {kSubRecipeNameField, kSubRecipeNameField, 'A', 9, "NAME"},
};

constexpr FieldRun kBatchRecipeRuns[] = {
    {1, 20, 'I', 2, "INGREDIENT"},
    {21, 40, 'I', 2, "QUANTITY"},
    {kBatchProductField, kBatchProductField, 'I', 2, "PRODUCT"},
    {kBatchYieldField, kBatchYieldField, 'S', 4, "YIELD"},
    // declared by the recipe programs, not used here
    {43, 43, 'S', 4, "FIELD 43"},
    {44, 44, 'S', 4, "FIELD 44"},
};

}  // namespace

const Layout kRecipeLayout{"RECIPE", 100, "KPDRECP", kRecipeRuns};
const Layout kSubRecipeLayout{"SUB-RECIPE", 128, "KPDSRECP", kSubRecipeRuns};
const Layout kBatchRecipeLayout{"BATCH RECIPE", 120, "KPDBRECP", kBatchRecipeRuns};

}  // namespace kps

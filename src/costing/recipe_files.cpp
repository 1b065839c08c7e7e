#include "costing/recipe_files.h"

namespace kps {
namespace {

// The rest of each record is kept by the recipe maintenance programs outside this
// system and is never read or written here.

constexpr FieldRun kRecipeRuns[] = {
    {1, 20, 'I', 2},   // ingredient codes
    {21, 40, 'I', 2},  // quantities
};

constexpr FieldRun kSubRecipeRuns[] = {
    {1, 20, 'I', 2},
    {21, 40, 'I', 2},
    {kSubRecipeNameField, kSubRecipeNameField, 'A', 9},
};

constexpr FieldRun kBatchRecipeRuns[] = {
    {1, 20, 'I', 2},
    {21, 40, 'I', 2},
    {kBatchProductField, kBatchProductField, 'I', 2},
    {kBatchYieldField, kBatchYieldField, 'S', 4},
    {43, 44, 'S', 4},  // declared by the recipe programs, not used here
};

}  // namespace

const Layout kRecipeLayout{"RECIPE", 100, "KPDRECP", kRecipeRuns};
const Layout kSubRecipeLayout{"SUB-RECIPE", 128, "KPDSRECP", kSubRecipeRuns};
const Layout kBatchRecipeLayout{"BATCH RECIPE", 120, "KPDBRECP", kBatchRecipeRuns};

}  // namespace kps

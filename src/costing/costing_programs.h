#pragma once
// The programs of this folder, as the program table starts them.

namespace kps {

class Runtime;

void runKp0cost(Runtime& runtime);  // KP0COST: Recipe cost recalculation

}  // namespace kps

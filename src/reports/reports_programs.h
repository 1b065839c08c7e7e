#pragma once
// The programs of this folder, as the program table starts them.

namespace kps {

class Runtime;

void runKp0brrpt(Runtime& runtime);  // KP0BRRPT: Disk report browser

}  // namespace kps

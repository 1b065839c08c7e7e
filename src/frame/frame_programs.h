#pragma once
// The programs of this folder, as the program table starts them.

namespace kps {

class Runtime;

void runKp0auto(Runtime& runtime);  // KP0AUTO: System start-up

}  // namespace kps

#pragma once
// The programs of this folder, as the program table starts them.

namespace kps {

class Runtime;

void runKp0dque(Runtime& runtime);   // KP0DQUE: Decode queue
void runKp0dman1(Runtime& runtime);  // KP0DMAN1: Manual hourly decode

}  // namespace kps

#pragma once
// The programs of this folder, as the program table starts them.

namespace kps {

class Runtime;

void runKp0fin1(Runtime& runtime);  // KP0FIN1: Financial periods editor
void runKp0855(Runtime& runtime);   // KP0855: Summary extraction

}  // namespace kps

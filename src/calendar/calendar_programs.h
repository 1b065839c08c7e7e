#pragma once
// The programs of this folder, as the program table starts them.

namespace kps {

class Runtime;

void runKp0fin1(Runtime& runtime);  // KP0FIN1: Financial periods editor

}  // namespace kps

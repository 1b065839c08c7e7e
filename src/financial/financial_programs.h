#pragma once
// The programs of this folder, as the program table starts them.

namespace kps {

class Runtime;

void runKp0fin2(Runtime& runtime);  // KP0FIN2: financial totals definition editor
void runKp0fin3(Runtime& runtime);  // KP0FIN3: financial totals editor
void runKp0fin4(Runtime& runtime);  // KP0FIN4: P.O.S. to financial transfer job

}  // namespace kps

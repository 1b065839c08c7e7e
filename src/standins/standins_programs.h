#pragma once
// The programs of this folder, as the program table starts them.

namespace kps {

class Runtime;

void runKp0000(Runtime& runtime);    // KP0000: Main menu
void runKp0vp(Runtime& runtime);     // KP0VP: Redirect notice
void runKp0close(Runtime& runtime);  // KP0CLOSE: Close of day: starts the decode program
void runKp0sfc1(Runtime& runtime);   // KP0SFC1: Special function 1: posting of the day
void runKp0pcpc(Runtime& runtime);   // KP0PCPC: PC polling
void runKp0pque(Runtime& runtime);   // KP0PQUE: Print queue: ends the night

}  // namespace kps

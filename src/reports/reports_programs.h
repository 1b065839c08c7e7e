#pragma once
// The programs of this folder, as the program table starts them.

namespace kps {

class Runtime;

void runKp0850(Runtime& runtime);    // KP0850: Report writer front end
void runKp0860(Runtime& runtime);    // KP0860: Report sort step
void runKp0870(Runtime& runtime);    // KP0870: Report print engine
void runKp0brrpt(Runtime& runtime);  // KP0BRRPT: Disk report browser
void runKp0rque(Runtime& runtime);   // KP0RQUE: Report queue

}  // namespace kps

#pragma once
// The programs of this folder, as the program table starts them.

namespace kps {

class Runtime;

void runKp0copy(Runtime& runtime);  // KP0COPY: Data file copy between stores
void runKp0back(Runtime& runtime);  // KP0BACK: Data backup to diskettes
void runKp0ed(Runtime& runtime);    // KP0ED: Line editor

}  // namespace kps

#pragma once
// The report writer's programs.

namespace kps {

class Runtime;

void runKp0870(Runtime& runtime);  // the print engine

}  // namespace kps

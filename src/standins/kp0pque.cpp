// Stands in for the print queue, where the decode queue ends the night. Nothing waits to
// be printed: an automatic run (ModeFlags character 4 "A", set by "/DECODE") ends the
// suite, so that the nightly job ends by itself; otherwise the main menu follows.

#include "frame/stand_in.h"
#include "standins/standins_programs.h"

namespace kps {

void runKp0pque(Runtime& runtime) {
  beginStandIn(runtime, "KP0PQUE");
  const std::string& modeFlags = runtime.context().ModeFlags;
  if (modeFlags.size() >= 4 && modeFlags[3] == 'A') runtime.endSuite(0);
  runtime.handOver("KP0000");
}

}  // namespace kps

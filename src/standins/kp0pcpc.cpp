// Stands in for the PC polling program: there is nothing to poll, so it hands control
// back (to the print queue at the end of the night, to the main menu from start-up).

#include "frame/stand_in.h"
#include "standins/standins_programs.h"

namespace kps {

void runKp0pcpc(Runtime& runtime) {
  beginStandIn(runtime, "KP0PCPC");
  runtime.handOver(callerOf(runtime.context()));
}

}  // namespace kps

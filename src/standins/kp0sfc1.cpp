// Stands in for special function 1, the posting of the day: starts the transfer job,
// which posts the device's store and hands control back to the caller of this program
// (ReturnProgram, the decode queue at night; Phase 99 makes it a full posting).

#include "frame/stand_in.h"
#include "standins/standins_programs.h"

namespace kps {

void runKp0sfc1(Runtime& runtime) {
  beginStandIn(runtime, "KP0SFC1");
  runtime.handOver("KP0FIN4");
}

}  // namespace kps

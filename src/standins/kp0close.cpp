// Stands in for the close-of-day program: the decode queue names the device's decode
// program in HelpKey (padded to 8 characters) and this starts it. The decode program
// hands control back to the queue itself.

#include "frame/record.h"
#include "standins/stand_in.h"
#include "standins/standins_programs.h"

namespace kps {

void runKp0close(Runtime& runtime) {
  beginStandIn(runtime, "KP0CLOSE");
  runtime.handOver(trimRight(runtime.context().HelpKey));
}

}  // namespace kps
